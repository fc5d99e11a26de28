#pragma once

// Qt side of the toolkit: the conversions of colours and strings, the link
// from a Qt widget to the control it stands for, and the surface widget that
// forms and panels draw on. Only the toolkit (and its tests) include this.

#include "Graphics.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace toolkit {

class TWinControl;

QColor ToQColor(TColor color);
QString ToQString(const String& s);
String FromQString(const QString& s);

// Lets a Qt widget find the control it stands for.
struct ControlLink {
    TWinControl* control = nullptr;
};
TWinControl* ControlOf(const QWidget* widget);

// What a form or a panel draws on: its colour, then its drawn controls.
class SurfaceWidget : public QWidget, public ControlLink {
public:
    explicit SurfaceWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace toolkit
