// SPDX-License-Identifier: MIT
// The browser: the page is the display, and there is always one; Qt's wasm
// platform is the window system there.

#include "WindowSystemWeb.h"

namespace toolkit {

DisplayCheck PrepareDisplay(const std::string&)
{
    return {};
}

std::unique_ptr<WindowSystem> MakeWindowSystem(const std::string& platform)
{
    if (platform == "wasm")
        return MakeWeb();
    return std::make_unique<WindowSystem>();
}

} // namespace toolkit
