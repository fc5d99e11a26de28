#pragma once

// Qt side of what assistive tools see: the stand-ins through which they find
// the controls the toolkit draws itself, and the accessible objects of
// windows and panels. Only the toolkit (and its tests) include this.

#include <QAccessible>
#include <QLabel>
#include <QWidget>

// Qt 6.8 sends accessibility announcements of its own; before it, a message
// is announced as a notification object that shows.
#define ZELVIK_QT_ANNOUNCES (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))

namespace toolkit {

class TGraphicControl;

// Draws nothing and takes no input: where assistive tools find a drawn shape,
// or (with no control) the object through which a window announces messages.
class StandInWidget : public QWidget {
public:
    StandInWidget(QWidget* parent, TGraphicControl* control, QAccessible::Role role);
    TGraphicControl* const control;
    const QAccessible::Role role;

protected:
    void paintEvent(QPaintEvent*) override { }
};

// A label's stand-in is a label, so that the box it names is labelled by it.
class StandInLabel : public QLabel {
public:
    explicit StandInLabel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override { }
};

// The accessible objects of windows, panels and stand-ins, and the creation
// of stand-ins once an assistive tool starts listening.
void InstallAccessibility();

} // namespace toolkit
