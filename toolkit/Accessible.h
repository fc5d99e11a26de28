// SPDX-License-Identifier: MIT
#pragma once

// Qt side of what assistive tools see: the stand-ins through which they find
// the controls the toolkit draws itself, and the accessible objects of
// windows and panels. Only the toolkit (and its tests) include this.

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <functional>

// Qt 6.8 sends accessibility announcements of its own; before it, a message
// is announced as a notification object that shows.
#define ZELVIK_QT_ANNOUNCES (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))

namespace toolkit {

// Draws nothing and takes no input: where assistive tools find a drawn shape,
// whose name and description text gives (a null string: Qt's own), or, with
// no text, the object through which a window announces messages.
class StandInWidget : public QWidget {
public:
    using Texts = std::function<QString(QAccessible::Text)>;
    StandInWidget(QWidget* parent, QAccessible::Role role, Texts text = {});
    const QAccessible::Role role;
    const Texts text;
    // It stands for a control, and is left out while the control is hidden.
    bool StandsForControl() const { return static_cast<bool>(text); }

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

// The accessible objects of windows, panels and stand-ins; listening is
// called once an assistive tool starts listening, to make the stand-ins.
void InstallAccessibility(std::function<void()> listening);

// Whether an assistive tool listens: Qt's own word, or, where Qt tells
// no observer (a page), its first accessibility update.
bool AssistiveToolListening();

// Tells assistive tools text at once, as said by window (Qt's announcement
// where it has them, else a notification shown over it).
void Announce(QWidget* window, const QString& text);

// While one is in scope, the program's own change of a text box's text is
// not told to assistive tools as an edit: a screen reader reads out the
// edits of the box that has the focus as the player's (Orca does, after Tab
// or Return), and would read the countdown every tick. What the box holds
// is read whenever it is asked for; a change the player should hear is
// announced (TEdit::AnnounceChanges).
class QuietTextChange {
public:
    explicit QuietTextChange(const QObject* box);
    ~QuietTextChange();
    QuietTextChange(const QuietTextChange&) = delete;
    QuietTextChange& operator=(const QuietTextChange&) = delete;

private:
    const QObject* before_;
};

} // namespace toolkit
