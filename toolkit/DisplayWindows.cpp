// SPDX-License-Identifier: MIT
// Windows: there is always a desktop to show on, and Qt's Windows platform
// is the window system there.

#include "WindowSystemWindows.h"

namespace toolkit {

DisplayCheck PrepareDisplay(const std::string&)
{
    return {};
}

std::unique_ptr<WindowSystem> MakeWindowSystem(const std::string& platform)
{
    if (platform == "windows")
        return MakeWindows();
    return std::make_unique<WindowSystem>();
}

} // namespace toolkit
