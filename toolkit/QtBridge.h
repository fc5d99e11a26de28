// SPDX-License-Identifier: MIT
#pragma once

// Qt side of the toolkit: the conversions of colours and strings, the link
// from a Qt widget to the control it stands for, and the surface widget that
// forms and panels draw on. Only the toolkit (and its tests) include this.

#include "Classes.h"
#include "Colors.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QRect;

namespace toolkit {

class TWinControl;

QColor ToQColor(TColor color);
QString ToQString(const String& s);
String FromQString(const QString& s);

// Fills a rule one logical pixel thick (w or h is 1) from (x, y), on the
// device's own pixels: at a whole scale the logical pixels are whole device
// pixels already; at a fractional one (1.75: a cell is 52.5 device pixels)
// the rule's ends and place are rounded to the device grid and every rule is
// the scale's whole part thick, at least 1, with no colour blended in, so all
// rules look alike and cells differ by one device pixel at most.
void FillRule(QPainter& painter, int x, int y, int w, int h, const QColor& color);

// Lets a Qt widget find the control it stands for.
struct ControlLink {
    TWinControl* control = nullptr;
};
inline TWinControl* ControlOf(const QWidget* widget)
{
    const auto* link = dynamic_cast<const ControlLink*>(widget);
    return link ? link->control : nullptr;
}

// What a form or a panel draws on: its colour, then its drawn controls,
// which its control draws (Paint, handed down by Controls, the unit above).
class SurfaceWidget : public QWidget, public ControlLink {
public:
    explicit SurfaceWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    static void (*Paint)(TWinControl* control, QPainter& painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace toolkit
