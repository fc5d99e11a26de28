// SPDX-License-Identifier: MIT
// Ended at any moment, the game ends cleanly: SIGTERM (and on X11 SIGINT) at
// a table of moments from exec on, several times each, and every run ends by
// itself with exit status 0 within 10 s: no default action (143), no abort
// (134), no hang. On X11 (an Xvfb with no window manager, which resets as
// its last client leaves) also once the window is mapped, in play, paused
// and with the error box up; on each Wayland compositor (weston, sway, KWin,
// mutter, headless) also once its surface is on the compositor's output; on
// weston, sway and KWin, with a seat, in play, paused and with the error box
// up.
// The game is started as a session manager starts a program, with SIGTERM
// and SIGINT blocked until it is running: a signal sent right after exec is
// then answered once the game's handler is in place, however early.
//   sigterm_moments x11|x11-window|weston|weston-window|sway|sway-window|kwin|kwin-window|mutter PATH-TO-ZELVIK [RUNS]
// (2 runs each by default). x11 takes the moments after exec, x11-window
// those of the window (mapped, in play, paused, the error box); the
// -window places of weston, sway and KWin those of play, with input through
// the seat of the compositor on an Xvfb of its own.

#include "WaylandHarness.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xharness;

namespace {

// The game started with the two signals blocked, as a session manager's
// children may be (the mask outlives exec): the moment of exec is then the
// moment the child's program is the game, seen in /proc.
// Its standard error goes to errors, or nowhere. It runs in the folder
// cores, where the kernel leaves a core dump, allowed here, when the
// machine's core pattern names a plain file.
void StartBlocked(Child& game, const char* path, const std::vector<std::string>& env, const std::string& errors,
                  const std::string& cores)
{
    // The path as given, from the folder the child runs in.
    const std::string program = std::filesystem::absolute(path);
    game.pid = fork();
    if (game.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit unlimited {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        if (chdir(cores.c_str()) != 0)
            _exit(126);
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGTERM);
        sigaddset(&both, SIGINT);
        sigprocmask(SIG_BLOCK, &both, nullptr);
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        if (!freopen(errors.empty() ? "/dev/null" : errors.c_str(), "w", stderr))
            _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string exe = "/proc/" + std::to_string(game.pid) + "/exe";
    char target[4096];
    WaitFor(
        [&] {
            const ssize_t n = readlink(exe.c_str(), target, sizeof target - 1);
            return n > 0 && std::string(target, static_cast<std::size_t>(n)).find("ZELVIK") != std::string::npos;
        },
        10);
}

struct Moment {
    std::string name;
    // Waits for the moment (false when it never came).
    std::function<bool()> reach;
    // What the game is given besides the place's environment, and where its
    // standard error goes, for a moment seen in what it writes.
    std::vector<std::string> env = {};
    std::string errors = {};
};

// Every thread's stack, from gdb: of the game still running (attached), or
// of the core it left when a signal ended it (then removed).
void PrintBacktraces(const Child& game, int status, const char* path, const std::string& cores)
{
    if (!OnPath("gdb")) {
        std::printf("gdb is not installed (scripts/install-deps installs it): no backtrace\n");
        return;
    }
    std::vector<std::string> argv = {"gdb", "-batch", "-nx", "-ex", "thread apply all bt"};
    if (status < 0) {
        argv.insert(argv.end(), {"-p", std::to_string(game.pid)});
    } else {
        std::string core;
        for (const auto& entry : std::filesystem::directory_iterator(cores))
            if (entry.path().filename().string().rfind("core", 0) == 0)
                core = entry.path();
        if (core.empty()) {
            std::printf("no core dump was left (the kernel's core pattern: %s)\n",
                        wayland::Slurp("/proc/sys/kernel/core_pattern").c_str());
            return;
        }
        argv.insert(argv.end(), {path, core});
    }
    std::printf("%s\n", wayland::Output(argv, {}, cores, 120).c_str());
    for (const auto& entry : std::filesystem::directory_iterator(cores))
        if (entry.path().filename().string().rfind("core", 0) == 0)
            std::filesystem::remove(entry.path());
}

// One run: the game started, the moment reached, the signal sent, and the
// game's end waited for (10 s at most). One that hangs, or that a signal
// ends, has its threads' stacks printed.
void Run(const char* path, const std::vector<std::string>& env, const Moment& moment, int signal, const char* place,
         int run)
{
    Child game;
    std::vector<std::string> all = env;
    all.insert(all.end(), moment.env.begin(), moment.env.end());
    static const std::string cores = PrivateFolder("zelvik-sigterm-cores");
    StartBlocked(game, path, all, moment.errors, cores);
    const bool reached = moment.reach();
    kill(game.pid, signal);
    const int status = game.Wait(10);
    const std::string what = std::string(place) + ": " + (signal == SIGTERM ? "SIGTERM " : "SIGINT ") + moment.name +
        " (run " + std::to_string(run) + ")";
    if (!reached)
        Check(false, what + ": the moment came");
    CheckExitedCleanly(status, what + " ends the game with exit status 0 within 10 s");
    if (status < 0 || WIFSIGNALED(status))
        PrintBacktraces(game, status, path, cores);
}

std::vector<Moment> AfterExec()
{
    std::vector<Moment> moments;
    for (int ms : {0, 1, 5, 20, 50, 100, 200, 400})
        moments.push_back({std::to_string(ms) + " ms after exec", [ms] {
                               std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                               return true;
                           }});
    return moments;
}

// window: the moments of the window (mapped, in play, paused, the error box)
// rather than those after exec: two ctest entries.
int X11(const char* path, int runs, bool window)
{
    Child xvfb;
    std::string display;
    // Watched from a connection that is closed between runs: the server
    // resets whenever the game was its last client.
    Display* d = StartXvfb(xvfb, display);
    if (!d)
        return Summary();
    XCloseDisplay(d);
    const std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8"};
    std::vector<Moment> moments;
    if (!window)
        moments = AfterExec();
    Display* watch = nullptr;
    Window w = 0;
    const auto shown = [&] {
        if (!watch)
            watch = XOpenDisplay(display.c_str());
        w = watch ? WaitForWindow(watch, "Hobrenne ~ Quenlar", 30) : 0;
        return w != 0 && WaitFor([&] { return Pixel(watch, w, 60, 100) == 0xFFFF00; }, 30);
    };
    const auto playing = [&] {
        if (!shown())
            return false;
        Click(watch, w, 420 + 28 + 42, 16 + 14);
        return WaitFor([&] { return Pixel(watch, w, 60, 100) != 0xFFFF00; }, 30);
    };
    if (window)
        moments.push_back({"once the window is mapped", shown});
    if (window)
        moments.push_back({"in play", playing});
    if (window)
        moments.push_back({"paused", [&] {
                               if (!playing())
                                   return false;
                               Click(watch, w, 420 + 28 + 42, 84 + 14);
                               return WaitFor([&] { return Pixel(watch, w, 10, 200) == 0; }, 30);
                           }});
    // Text that is no number in the time box: the next tick shows the error.
    if (window)
        moments.push_back({"with the error box up", [&] {
                               if (!playing())
                                   return false;
                               Click(watch, w, 526, 300);
                               for (int i = 0; i < 4; ++i)
                                   Key(watch, XK_BackSpace);
                               Key(watch, XK_x);
                               // Shown: a window of that title on the screen
                               // (Qt keeps an unmapped one of the same name).
                               return WaitFor(
                                   [&] {
                                       for (Window other : OtherWindows(watch, w))
                                           if (PropertyText(watch, other, "WM_NAME") == "Zelvik")
                                               return true;
                                       return false;
                                   },
                                   30);
                           }});
    // SIGINT, which the same handler answers, once a moment
    for (const Moment& moment : moments)
        for (int signal : {SIGTERM, SIGINT})
            for (int run = 1; run <= (signal == SIGTERM ? runs : 1); ++run) {
                Run(path, env, moment, signal, "X11", run);
                if (watch)
                    XCloseDisplay(watch);
                watch = nullptr;
            }
    return Summary();
}

const std::map<std::string, std::function<bool(Child&, wayland::Session&)>> Compositors = {
    {"weston",
     [](Child& weston, wayland::Session& s) {
         return StartWeston(weston, s,
                            {"--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024"});
     }},
    {"sway", [](Child& sway, wayland::Session& s) { return wayland::StartSway(sway, s); }},
    {"kwin", [](Child& kwin, wayland::Session& s) { return wayland::StartKWin(kwin, s); }},
    {"mutter", wayland::StartMutter},
};

const std::map<std::string, std::vector<const char*>> CompositorPrograms = {
    {"weston", wayland::WestonPrograms},
    {"sway", {"sway", "setpriv"}},
    {"kwin", {"kwin_wayland"}},
    {"mutter", {"mutter"}},
};

// A Wayland compositor on an Xvfb of its own, whose X11 backend has a seat,
// so that XTest's clicks and keys reach the game as on X11; what the game
// shows is read from the compositor's output window there.
struct Seat {
    Display* d = nullptr;
    Window output = 0;
    // Waits for this run's window; where its client area and its surface
    // start in the output.
    std::function<bool(int& left, int& top, int& surfaceX, int& surfaceY)> placed;
    // Moves the compositor's pointer to x, y of its output.
    std::function<void(int x, int y)> pointTo;
};

// The window's moments on Wayland: in play, paused, with the error box up.
int WindowMoments(const char* path, const char* place, const std::vector<std::string>& env, const std::string& trace,
                  Seat& seat, int runs)
{
    Check(WaitFor(
              [&] {
                  const auto windows = OtherWindows(seat.d, 0);
                  seat.output = windows.empty() ? 0 : windows.front();
                  return seat.output != 0;
              },
              10),
          std::string(place) + "'s output window is on the X server");
    XSetInputFocus(seat.d, seat.output, RevertToParent, CurrentTime);
    int left = 0, top = 0, surfaceX = 0, surfaceY = 0;
    const auto shown = [&] {
        return seat.placed(left, top, surfaceX, surfaceY) &&
            WaitFor([&] { return Pixel(seat.d, seat.output, left + 60, top + 100) == 0xFFFF00; }, 30);
    };
    // A click at x, y of the client area, once the game is told the pointer
    // is there.
    const auto click = [&](int x, int y) {
        seat.pointTo(left + x, top + y);
        WaitFor([&] { return wayland::PointerAt(wayland::Slurp(trace), left + x - surfaceX, top + y - surfaceY); }, 10);
        XTestFakeButtonEvent(seat.d, 1, True, CurrentTime);
        XTestFakeButtonEvent(seat.d, 1, False, CurrentTime);
        XFlush(seat.d);
    };
    const auto playing = [&] {
        if (!shown())
            return false;
        click(420 + 28 + 42, 16 + 14);
        return WaitFor([&] { return Pixel(seat.d, seat.output, left + 60, top + 100) != 0xFFFF00; }, 30);
    };
    const std::vector<std::string> traced = {"WAYLAND_DEBUG=1"};
    const std::vector<Moment> moments = {
        {"in play", playing, traced, trace},
        {"paused",
         [&] {
             if (!playing())
                 return false;
             click(420 + 28 + 42, 84 + 14);
             return WaitFor([&] { return Pixel(seat.d, seat.output, left + 10, top + 200) == 0; }, 30);
         },
         traced, trace},
        // Text that is no number in the time box: the next tick shows the
        // error, a window of its own.
        {"with the error box up",
         [&] {
             if (!playing())
                 return false;
             click(526, 300);
             for (int i = 0; i < 4; ++i)
                 Key(seat.d, XK_BackSpace);
             Key(seat.d, XK_x);
             return WaitFor([&] { return wayland::Has(wayland::Slurp(trace), R"(set_title\("Zelvik"\))"); }, 30);
         },
         traced, trace},
    };
    for (const Moment& moment : moments)
        for (int run = 1; run <= runs; ++run)
            Run(path, env, moment, SIGTERM, place, run);
    XCloseDisplay(seat.d);
    return Summary();
}

std::vector<std::string> GameOn(const wayland::Session& s)
{
    return {"XDG_RUNTIME_DIR=" + s.runtime, "WAYLAND_DISPLAY=" + s.socket, "LC_ALL=C.UTF-8",
            "QT_QPA_PLATFORM=", "DISPLAY="};
}

// weston places each window itself, as its scene graph tells; its X11
// backend takes the pointer's moves as relative ones.
int WestonWindow(const char* path, int runs)
{
    using namespace wayland;
    Session s = NewSession("sigterm-window");
    Child xvfb, weston;
    Seat seat;
    seat.d = WestonOnXvfb(xvfb, weston, s, 1024, 768);
    if (!seat.d)
        return Summary();
    seat.placed = [&](int& left, int& top, int& surfaceX, int& surfaceY) {
        std::smatch view;
        std::string graph;
        if (!WaitFor([&] { return !(view = GameView(graph = SceneGraph(s))).empty(); }, 30))
            return false;
        surfaceX = std::stoi(view[1]);
        surfaceY = std::stoi(view[2]);
        left = std::stoi(view[5]);
        top = std::stoi(view[6]);
        return true;
    };
    seat.pointTo = [&](int x, int y) { PointerTo(seat.d, x, y); };
    return WindowMoments(path, "weston", GameOn(s), s.home + "/protocol.log", seat, runs);
}

// sway and KWin put the game's window, with no border, at 100, 100 (a rule
// of their own); their X11 backends take the pointer where X has it.
int FixedPlaceWindow(const char* path, const std::string& place, int runs)
{
    using namespace wayland;
    Session s = NewSession("sigterm-window");
    Child xvfb, compositor;
    std::string display;
    Seat seat;
    seat.d = StartXvfb(xvfb, display);
    if (!seat.d || !(place == "sway" ? StartSway(compositor, s, display) : StartKWin(compositor, s, display)))
        return Summary();
    const std::string trace = s.home + "/protocol.log";
    // With no border, the surface is the client area.
    seat.placed = [&](int& left, int& top, int& surfaceX, int& surfaceY) {
        left = top = surfaceX = surfaceY = 100;
        return WaitFor([&] { return OnOutput(Slurp(trace)); }, 30);
    };
    seat.pointTo = [&](int x, int y) {
        XTestFakeMotionEvent(seat.d, -1, x, y, CurrentTime);
        XFlush(seat.d);
    };
    return WindowMoments(path, place.c_str(), GameOn(s), trace, seat, runs);
}

// The game left to pick Wayland itself, as on a Wayland session.
int Wayland(const std::string& place, const char* path, int runs)
{
    using namespace wayland;
    Session s = NewSession("sigterm");
    Child compositor;
    if (!Compositors.at(place)(compositor, s))
        return Summary();
    const std::vector<std::string> env = GameOn(s);
    std::vector<Moment> moments = AfterExec();
    const std::string trace = s.home + "/protocol.log";
    moments.push_back({"once the window is shown",
                       [trace] { return WaitFor([&] { return OnOutput(Slurp(trace)); }, 30); },
                       {"WAYLAND_DEBUG=1"},
                       trace});
    for (const Moment& moment : moments)
        for (int run = 1; run <= runs; ++run)
            Run(path, env, moment, SIGTERM, place.c_str(), run);
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::string(argv[1]) == "--in-session") {
        const std::string place = argv[2];
        const int runs = argc > 4 ? std::atoi(argv[4]) : 2;
        if (place == "weston-window")
            return WestonWindow(argv[3], runs);
        if (place == "sway-window" || place == "kwin-window")
            return FixedPlaceWindow(argv[3], place.substr(0, place.find('-')), runs);
        return Compositors.count(place) ? Wayland(place, argv[3], runs) : X11(argv[3], runs, place == "x11-window");
    }
    const std::string place = argc > 1 ? argv[1] : "";
    const std::set<std::string> places = {"x11",         "x11-window", "weston",      "weston-window", "sway",
                                          "sway-window", "kwin",       "kwin-window", "mutter"};
    const bool x11 = place.rfind("x11", 0) == 0;
    const std::string compositor = place.substr(0, place.find("-window"));
    if (argc < 3 || !places.count(place)) {
        std::fprintf(
            stderr,
            "usage: sigterm_moments x11|x11-window|weston|weston-window|sway|sway-window|kwin|kwin-window|mutter "
            "PATH-TO-ZELVIK [RUNS]\n");
        return 2;
    }
    std::vector<const char*> programs = x11 ? std::vector<const char*> {"Xvfb"} : CompositorPrograms.at(compositor);
    if (!x11 && compositor != place)
        programs.push_back("Xvfb");
    for (const char* program : programs)
        if (!OnPath(program)) {
            Check(false, std::string(program) + " is installed (scripts/install-deps installs it)");
            return Summary();
        }
    return InPrivateSession(argv[0], {argv + 1, argv + argc});
}
