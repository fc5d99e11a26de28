// SPDX-License-Identifier: MIT
// Start-up, footprint and idle cost of the real game under Xvfb, side by side
// with a bare Qt window of the same size measured in the same run.
//   bench_x11 ZELVIK BASELINE RUNS IDLE-SECONDS
// Prints "name value" lines for scripts/bench.

#include "FirstWindow.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace xharness;
using namespace bench;

namespace {

// The game's window and the bare one are the game's size.
Launch StartAndTime(Display* d, int damageEvent, Child& child, const char* path, const std::string& display)
{
    return TimeFirstWindow(
        d, damageEvent, [&] { StartGame(child, path, display); },
        [](const XWindowAttributes& a) { return a.width == 561 && a.height == 361; }, 20);
}

long StatusKiB(pid_t pid, const char* file, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// User plus system CPU time of a process, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::atol(f.c_str());
        if (i == 15)
            stime = std::atol(f.c_str());
    }
    return utime + stime;
}

long CpuOver(pid_t pid, double seconds, const std::function<void()>& meanwhile = {})
{
    const long before = CpuTicks(pid);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return CpuTicks(pid) - before;
}

void Focus(Display* d, Window w)
{
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Wins the level by typing the winning score, then presses Next Level.
void WinAndGoOn(Display* d, Window w)
{
    Click(d, w, 520, 258);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Key(d, XK_End);
    Key(d, XK_BackSpace);
    Key(d, XK_6);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Click(d, w, 197, 244);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_x11 ZELVIK BASELINE [RUNS] [IDLE-SECONDS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const double idle = argc > 4 ? std::atof(argv[4]) : 10;
    Child xvfb;
    std::string display;
    Display* d = StartXvfb(xvfb, display);
    int damageEvent = 0, damageError = 0;
    if (!d || !XDamageQueryExtension(d, &damageEvent, &damageError)) {
        std::fprintf(stderr, "no Xvfb with DAMAGE\n");
        return 1;
    }

    // Start-up, alternating, after one warm-up of each.
    std::vector<double> gameMap, gamePaint, baseMap, basePaint;
    for (int run = -1; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            Child child;
            const Launch l = StartAndTime(d, damageEvent, child, argv[1 + which], display);
            child.Stop();
            if (run < 0)
                continue;
            (which == 0 ? gameMap : baseMap).push_back(l.mapMs);
            (which == 0 ? gamePaint : basePaint).push_back(l.paintMs);
        }
    }
    std::printf("startup_map_ms %.1f\nbaseline_map_ms %.1f\nstartup_paint_ms %.1f\nbaseline_paint_ms %.1f\n",
                Median(gameMap), Median(baseMap), Median(gamePaint), Median(basePaint));

    // Footprint two seconds after mapping.
    for (int which = 0; which < 2; ++which) {
        Child child;
        StartAndTime(d, damageEvent, child, argv[1 + which], display);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const char* name = which == 0 ? "rss" : "baseline_rss";
        std::printf("%s_kib %ld\n%s_pss_kib %ld\n", name, StatusKiB(child.pid, "status", "VmRSS:"), name,
                    StatusKiB(child.pid, "smaps_rollup", "Pss:"));
        child.Stop();
    }

    // Idle: before the first game, then paused, then in play at 300 ms a step.
    Child game;
    StartAndTime(d, damageEvent, game, argv[1], display);
    const Window w = WaitForWindow(d, "Hobrenne ~ Quenlar", 10);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("idle_ticks %ld\n", CpuOver(game.pid, idle));
    Focus(d, w);
    Key(d, XK_s);
    Key(d, XK_p);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("paused_ticks %ld\n", CpuOver(game.pid, idle));
    Key(d, XK_p);
    WinAndGoOn(d, w);
    WinAndGoOn(d, w);
    // Up and down every three steps keeps the ball inside the window.
    bool up = true;
    auto turn = Clock::now();
    const long ticks = CpuOver(game.pid, idle, [&] {
        if (Clock::now() >= turn) {
            Key(d, up ? XK_u : XK_d, true);
            up = !up;
            turn += std::chrono::milliseconds(900);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const bool inPlay = Pixel(d, w, 10, 200) != 0 && Pixel(d, w, 10, 200) != 0xFF0000;
    std::printf("play_ticks %ld\nplay_seconds %.1f\nplay_still_running %d\nclock_ticks_per_second %ld\n", ticks, idle,
                inPlay ? 1 : 0, sysconf(_SC_CLK_TCK));
    game.Stop();
    XCloseDisplay(d);
    xvfb.Stop();
    return 0;
}
