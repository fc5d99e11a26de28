// The game as a player meets it: the real executable on its own Xvfb server,
// driven only through the X server (XTest keys, window pixels read back with
// XGetImage, window properties read from the server). Real time is used here,
// always with generous bounds.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int passes = 0, failures = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    (ok ? passes : failures) += 1;
}

bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

struct Child {
    pid_t pid = -1;
    ~Child() { Stop(); }
    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }
};

// Starts Xvfb on a free display and returns its number, or -1.
int StartXvfb(Child& xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    xvfb.pid = fork();
    if (xvfb.pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

Window FindWindow(Display* d, Window w, const char* title)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindWindow(d, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

unsigned long Pixel(Display* d, Window w, int x, int y)
{
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0x01000000;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

void Key(Display* d, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: e2e_x11 PATH-TO-ZELVIK\n");
        return 2;
    }
    Child xvfb, game;
    const int display = StartXvfb(xvfb);
    Check(display >= 0, "Xvfb starts");
    if (display < 0)
        return 1;
    const std::string name = ":" + std::to_string(display);
    Display* d = XOpenDisplay(name.c_str());
    Check(d != nullptr, "the X server answers");
    if (!d)
        return 1;

    game.pid = fork();
    if (game.pid == 0) {
        setenv("DISPLAY", name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }

    const char* title = "Hobrenne ~ Quenlar";
    Window w = 0;
    WaitFor([&] {
        w = FindWindow(d, DefaultRootWindow(d), title);
        XWindowAttributes a;
        return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    }, 20);
    Check(w != 0, "a window titled exactly \"Hobrenne ~ Quenlar\" is mapped");
    if (!w)
        return 1;

    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    Check(a.width == 561 && a.height == 361, "the client area is 561 x 361");
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(d, w, &hints, &supplied);
    Check((hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == 561 && hints.max_width == 561 &&
              hints.min_height == 361 && hints.max_height == 361,
          "the size is fixed");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    Check(x == (1280 - 561) / 2 && y == (1024 - 361) / 2,
          "the window is centred on the screen (at " + std::to_string(x) + ", " + std::to_string(y) + ")");

    const unsigned long yellow = 0xFFFF00, teal = 0x008080, black = 0x000000;
    Check(WaitFor([&] { return Pixel(d, w, 60, 100) == yellow; }, 10), "the yellow instructions show at start");

    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Key(d, XK_s);
    Check(WaitFor([&] { return Pixel(d, w, 195, 165) == teal && Pixel(d, w, 60, 100) != yellow; }, 5),
          "S starts level 1: the instructions go, the ball stands at its start");
    Check(WaitFor([&] { return Pixel(d, w, 195, 195) == teal && Pixel(d, w, 195, 165) != teal; }, 5),
          "the ball steps one cell down the grid");
    Check(WaitFor([&] { return Pixel(d, w, 195, 285) == teal; }, 5), "and on, cell by cell");
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) == black; }, 10),
          "the window turns black when the ball leaves it");

    XCloseDisplay(d);
    game.Stop();
    xvfb.Stop();
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
