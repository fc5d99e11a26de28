// SPDX-License-Identifier: MIT
#pragma once

// The window system of a page (WindowSystemWeb.cpp), as DisplayWeb.cpp picks it.

#include "WindowSystem.h"

namespace toolkit {

std::unique_ptr<WindowSystem> MakeWeb();

} // namespace toolkit
