#pragma once

// What the desktop a window opens on will do with it, asked before the window
// is shown. Only the toolkit includes this.

#include <QMargins>

#include <string>

class QWidget;

namespace toolkit {

// The frame the window manager will put around this top-level window, asked
// of it before mapping; none where there is no window manager that answers
// (a bare X server) or where the compositor places windows itself (Wayland).
QMargins ExpectedFrame(QWidget* window);

// Where the program was given no platform by hand: empty when an X11 or
// Wayland display can be reached, else one line saying what was tried.
std::string MissingDisplay();

} // namespace toolkit
