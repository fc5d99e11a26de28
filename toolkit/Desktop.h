#pragma once

// What the desktop a window opens on will do with it, asked before the window
// is shown. Only the toolkit includes this.

#include <QMargins>

class QWidget;

namespace toolkit {

// The frame the window manager will put around this top-level window, asked
// of it before mapping; none where there is no window manager that answers
// (a bare X server) or where the compositor places windows itself (Wayland).
QMargins ExpectedFrame(QWidget* window);

} // namespace toolkit
