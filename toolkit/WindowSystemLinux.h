// SPDX-License-Identifier: MIT
#pragma once

// The window systems of Linux, as DisplayLinux.cpp chooses among them: one
// file each.

#include "WindowSystem.h"

namespace toolkit {

// X11 (WindowSystemX11.cpp): the window system on Qt's xcb connection, and a
// connection to the display named, null when it cannot be opened.
std::unique_ptr<WindowSystem> MakeX11();
std::shared_ptr<void> X11Reachable(const std::string& name);

// Wayland (WindowSystemWayland.cpp): the window system, and whether the
// compositor's socket named (a path, or a name in XDG_RUNTIME_DIR) answers.
std::unique_ptr<WindowSystem> MakeWayland();
bool WaylandReachable(const std::string& name);

// X11 and Wayland (DisplayLinux.cpp): the Latin letter of an XKB key code's
// place on the keyboard (the evdev code and 8; 39 is the key marked S), or 0.
char XkbLatinLetter(unsigned keycode);

} // namespace toolkit
