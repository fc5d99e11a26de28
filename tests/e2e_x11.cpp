// The game as a player meets it: the real executable on its own Xvfb server,
// driven only through the X server (XTest keys, window pixels read back with
// XGetImage, window properties read from the server). Real time is used here,
// always with generous bounds.

#include "XHarness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

using namespace xharness;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: e2e_x11 PATH-TO-ZELVIK\n");
        return 2;
    }
    Child xvfb, game;
    std::string name;
    Display* d = StartXvfb(xvfb, name);
    Check(d != nullptr, "Xvfb starts and answers");
    if (!d)
        return 1;
    StartGame(game, argv[1], name);
    const Window w = WaitForWindow(d, "Hobrenne ~ Quenlar", 20);
    Check(w != 0, "a window titled exactly \"Hobrenne ~ Quenlar\" is mapped");
    if (!w)
        return 1;

    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    Check(a.width == 561 && a.height == 361, "the client area is 561 x 361");
    XSizeHints hints {};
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

    // Once the server has made the focus change, the game reads its focus
    // event before the key that follows.
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    Key(d, XK_s);
    Check(WaitFor([&] { return Pixel(d, w, 195, 165) == teal && Pixel(d, w, 60, 100) != yellow; }, 5),
          "S starts level 1: the instructions go, the ball stands at its start");
    Check(WaitFor([&] { return Pixel(d, w, 195, 195) == teal && Pixel(d, w, 195, 165) != teal; }, 5),
          "the ball steps one cell down the grid");
    Check(WaitFor([&] { return Pixel(d, w, 195, 285) == teal; }, 5), "and on, cell by cell");
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) == black; }, 10), "the window turns black when the ball leaves it");

    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* icon = nullptr;
    XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 4, False, AnyPropertyType, &type, &format,
                       &items, &after, &icon);
    Check(items >= 2 && icon && reinterpret_cast<long*>(icon)[0] > 0, "the window carries the game's icon");
    if (icon)
        XFree(icon);

    RequestClose(d, w);
    const int status = game.Wait(10);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the close box ends the game with exit status 0");
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}
