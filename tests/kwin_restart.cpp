// SPDX-License-Identifier: MIT
// A compositor restart loses no game. Plasma runs KWin under
// kwin_wayland_wrapper, which keeps the Wayland socket and starts KWin again
// when it crashes; Qt's clients reconnect when QT_WAYLAND_RECONNECT is set,
// as Plasma sets it. KWin runs nested in an Xvfb of its own (its X11
// backend), so the test sees what the player sees and gives input through
// XTest, in a D-Bus session of its own with private folders. A paused game
// is killed under (kill -9 on kwin_wayland): KWin comes back, the window
// comes back with the same picture (ball, time left, message), and keys and
// clicks work again. (Qt before 6.5 cannot reconnect: there the suite does
// not build this test.)
//   kwin_restart PATH-TO-ZELVIK PICTURE-FOLDER

// Qt before Xlib, whose macros clash with Qt's names.
#include <QImage>

#include "XHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace xharness;
namespace fs = std::filesystem;

namespace {

constexpr unsigned long Purple = 0x800080, Black = 0x000000;

// KWin's output: the one window on the X server that KWin names so.
Window Output(Display* d)
{
    for (Window w : OtherWindows(d, 0))
        if (PropertyText(d, w, "_NET_WM_NAME").find("KDE Wayland Compositor") != std::string::npos ||
            PropertyText(d, w, "WM_NAME").find("KDE Wayland Compositor") != std::string::npos)
            return w;
    return 0;
}

// Where the game's client area lies in KWin's output: found by its level box,
// a solid 41 x 17 purple block at 476, 328 of the client area.
bool FindGame(Display* d, Window output, int& left, int& top)
{
    XWindowAttributes a;
    if (!output || !XGetWindowAttributes(d, output, &a))
        return false;
    XImage* image = XGetImage(d, output, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int y = 0; y + 16 < a.height && !found; ++y)
        for (int x = 0; x + 40 < a.width && !found; ++x)
            if (XGetPixel(image, x, y) == Purple && XGetPixel(image, x + 40, y) == Purple &&
                XGetPixel(image, x, y + 16) == Purple && XGetPixel(image, x + 40, y + 16) == Purple &&
                XGetPixel(image, x + 20, y + 8) != Purple) {
                left = x - 476;
                top = y - 328;
                found = true;
            }
    XDestroyImage(image);
    return found;
}

// The game's client area as the player sees it.
QImage Picture(Display* d, Window output, int left, int top)
{
    XImage* image = XGetImage(d, output, left, top, 561, 361, AllPlanes, ZPixmap);
    QImage out(561, 361, QImage::Format_RGB32);
    if (!image)
        return {};
    for (int y = 0; y < 361; ++y)
        for (int x = 0; x < 561; ++x)
            out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    return out;
}

pid_t KWinPid(const std::string& program)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string argv0;
        if (std::getline(cmdline, argv0, '\0') && argv0 == program)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
}

int InSession(const char* game, const std::string& pictures)
{
    Child xvfb, wrapper, zelvik;
    std::string display;
    Display* d = StartXvfb(xvfb, display);
    Check(d != nullptr, "Xvfb starts and answers");
    if (!d)
        return Summary();
    // kwin_wayland carries file capabilities, which a container may refuse
    // at exec. The wrapper starts it from PATH: a copy without them, earlier
    // on PATH, serves; its name must still be kwin_wayland, as KWin's
    // built-in Qt platform plug-in checks it.
    const std::string bin = PrivateFolder("zelvik-kwin-bin");
    const std::string kwin = bin + "/kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", kwin);
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    Start(wrapper,
          {"kwin_wayland_wrapper", "--x11-display", display, "--width", "1280", "--height", "1024", "--no-lockscreen"},
          {"DISPLAY=" + display, "PATH=" + bin + ":" + std::getenv("PATH")}, (bin + "/kwin.log").c_str());
    const bool up = WaitFor([&] { return fs::exists(runtime + "/wayland-0") && Output(d) != 0; }, 30);
    Check(up, "KWin starts under its wrapper, nested in the X server, with its socket wayland-0");
    if (!up) {
        std::ifstream log(bin + "/kwin.log");
        std::printf("%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        return Summary();
    }

    const std::string errors = bin + "/game.log";
    zelvik.pid = fork();
    if (zelvik.pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("WAYLAND_DISPLAY", "wayland-0", 1);
        setenv("QT_WAYLAND_RECONNECT", "1", 1);
        if (!freopen(errors.c_str(), "w", stderr))
            _exit(126);
        execl(game, game, static_cast<char*>(nullptr));
        _exit(127);
    }
    Window output = 0;
    int left = 0, top = 0;
    const bool shown = WaitFor([&] { return FindGame(d, output = Output(d), left, top); }, 20);
    Check(shown, "KWin shows the game's window");
    if (!shown)
        return Summary();

    // Start, a few steps, then Pause: the picture holds still.
    const unsigned long teal = 0x008080, yellow = 0xFFFF00;
    Click(d, output, left + 420 + 28 + 40, top + 16 + 14);
    Check(WaitFor([&] { return Pixel(d, output, left + 60, top + 100) != yellow; }, 5), "a click on Start starts play");
    Check(WaitFor([&] { return Pixel(d, output, left + 195, top + 225) == teal; }, 5), "the ball steps down the grid");
    Key(d, XK_p);
    Check(WaitFor([&] { return Pixel(d, output, left + 45, top + 45) == Black; }, 5), "the key P pauses the game");
    const QImage paused = Picture(d, output, left, top);

    const pid_t first = KWinPid(kwin);
    Check(first > 0, "kwin_wayland runs (pid " + std::to_string(first) + ")");
    kill(first, SIGKILL);
    const bool again = WaitFor([&] { return KWinPid(kwin) > 0 && KWinPid(kwin) != first; }, 10);
    Check(again, "the wrapper starts KWin again after kill -9");
    QImage after;
    const bool back = WaitFor(
        [&] {
            output = Output(d);
            return FindGame(d, output, left, top) && (after = Picture(d, output, left, top)) == paused;
        },
        20);
    if (!pictures.empty()) {
        paused.save(QString::fromStdString(pictures + "/kwin-before-restart.png"));
        after.save(QString::fromStdString(pictures + "/kwin-after-restart.png"));
    }
    Check(back && kill(zelvik.pid, 0) == 0,
          "the game is back after the restart, paused, with the same picture: ball, time left, message");

    // Keys and clicks work again: P goes on, a click on Pause pauses again.
    Key(d, XK_p);
    Check(WaitFor([&] { return Pixel(d, output, left + 45, top + 45) != Black; }, 5), "the key P goes on with play");
    Click(d, output, left + 420 + 28 + 40, top + 84 + 14);
    Check(WaitFor([&] { return Pixel(d, output, left + 45, top + 45) == Black; }, 5),
          "a click on Pause pauses it again");

    kill(zelvik.pid, SIGTERM);
    const int status = zelvik.Wait(60);
    CheckExitedCleanly(status, "SIGTERM ends the game with exit status 0");
    std::ifstream said(errors);
    std::printf("the game said: %s", std::string(std::istreambuf_iterator<char>(said), {}).c_str());
    wrapper.Stop();
    if (const pid_t left = KWinPid(kwin))
        kill(left, SIGTERM);
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--in-session") == 0)
        return InSession(argv[2], argc > 3 ? argv[3] : "");
    if (argc < 2) {
        std::fprintf(stderr, "usage: kwin_restart PATH-TO-ZELVIK [PICTURE-FOLDER]\n");
        return 2;
    }
    for (const char* program : {"kwin_wayland", "kwin_wayland_wrapper", "Xvfb"})
        if (!OnPath(program)) {
            Check(false, std::string(program) + " is installed (scripts/install-deps installs it)");
            return Summary();
        }
    std::vector<std::string> args = {argv[1]};
    if (argc > 2)
        args.push_back(argv[2]);
    return InPrivateSession(argv[0], args);
}
