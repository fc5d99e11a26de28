// SPDX-License-Identifier: MIT
// Input through a seat: weston's X11 backend on an Xvfb of its own, the game
// with that Qt title bar (bradient, Qt's default, or adwaita, from Qt 6.8);
// an XTest click on Start and the key P reach the game, and maximise pressed
// in the title bar leaves the window as it is.
//   wayland_input bradient|adwaita PATH-TO-ZELVIK [PICTURE-FOLDER]
// Each run has a private 0700 runtime folder, private HOME and XDG folders
// and a D-Bus session of its own.

// Qt before Xlib, whose macros (Status, CursorShape) clash with Qt's names.
#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QImage>

#include "WaylandHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xharness;
using namespace wayland;
namespace fs = std::filesystem;

namespace {

int Input(const char* game, const std::string& decoration, const std::string& pictures)
{
    const std::string tag = decoration + ": ";
    Session s = NewSession("x11");
    Child xvfb, weston, zelvik;
    Display* d = WestonOnXvfb(xvfb, weston, s, 1024, 768);
    if (!d)
        return Summary();
    // Weston's output is the one top-level window on this X server.
    Window output = 0;
    WaitFor(
        [&] {
            const auto windows = OtherWindows(d, 0);
            output = windows.empty() ? 0 : windows.front();
            return output != 0;
        },
        10);
    Check(output != 0, "weston's output window is on the X server");
    const std::string protocol = s.home + "/protocol.log";
    StartGameOnWayland(zelvik, game, s, protocol, decoration);
    std::smatch view;
    std::string graph;
    WaitFor([&] { return !(view = GameView(graph = SceneGraph(s))).empty(); }, 20);
    Check(!view.empty() && output, "weston shows the game's window");
    if (view.empty() || !output)
        return Summary();
    const int left = std::stoi(view[5]), top = std::stoi(view[6]);
    // The pointer moved to x, y of weston's output, and the game told it is
    // there (its surface starts at the view's position), before a click. On
    // two busy cores weston 16 has at times passed the X pointer on to the
    // game only many seconds after it moved: the wait is long, and the click
    // waits for it.
    const auto pointTo = [&](int x, int y, const std::string& what) {
        PointerTo(d, x, y);
        const int surfaceX = x - std::stoi(view[1]), surfaceY = y - std::stoi(view[2]);
        const bool told = WaitFor([&] { return PointerAt(Slurp(protocol), surfaceX, surfaceY); }, 60);
        Check(told,
              tag + "weston tells the game the pointer is on " + what + " (" + std::to_string(surfaceX) + ", " +
                  std::to_string(surfaceY) + " of its surface)");
        return told;
    };

    XSetInputFocus(d, output, RevertToParent, CurrentTime);
    const unsigned long teal = 0x008080, yellow = 0xFFFF00, black = 0x000000;
    Check(WaitFor([&] { return Pixel(d, output, left + 60, top + 100) == yellow; }, 10), "the instructions show");
    // Start: the side panel's 28, 16 in the window, 85 x 29.
    pointTo(left + 420 + 28 + 40, top + 16 + 14, "Start");
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    Check(WaitFor(
              [&] {
                  return Pixel(d, output, left + 195, top + 165) == teal &&
                      Pixel(d, output, left + 60, top + 100) != yellow;
              },
              5),
          "a click on Start starts level 1");
    Key(d, XK_p);
    // A point inside a cell of the field (its lines are black in play too).
    Check(WaitFor([&] { return Pixel(d, output, left + 15, top + 45) == black; }, 5),
          "the key P reaches the game and pauses it");

    // Qt's title bars offer maximise whatever the window allows. Asked for,
    // the window stays as it is: same place, same size, a moment later.
    const int frameLeft = std::stoi(view[1]), frameTop = std::stoi(view[2]), frameRight = std::stoi(view[3]);
    const std::string before = Picture(s, pictures, "weston-" + decoration, tag);
    // The default title bar draws maximise 18 x 18, 49 pixels from the
    // frame's right edge and 6 from its top. The Adwaita-style one draws the
    // buttons the desktop's settings portal names (GNOME's default: close
    // only; none without a portal, as here) and maximises on a double click
    // on the title bar.
    if (decoration == "adwaita") {
        pointTo(frameLeft + 60, frameTop + 20, "the title bar");
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        pointTo(frameRight - 49 + 9, frameTop + 6 + 9, "maximise");
    }
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    Check(WaitFor([&] { return Has(Slurp(protocol), R"(set_maximized\(\))"); }, 10),
          tag + "the title bar asks for maximise");
    // The game undoes it (unset_maximized); then the window stands where it
    // stood, at its own size, in the compositor's scene graph.
    const auto undone = [&] {
        const std::string text = Slurp(protocol);
        std::size_t asked = text.find(".set_maximized()");
        return asked != std::string::npos && text.find(".unset_maximized()", asked) != std::string::npos;
    };
    Check(WaitFor(undone, 10), tag + "the game undoes the maximise");
    std::string graphAfter;
    std::smatch after;
    const auto asBefore = [&] {
        graphAfter = SceneGraph(s);
        after = GameView(graphAfter);
        return !after.empty() && std::stoi(after[1]) == frameLeft && std::stoi(after[2]) == frameTop &&
            std::stoi(after[7]) - std::stoi(after[5]) == 561 && std::stoi(after[8]) - std::stoi(after[6]) == 361;
    };
    Check(WaitFor(asBefore, 5), tag + "maximise leaves the window as it is");
    if (after.empty())
        std::printf("%s\n", graphAfter.c_str());
    else
        std::printf("after maximise: at %s, %s, client area %d x %d\n", std::string(after[1]).c_str(),
                    std::string(after[2]).c_str(), std::stoi(after[7]) - std::stoi(after[5]),
                    std::stoi(after[8]) - std::stoi(after[6]));
    PointerTo(d, left + 200, top + 200);
    // The title bar looks as it did: no "restore" button, no square corners;
    // once drawn again (the button the pointer left is redrawn unlit, later
    // on a busy machine).
    const QImage was(QString::fromStdString(before));
    const QRect bar(frameLeft, frameTop, frameRight - frameLeft, top - frameTop);
    QImage is;
    const bool asItWas = WaitFor(
        [&] {
            is = QImage(QString::fromStdString(Picture(s, pictures, "weston-" + decoration + "-after-maximise", tag)));
            return !was.isNull() && !is.isNull() && was.copy(bar) == is.copy(bar);
        },
        10);
    Check(asItWas, tag + "the title bar looks as it did before maximise");

    CheckSigtermEnds(zelvik, "");
    weston.Stop();
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv, 2, "bradient|adwaita PATH-TO-ZELVIK [PICTURE-FOLDER]", WestonPrograms,
                [](char** a, int n) { return Input(a[1], a[0], n > 2 ? a[2] : ""); });
}
