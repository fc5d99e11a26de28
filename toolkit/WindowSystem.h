// SPDX-License-Identifier: MIT
#pragma once

// What differs between window systems (X11, Wayland, Windows): the frame a
// window will get, how it is shown and placed, and how the program ends on
// it. The display is checked and the platform chosen before Qt starts
// (PrepareDisplay); once Qt has started, the window system it started on is
// made once (WindowSystem::Current). One file a window system implements it;
// the build picks those of the operating system, and one file of each
// operating system chooses among them. Only the toolkit, and the tests'
// harness, include this; nothing else asks which system it runs on.

#include <QMargins>

#include <memory>
#include <string>

class QKeyEvent;
class QString;
class QWidget;

namespace toolkit {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window system Qt started on, made the first time it is asked for.
    static WindowSystem& Current();

    // The frame the window system will put around this top-level window,
    // known before it is shown; none where it cannot tell.
    virtual QMargins ExpectedFrame(QWidget*) { return {}; }
    // Names the program's desktop entry on the window where the desktop
    // looks for it and Qt has not already done so.
    virtual void NameDesktopEntry(QWidget*) { }
    // Shows a window placed without knowing its frame, asking the window
    // system to keep the window's point that kept names (its centre, or the
    // middle of an edge, or a corner) where it was placed whatever frame it
    // adds.
    virtual void ShowKeeping(QWidget* window, Qt::Alignment kept);
    // After a maximised or full-screen state is undone, the window comes back
    // with the size it had only if the program asks for it again; elsewhere
    // the window manager restores it, and a resize asked meanwhile would also
    // move the window.
    virtual bool SizeAskedAfterUndo() const { return false; }
    // A window left on no monitor, when its monitor is taken away, is the
    // program's to centre again on the one it is given; elsewhere the window
    // system places it.
    virtual bool RecentresLostWindow() const { return false; }
    // A box about to be shown over the program's other windows, in an event
    // loop of its own: where the window system would stack it below a box
    // shown before it, it is raised once shown.
    virtual void RaiseWhenShown(QWidget*) { }
    // A window shown is made active a moment later, and drawn again then.
    virtual bool ActivatesLater() const { return false; }
    // Only an X11 or a Wayland window manager can give a fixed-size window
    // another size than it asks for.
    virtual bool MayResizeFixedWindow() const { return true; }
    // The window's icon is shown (its frame, the task bar, the window list);
    // a page has its own, in its tab.
    virtual bool ShowsWindowIcon() const { return true; }
    // The Latin letter ('a' to 'z') of the key's place on the keyboard, for a
    // key that gives no Latin letter under the player's layout (Russian,
    // Greek); 0 where the place is not a letter's, or cannot be told. A
    // mnemonic is the key under the finger, as Qt's own shortcuts fall back
    // to the Latin key.
    virtual char LatinLetter(const QKeyEvent*) const { return 0; }
    // Whether the system's accessibility follows a text box's text only by
    // the box's edit events (a page's mirror of the widgets does), so that
    // the program's own changes must be told as edits too.
    virtual bool FollowsTextByEdits() const { return false; }
    // Whether Qt tells its accessibility observers when an assistive tool
    // starts listening (a page's Qt does not: it is known there by the
    // first accessibility update Qt sends).
    virtual bool TellsListening() const { return true; }
    // Whether a screen reader reads an error box's message from the box as
    // it opens (a page's mirror has no text of a message box's).
    virtual bool BoxMessageRead() const { return true; }
    // Tells a screen reader text, where the system does not hear Qt's own
    // announcements (a page's live region); false where it does.
    virtual bool Announce(const QString&) { return false; }

    // Once the event loop has ended with status, before the program's windows
    // are destroyed: where tearing the window system's connection down can
    // hang or abort the program, it ends here with that status, its output
    // flushed; elsewhere it returns, and the program ends as usual.
    virtual void EndProcess(int) { }
};

// The check of the display, made before Qt starts.
struct DisplayCheck {
    // Empty when the system has a display to show the window on, else one
    // line saying what was tried.
    std::string missing;
    // What the check holds until Qt has reached the display (a connection of
    // its own, say); let go of once it has.
    std::shared_ptr<void> held;
};

// Given no platform by hand, the platform to reach the display is chosen (on
// a Wayland session, native Wayland with X11 as the fallback). Given one
// (chosen, as QT_QPA_PLATFORM or -platform give it: names separated by ';',
// each with its options after ':'), one of them must be a platform Qt has
// and, for a window system of this operating system, its display must
// answer; else the line says so, naming the platforms Qt has when it has none
// of those asked for.
DisplayCheck PrepareDisplay(const std::string& chosen);

// The window system of the platform Qt started on (its platform name);
// implemented with PrepareDisplay, once for each operating system. One it
// does not know (offscreen, minimal) gets the plain one.
std::unique_ptr<WindowSystem> MakeWindowSystem(const std::string& platform);

} // namespace toolkit
