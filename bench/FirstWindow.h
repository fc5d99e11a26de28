// SPDX-License-Identifier: MIT
#pragma once
// Start-up timed as a player sees it: from the moment a program is started
// to its first top-level window mapped (MapNotify) and first painted (the
// first DAMAGE on it). Shared by the benchmarks under Xvfb and under Wine.

#include "tests/XHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <poll.h>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Launch {
    double mapMs = -1, paintMs = -1;
    Window window = 0;
};

// Calls start, then waits (seconds at most) for the first top-level window
// that isTheWindow takes, mapped and then painted. The program is left
// running.
inline Launch TimeFirstWindow(Display* d, int damageEvent, const std::function<void()>& start,
                              const std::function<bool(const XWindowAttributes&)>& isTheWindow, double seconds)
{
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    Launch result;
    const auto begun = Clock::now();
    start();
    std::vector<Damage> damages;
    const auto end = begun + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && result.paintMs < 0) {
        if (!XPending(d)) {
            pollfd p {ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 10);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
            damages.push_back(XDamageCreate(d, e.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (e.type == MapNotify && !result.window) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, e.xmap.window, &a) && isTheWindow(a)) {
                result.window = e.xmap.window;
                result.mapMs = Ms(begun, Clock::now());
            }
        } else if (e.type == damageEvent + XDamageNotify && result.window) {
            const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&e);
            if (damage->drawable == result.window)
                result.paintMs = Ms(begun, Clock::now());
        }
    }
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    for (Damage damage : damages)
        XDamageDestroy(d, damage);
    XSync(d, True);
    return result;
}

} // namespace bench
