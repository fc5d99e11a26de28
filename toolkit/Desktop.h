#pragma once

// What the desktop a window opens on will do with it, asked before the window
// is shown. Only the toolkit includes this.

#include <QMargins>

#include <string>

class QWidget;

namespace toolkit {

// The frame the window manager will put around this top-level window, asked
// of it before mapping; none where there is no window manager that answers
// (a bare X server), where the compositor places windows itself (Wayland), or
// where the window manager cannot tell before the frame exists (mutter from
// 44 on, which draws frames in a client of its own, answers with none).
QMargins ExpectedFrame(QWidget* window);
// On X11, names the program's desktop entry on the window, as KDE's and
// GTK's task bars look for it (_KDE_NET_WM_DESKTOP_FILE, _GTK_APPLICATION_ID),
// where Qt has not already done so (Qt 6.4 does not).
void NameDesktopEntry(QWidget* window);
// Shows the window and, on X11, asks the window manager to keep the window's
// centre where it was placed whatever frame it adds (centre gravity): for a
// window placed without knowing its frame.
void ShowKeepingCentre(QWidget* window);

// Where the program was given no platform by hand: empty when an X11 or
// Wayland display can be reached, else one line saying what was tried.
std::string MissingDisplay();

} // namespace toolkit
