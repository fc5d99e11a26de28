// SPDX-License-Identifier: MIT
// The game as a native Wayland client of weston's headless backend at an
// output scale: what weston shows (weston-debug scene-graph: the window, its
// title and app id, the opaque client area; a picture from
// weston-screenshooter); what the game asked for (WAYLAND_DEBUG=1, read
// whatever the order of the requests): a fixed size, and at scale 2 a buffer
// of scale 2 and twice the size; exit status 0 on SIGTERM. At scale 1 an X
// server runs beside weston with DISPLAY set, as Xwayland does on most
// Wayland desktops: the game still opens its window on Wayland, and none on
// the X server.
//   wayland_headless 1|2 PATH-TO-ZELVIK [PICTURE-FOLDER]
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

int Headless(const char* game, int scale, const std::string& pictures)
{
    const std::string tag = "scale " + std::to_string(scale) + ": ";
    Session s = NewSession(("headless-" + std::to_string(scale)).c_str());
    Child weston, zelvik;
    if (!StartWeston(weston, s,
                     {"--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024",
                      "--scale=" + std::to_string(scale)}))
        return Summary();
    const std::string protocol = s.home + "/protocol.log";
    Child xvfb;
    std::string x11;
    Display* beside = nullptr;
    if (scale == 1) {
        beside = StartXvfb(xvfb, x11);
        Check(beside != nullptr, tag + "an X server beside weston, for DISPLAY");
        if (!beside)
            return Summary();
    }
    StartGameOnWayland(zelvik, game, s, protocol, "", x11);

    std::string graph;
    const bool shown = WaitFor([&] { return !GameView(graph = SceneGraph(s)).empty(); }, 20);
    Check(shown,
          tag + "weston shows the game's top-level window, titled \"" + Title + "\", with app id org.zelvik.Zelvik");
    if (!shown)
        std::printf("%s\n%s", graph.c_str(), Slurp(protocol).substr(0, 4000).c_str());
    const std::smatch view = GameView(graph);
    if (!view.empty()) {
        const int w = std::stoi(view[7]) - std::stoi(view[5]), h = std::stoi(view[8]) - std::stoi(view[6]);
        Check(w == 561 && h == 361,
              tag + "weston sees an opaque client area of " + std::to_string(w) + " x " + std::to_string(h));
    }

    // What the game asked for, read from the requests whatever their order
    // and whatever form the Wayland library prints them in.
    const std::string log = Slurp(protocol);
    CheckFixedSize(log, tag);
    if (scale == 2) {
        Check(Has(log, R"(set_buffer_scale\(2\))"), tag + "buffer scale 2");
        int width = 0, height = 0;
        const bool doubled =
            std::sscanf(Last(log, R"(set_window_geometry\(\d+, \d+, )").c_str(), "%d, %d", &width, &height) == 2 &&
            Has(log,
                "create_buffer\\(new id wl_buffer[@#]\\d+, \\d+, " + std::to_string(2 * width) + ", " +
                    std::to_string(2 * height) + ",");
        Check(doubled, tag + "buffers twice the window's size");
    }

    Picture(s, pictures, "weston-scale" + std::to_string(scale), tag);
    if (beside) {
        // weston shows the window by now: an X11 window would have been made
        // before it, had the game chosen X11.
        Check(WaitForWindow(beside, Title, 0) == 0 && Has(log, R"(xdg_toplevel[@#]\d+\.set_title)"),
              tag + "with DISPLAY set beside WAYLAND_DISPLAY, the window is on Wayland, not on the X server");
        XCloseDisplay(beside);
    }

    CheckSigtermEnds(zelvik, tag);
    weston.Stop();
    xvfb.Stop();
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv, 2, "1|2 PATH-TO-ZELVIK [PICTURE-FOLDER]", WestonPrograms,
                [](char** a, int n) { return Headless(a[1], std::atoi(a[0]), n > 2 ? a[2] : ""); });
}
