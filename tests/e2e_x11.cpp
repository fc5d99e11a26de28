// SPDX-License-Identifier: MIT
// The game as a player meets it: the real executable on its own Xvfb server,
// driven only through the X server (XTest keys and clicks, window pixels read
// back with XGetImage, window properties read from the server), inside a
// D-Bus session of its own with private HOME and XDG folders. The ball is
// followed wherever it is seen, not looked for in given cells at given
// times, so a slow machine makes the test slower, never wrong; every wait has
// a bound far above the normal time.

#include "XHarness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

using namespace xharness;

namespace {

const unsigned long yellow = 0xFFFF00, teal = 0x008080, black = 0x000000;

// The grid cell (column, row, from 0) whose middle shows the ball's colour;
// -1, -1 when no cell does.
std::pair<int, int> BallCell(Display* d, Window w)
{
    const std::vector<unsigned long> field = Pixels(d, w, 0, 0, 420, 361);
    if (field.empty())
        return {-1, -1};
    for (int row = 0; row * 30 + 15 < 361; ++row)
        for (int column = 0; column < 14; ++column)
            if (field[static_cast<std::size_t>((row * 30 + 15) * 420 + column * 30 + 15)] == teal)
                return {column, row};
    return {-1, -1};
}

int Run(const char* path)
{
    Child xvfb, game;
    std::string name;
    Display* d = StartXvfb(xvfb, name);
    Check(d != nullptr, "Xvfb starts and answers");
    if (!d)
        return 1;
    StartGame(game, path, name);
    const Window w = WaitForWindow(d, "Hobrenne ~ Quenlar", 20);
    Check(w != 0, "a window titled exactly \"Hobrenne ~ Quenlar\" is mapped");
    if (!w)
        return 1;

    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    Check(a.width == 561 && a.height == 361, "the client area is 561 x 361",
          std::to_string(a.width) + " x " + std::to_string(a.height));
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

    Check(WaitFor([&] { return Pixel(d, w, 60, 100) == yellow; }, 30), "the yellow instructions show at start",
          Hex(Pixel(d, w, 60, 100)) + " at 60, 100");

    // Once the server has made the focus change, the game reads its focus
    // event before the key that follows.
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    Key(d, XK_s);
    Check(WaitFor([&] { return Pixel(d, w, 60, 100) != yellow && BallCell(d, w).first == 6; }, 30),
          "S starts level 1: the instructions go, the ball is in its column");
    // Followed down its column: each cell it is seen in lies lower than the
    // last, until it has been seen in three.
    const std::vector<int> rows = FollowDown([&] { return BallCell(d, w); }, 6);

    // A click on Pause: the field turns black and the ball stays where it is.
    Click(d, w, 420 + 28 + 42, 84 + 14);
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) == black; }, 30), "a click on Pause turns the field black");
    const auto pausedAt = BallCell(d, w);
    Key(d, XK_p);
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) != black; }, 30), "P goes on with the game");
    Check(pausedAt.first == 6 && pausedAt.second >= rows.back(), "the ball waited in its column while paused");
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) == black && BallCell(d, w).first < 0; }, 60),
          "the window turns black when the ball leaves it");

    // Under a Russian layout the key marked S gives Ы: Alt with it is still
    // Start's mnemonic, by the key's place.
    Check(std::system(("setxkbmap -display " + name + " -layout ru").c_str()) == 0,
          "setxkbmap gives the X server a Russian layout");
    // (a connection of its own, which reads the new layout)
    Display* russian = XOpenDisplay(name.c_str());
    const KeyCode yeru = russian ? XKeysymToKeycode(russian, XK_Cyrillic_yeru) : 0;
    Check(yeru == 39, "under it the key marked S (39) gives Ы (" + std::to_string(yeru) + ")");
    if (russian) {
        Key(russian, XK_Cyrillic_yeru, true);
        XCloseDisplay(russian);
    }
    Check(WaitFor([&] { return Pixel(d, w, 10, 200) != black && BallCell(d, w).first == 6; }, 30),
          "Alt with the key marked S starts level 1 under the Russian layout");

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
    const int status = game.Wait(30);
    CheckExitedCleanly(status, "the close box ends the game with exit status 0");
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--in-session")
        return Run(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: e2e_x11 PATH-TO-ZELVIK\n");
        return 2;
    }
    return InPrivateSession(argv[0], {argv[1]});
}
