// SPDX-License-Identifier: MIT
// Storms through the X server: thousands of XTest key presses and clicks as
// fast as they go, mnemonics with the focus in an edit box among them; the
// game must still answer at once afterwards, and close cleanly from its close
// box in the middle of a game and in the middle of an error cascade.
// Bounded in count and time: ZELVIK_STRESS_EVENTS sets the storm's size. It
// runs inside a D-Bus session of its own with private HOME and XDG folders.

#include "XHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xharness;
using Clock = std::chrono::steady_clock;

namespace {

const char* Title = "Hobrenne ~ Quenlar";

// Milliseconds from an expose of the whole window to the game's repaint of
// it, seen as a DAMAGE event; -1 when none comes within two seconds.
double RepaintLatency(Display* d, Window w, int damageEvent)
{
    const Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    XSync(d, False);
    XEvent e;
    while (XCheckTypedEvent(d, damageEvent + XDamageNotify, &e)) { }
    XDamageSubtract(d, damage, None, None);
    const auto start = Clock::now();
    XClearArea(d, w, 0, 0, 0, 0, True);
    XFlush(d);
    double latency = -1;
    WaitFor(
        [&] {
            if (XCheckTypedEvent(d, damageEvent + XDamageNotify, &e)) {
                latency = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                return true;
            }
            return false;
        },
        2);
    XDamageDestroy(d, damage);
    return latency;
}

// Closes error boxes and then the window until the game has ended.
int CloseEverything(Display* d, Window w, Child& game)
{
    for (int round = 0; round < 40 && game.pid > 0; ++round) {
        for (Window box : OtherWindows(d, w))
            RequestClose(d, box);
        RequestClose(d, w);
        const int status = game.Wait(0.25);
        if (status != -1)
            return status;
    }
    return -1;
}

bool Exited0(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The storm comes from a thread of its own at the lowest priority, on its own
// connection: the load it generates must not take the processor away from the
// game and the server it is loading.
void Storm(const std::string& display, Window w, int events, unsigned seed)
{
    std::thread storm([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        Display* d = XOpenDisplay(display.c_str());
        if (!d)
            return;
        std::mt19937 random(seed);
        const unsigned long keys[] = {XK_s,     XK_p, XK_u, XK_d, XK_l,    XK_r,     XK_c,  XK_Tab,  XK_Return,
                                      XK_space, XK_1, XK_0, XK_x, XK_Left, XK_Right, XK_Up, XK_Down, XK_BackSpace};
        // Places of the buttons and boxes, and anywhere on the play field.
        const int spots[][2] = {{490, 30},  {490, 64},  {490, 98},  {490, 152}, {490, 216}, {450, 184},
                                {530, 184}, {520, 258}, {520, 298}, {496, 336}, {197, 244}, {100, 100}};
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < events && Clock::now() < end; ++i) {
            const unsigned kind = random() % 10;
            if (kind < 3) {
                const auto& spot = spots[random() % std::size(spots)];
                Click(d, w, spot[0], spot[1]);
            } else {
                Key(d, keys[random() % std::size(keys)], kind == 3);
            }
            if (i % 200 == 0)
                XSync(d, False);
        }
        XSync(d, False);
        XCloseDisplay(d);
    });
    storm.join();
}

} // namespace

int Run(int argc, char** argv)
{
    const int events = std::getenv("ZELVIK_STRESS_EVENTS") ? std::atoi(std::getenv("ZELVIK_STRESS_EVENTS")) : 5000;
    // A sanitizer build runs several times slower: there the latency is shown,
    // and bounded only by the two seconds the measurement waits.
    const bool timed = !(argc > 2 && std::string(argv[2]) == "--untimed");
    Child xvfb;
    std::string name;
    Display* d = StartXvfb(xvfb, name);
    Check(d != nullptr, "Xvfb starts and answers");
    if (!d)
        return 1;
    int damageEvent = 0, damageError = 0;
    Check(XDamageQueryExtension(d, &damageEvent, &damageError), "the server has DAMAGE");

    for (unsigned seed : {1u, 2u}) {
        Child game;
        StartGame(game, argv[1], name);
        const Window w = WaitForWindow(d, Title, 20);
        Check(w != 0, "the game window maps (storm " + std::to_string(seed) + ")");
        if (!w)
            break;
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        const auto start = Clock::now();
        Storm(name, w, events, seed);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double latency = RepaintLatency(d, w, damageEvent);
        char what[200];
        std::snprintf(what, sizeof what,
                      "after %d events in %.1f s the game repaints within 100 ms (%.1f ms, %zu error boxes open)",
                      events, seconds, latency, OtherWindows(d, w).size());
        Check(latency >= 0 && (!timed || latency <= 100), what);
        Check(Exited0(CloseEverything(d, w, game)), "the close box ends the game mid-game, exit status 0");
    }

    {
        // An error cascade: letters in the time box while the ball runs.
        Child game;
        StartGame(game, argv[1], name);
        const Window w = WaitForWindow(d, Title, 20);
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        Key(d, XK_s);
        Click(d, w, 520, 298);
        Key(d, XK_x);
        Key(d, XK_l, true); // a mnemonic from inside the edit box: the ball turns left
        Check(WaitFor([&] { return !OtherWindows(d, w).empty(); }, 5), "a failing countdown tick opens an error box");
        RequestClose(d, w);
        Check(Exited0(CloseEverything(d, w, game)), "the close box ends the game mid-cascade, exit status 0");
    }

    for (int sig : {SIGTERM, SIGINT}) {
        const std::string errors = "/tmp/zelvik-stress-stderr-" + std::to_string(getpid());
        Child game;
        StartGame(game, argv[1], name, errors.c_str());
        const Window w = WaitForWindow(d, Title, 20);
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
        // In play: the yellow instructions shown, then gone after S.
        const unsigned long yellow = 0xFFFF00;
        Check(WaitFor([&] { return Pixel(d, w, 60, 100) == yellow; }, 10), "the instructions show");
        Key(d, XK_s);
        Check(WaitFor([&] { return Pixel(d, w, 60, 100) != yellow; }, 5), "S starts play");
        kill(game.pid, sig);
        const int status = game.Wait(60);
        std::ifstream file(errors);
        const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::remove(errors.c_str());
        Check(Exited0(status) && said.empty(),
              std::string(sig == SIGTERM ? "SIGTERM" : "SIGINT") +
                  " in play ends the game cleanly: exit status 0, nothing on stderr");
    }

    {
        Child game;
        const std::string errors = "/tmp/zelvik-stress-stderr-" + std::to_string(getpid());
        // Qt ends the process from inside its event loop when the server goes,
        // without freeing what it holds: no leak report for this one.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        StartGame(game, argv[1], name, errors.c_str());
        unsetenv("ASAN_OPTIONS");
        WaitForWindow(d, Title, 20);
        XCloseDisplay(d);
        xvfb.Stop();
        const int status = game.Wait(60);
        std::ifstream file(errors);
        const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::remove(errors.c_str());
        // A few lines: Qt's own (the connection broke, and a paint cut short
        // when the server went mid-frame), no dump.
        const auto lines = std::count(said.begin(), said.end(), '\n');
        const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0 && !said.empty() && lines <= 5 &&
            said.size() < 400;
        Check(ok, "losing the X server ends the game with a short message and a non-zero status");
        if (!ok)
            std::printf("wait status %d, it said: %s\n", status, said.c_str());
    }
    return Summary();
}

int main(int argc, char** argv)
{
    // Inside a D-Bus session of its own, with private HOME and XDG folders.
    if (argc >= 3 && std::string(argv[1]) == "--in-session")
        return Run(argc - 1, argv + 1);
    if (argc < 2) {
        std::fprintf(stderr, "usage: stress_x11 PATH-TO-ZELVIK [--untimed]\n");
        return 2;
    }
    return InPrivateSession(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
