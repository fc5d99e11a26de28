// SPDX-License-Identifier: MIT
// Start-up of the Windows game under Wine, side by side with the bare Qt
// window built the same way (bench_baseline.exe, cross-built, run from a copy
// of the game's folder, so that both load the same DLLs from beside
// themselves), in one private prefix on its own Xvfb (tests/wine_prefix.sh).
// Each is timed from exec to its window mapped (MapNotify) and first painted
// (the first DAMAGE on it), after one warm-up run of each; the runs
// alternate.
//   bench_wine FOLDER BASELINE.exe wine_prefix.sh RUNS
// Prints "name value" lines for scripts/bench.

#include "FirstWindow.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace xharness;
using namespace bench;
namespace fs = std::filesystem;

namespace {

// Wine maps a few windows of its own; the program's is the one at least the
// game's size (Wine draws the frame inside the X window).
Launch StartAndTime(Display* d, int damageEvent, Child& child, const std::vector<std::string>& argv)
{
    return TimeFirstWindow(
        d, damageEvent, [&] { Start(child, argv, {"LC_ALL=C.UTF-8"}); },
        [](const XWindowAttributes& a) { return a.width >= 561 && a.height >= 361; }, 120);
}

std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_wine FOLDER BASELINE.exe wine_prefix.sh RUNS\n");
        return 2;
    }
    const std::string folder = argv[1], baseline = argv[2], script = argv[3];
    const int runs = std::atoi(argv[4]);
    const std::string dir = PrivateFolder("zelvik-bench-wine");
    // The game's folder with the bare window beside the game.
    const fs::path copy = fs::path(dir) / "ZELVIK";
    fs::copy(folder, copy, fs::copy_options::recursive);
    fs::copy_file(baseline, copy / "bench_baseline.exe");
    if (std::system(("bash " + Quoted(script) + " create " + Quoted(dir + "/wine") + " >&2").c_str()) != 0) {
        std::fprintf(stderr, "bench_wine: no Wine prefix\n");
        return 1;
    }
    struct Removed {
        std::string command;
        ~Removed() { [[maybe_unused]] const int rc = std::system(command.c_str()); }
    } removed {"bash " + Quoted(script) + " remove " + Quoted(dir + "/wine")};
    std::string display;
    std::ifstream(dir + "/wine/display") >> display;
    Display* d = XOpenDisplay((":" + display).c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int damageEvent = 0, damageError = 0;
    if (!d || !XDamageQueryExtension(d, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_wine: the prefix's Xvfb has no DAMAGE\n");
        return 1;
    }

    std::vector<double> map[2], paint[2];
    const std::string programs[2] = {(copy / "ZELVIK.exe").string(), (copy / "bench_baseline.exe").string()};
    for (int run = -1; run < runs; ++run)
        for (int which = 0; which < 2; ++which) {
            Child child;
            const Launch l =
                StartAndTime(d, damageEvent, child, {"bash", script, "run", dir + "/wine", "-", programs[which]});
            // Closed as its close box closes it; Wine's server stays for the
            // next run (it waits a few seconds for another program).
            if (l.window)
                RequestClose(d, l.window);
            if (child.Wait(30) < 0)
                child.Stop();
            if (run < 0 || l.paintMs < 0)
                continue;
            map[which].push_back(l.mapMs);
            paint[which].push_back(l.paintMs);
        }
    std::printf("wine_startup_map_ms %.1f\nwine_baseline_map_ms %.1f\nwine_startup_paint_ms %.1f\n"
                "wine_baseline_paint_ms %.1f\nwine_runs %zu\n",
                Median(map[0]), Median(map[1]), Median(paint[0]), Median(paint[1]),
                std::min(paint[0].size(), paint[1].size()));
    XCloseDisplay(d);
    return 0;
}
