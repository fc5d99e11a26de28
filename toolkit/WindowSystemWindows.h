// SPDX-License-Identifier: MIT
#pragma once

// The window system of Windows (WindowSystemWindows.cpp), as DisplayWindows.cpp
// picks it.

#include "WindowSystem.h"

namespace toolkit {

std::unique_ptr<WindowSystem> MakeWindows();

} // namespace toolkit
