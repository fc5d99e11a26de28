// SPDX-License-Identifier: MIT
// The game under weston's kiosk shell, which makes every window full screen,
// on weston's X11 backend: the game asks at most twice to leave it, then
// keeps it, its layout whole in the middle of the screen (a picture); exit
// status 0 on SIGTERM.
//   wayland_kiosk PATH-TO-ZELVIK [PICTURE-FOLDER]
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

// Weston's kiosk shell, as a kiosk or a single-program device runs it: every
// window full screen, whatever it asks. The game asks to leave full screen,
// then keeps the state it is given rather than trade configures with weston
// for good, and its layout shows whole in the middle of the screen.
int Kiosk(const char* game, const std::string& pictures)
{
    const std::string tag = "kiosk: ";
    // The kiosk shell shows a window only once a seat activates it: weston's
    // X11 backend has one.
    Session s = NewSession("kiosk");
    std::ofstream(s.ini) << "[core]\nidle-time=0\nshell=kiosk-shell.so\n";
    Child xvfb, weston, zelvik;
    Display* d = WestonOnXvfb(xvfb, weston, s, 1280, 1024);
    if (!d)
        return Summary();
    const std::string protocol = s.home + "/protocol.log";
    StartGameOnWayland(zelvik, game, s, protocol);
    std::string graph;
    // Its view: at its own size where Qt keeps it (6.4), full screen and
    // opaque all over where Qt takes the size it is given.
    const bool shown = WaitFor(
        [&] {
            graph = SceneGraph(s);
            return graph.find("top-level window 'Hobrenne ~ Quenlar' of org.zelvik.Zelvik") != std::string::npos;
        },
        20);
    Check(shown, tag + "weston shows the game's window");
    if (!shown)
        std::printf("%s\n%s", graph.c_str(), Slurp(protocol).substr(0, 4000).c_str());

    const QImage image(QString::fromStdString(Picture(s, pictures, "weston-kiosk", tag)));
    // The picture and a scene graph since: two round trips through weston,
    // in which a game still trading configures would have asked many times.
    SceneGraph(s);
    const std::string log = Slurp(protocol);
    const auto undos = Count(log, R"(xdg_toplevel[@#]\d+\.unset_fullscreen\(\))");
    Check(undos <= 2,
          tag + "the game stops asking to leave full screen as weston insists (" + std::to_string(undos) +
              " requests, " + std::to_string(Count(log, R"(xdg_toplevel[@#]\d+\.configure\()")) + " configures)");

    // The level box (purple, 476, 328 to 516, 344 in the layout) lies exactly
    // where the layout centred on the screen puts it; the instructions show.
    const QPoint origin((image.width() - 561) / 2, (image.height() - 361) / 2);
    const QColor purple(128, 0, 128);
    const auto at = [&](int x, int y) { return image.pixelColor(origin + QPoint(x, y)); };
    Check(!image.isNull() && at(476, 328) == purple && at(516, 344) == purple && at(475, 328) != purple &&
              at(517, 344) != purple && at(60, 100) == QColor(255, 255, 0),
          tag + "the layout shows whole in the middle of the screen, at " + std::to_string(origin.x()) + ", " +
              std::to_string(origin.y()));

    CheckSigtermEnds(zelvik, tag);
    weston.Stop();
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv, 1, "PATH-TO-ZELVIK [PICTURE-FOLDER]", WestonPrograms,
                [](char** a, int n) { return Kiosk(a[0], n > 1 ? a[1] : ""); });
}
