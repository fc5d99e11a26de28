// SPDX-License-Identifier: MIT
// The game under a real window manager, as a desktop user meets it: its own
// Xvfb, the window manager named on the command line (openbox, xfwm4,
// mutter, KWin or i3), all inside a private D-Bus session with private HOME and XDG
// folders, so nothing is written into the user's settings. Checked through
// the X server only: the frame is centred, the client area and WM_CLASS are
// right, the task bar lists the window with its icon, the window manager
// offers no maximise or minimise, a click through the frame and a key reach
// the game, full screen and maximise asked through _NET_WM_STATE are undone,
// and the window manager's close ends it with exit status 0.
// Mutter from 49 on has no X11 mode (GNOME runs on Wayland only, and X11
// programs are clients of its Xwayland): there the game is tested as such a
// client, under mutter headless on Wayland, instead of on an Xvfb.
//   wm_x11 openbox|xfwm4|mutter|kwin|i3 PATH-TO-ZELVIK PATH-TO-DESKTOP-ENTRY

#include "XHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xharness;

namespace {

const char* Title = "Hobrenne ~ Quenlar";

std::vector<std::string> WindowManager(const std::string& name, const std::string& display, const std::string& folder)
{
    if (name == "openbox")
        return {"openbox", "--sm-disable"};
    if (name == "xfwm4")
        return {"xfwm4", "--display=" + display, "--sm-client-disable"};
    if (name == "kwin")
        return {"kwin_x11", "--replace"};
    if (name == "i3") {
        // A configuration of its own: without one, i3 starts its wizard.
        const std::string config = folder + "/i3.config";
        std::ofstream(config) << "font pango:Liberation Sans 8\nbindsym Mod1+f fullscreen toggle\n";
        return {"i3", "-c", config};
    }
    return {"mutter", "--x11", "--replace", "--sm-disable", "--display=" + display};
}

bool MutterHasX11Mode()
{
    FILE* help = popen("mutter --help 2>&1", "r");
    if (!help)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, help))
        found = found || std::strstr(line, "  --x11 ") != nullptr;
    pclose(help);
    return found;
}

// Mutter on Wayland with a virtual monitor of the Xvfb's size, and the X
// display of its Xwayland, opened with the authority mutter made for it.
// The program mutter runs for the session says where that display is; it
// waits, and is stopped by its PID with the rest.
Display* StartMutterXwayland(Child& mutter, Child& session, std::string& name, const std::string& log)
{
    const std::string found = PrivateFolder("zelvik-xwayland") + "/display";
    Start(mutter,
          {"mutter", "--headless", "--wayland", "--virtual-monitor", "1280x1024", "--wayland-display",
           "zelvik-wm-mutter", "--", "sh", "-c",
           "printf '%s\\n%s\\n%s\\n' $$ \"$DISPLAY\" \"$XAUTHORITY\" > " + found + ".new && mv " + found + ".new " +
               found + " && exec sleep 600"},
          {}, log.c_str());
    std::string xauthority;
    const bool told = mutter.pid > 0 &&
        WaitFor(
                          [&] {
                              std::ifstream in(found);
                              long pid = 0;
                              return static_cast<bool>(in >> pid >> name >> xauthority) &&
                                  (session.pid = static_cast<pid_t>(pid)) > 0;
                          },
                          30);
    Check(told, "mutter runs on Wayland and starts a session with an Xwayland display");
    if (!told)
        return nullptr;
    setenv("XAUTHORITY", xauthority.c_str(), 1);
    Display* d = nullptr;
    WaitFor([&] { return (d = XOpenDisplay(name.c_str())) != nullptr; }, 30);
    Check(d != nullptr, "mutter's Xwayland " + name + " answers");
    return d;
}

// A window manager may name itself on the root before it takes over the
// mapping of windows: a window mapped then is never managed. It is ready once
// a window of the test's that it is shown (again) gets its WM_STATE.
bool ManagesWindows(Display* d)
{
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    bool managed = false;
    for (int attempt = 0; attempt < 30 && !managed; ++attempt) {
        XUnmapWindow(d, probe);
        XMapWindow(d, probe);
        XSync(d, False);
        managed = WaitFor([&] { return !Property32(d, probe, "WM_STATE").empty(); }, 1);
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return managed;
}

std::string StartupWMClass(const char* desktopEntry)
{
    std::ifstream in(desktopEntry);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("StartupWMClass=", 0) == 0)
            return line.substr(15);
    return "";
}

bool Contains(const std::vector<long>& atoms, Display* d, const char* name)
{
    const long atom = static_cast<long>(XInternAtom(d, name, False));
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool known = false;
};

// The frame as the window manager states it (_NET_FRAME_EXTENTS), or, from
// one that states none (i3), the window it put the game's window in: the
// child of the root that holds it, once it has reparented it.
Frame FrameOf(Display* d, Window w)
{
    Frame f;
    const auto extents = Property32(d, w, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    XWindowAttributes a;
    if (extents.size() != 4) {
        Window top = w, rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        while (XQueryTree(d, top, &rootReturn, &parent, &children, &count)) {
            if (children)
                XFree(children);
            if (parent == rootReturn)
                break;
            top = parent;
        }
        if (top == w || !XGetWindowAttributes(d, top, &a))
            return f;
        return {a.x, a.y, a.width, a.height, true};
    }
    if (!XGetWindowAttributes(d, w, &a))
        return f;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    f = {x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
         a.width + static_cast<int>(extents[0] + extents[1]), a.height + static_cast<int>(extents[2] + extents[3]),
         true};
    return f;
}

// Stops a service the session bus started for the window manager (xfwm4's
// settings daemon), by its PID, and waits for it: it writes its settings as it
// ends, and they must land before the private folders are removed.
void StopBusService(const char* name)
{
    const std::string command = std::string("gdbus call --session --dest org.freedesktop.DBus --object-path "
                                            "/org/freedesktop/DBus --method "
                                            "org.freedesktop.DBus.GetConnectionUnixProcessID ") +
        name + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return;
    long pid = 0;
    const int found = std::fscanf(out, "(uint32 %ld,)", &pid);
    pclose(out);
    if (found != 1 || pid <= 1)
        return;
    std::printf("stopping %s (pid %ld)\n", name, pid);
    kill(static_cast<pid_t>(pid), SIGTERM);
    WaitFor([&] { return kill(static_cast<pid_t>(pid), 0) != 0; }, 5);
}

// Stops the window manager, and the settings daemon the session bus started
// for it (xfwm4's).
void StopWindowManager(Child& manager, const std::string& wm)
{
    manager.Stop();
    if (wm == "xfwm4")
        StopBusService("org.xfce.Xfconf");
}

// The frame once the window manager has placed the window. KWin maps its
// frame in the corner and places it a few milliseconds later; it
// composites, and shows the window only once placed. There the frame is the
// one it has when it answers a request made after the window mapped ("keep
// above", answered in order).
Frame SettledFrame(Display* d, Window w, const std::string& wm)
{
    Frame f;
    WaitFor([&] { return (f = FrameOf(d, w)).known; }, 30);
    if (wm == "kwin") {
        SendClientMessage(d, DefaultRootWindow(d), w, "_NET_WM_STATE",
                          {1, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False)), 0, 2},
                          SubstructureNotifyMask | SubstructureRedirectMask);
        WaitFor([&] { return Contains(Property32(d, w, "_NET_WM_STATE"), d, "_NET_WM_STATE_ABOVE"); }, 30);
        f = FrameOf(d, w);
    }
    return f;
}

// Two monitors side by side, the left one primary: with the pointer on
// each, the game opens centred on that one, frame and all, within a pixel
// (i3 puts its frame's corner where the client area asks to be: there the
// title bar's height and border are allowed for), and never across the
// seam. With no window manager, the right-hand monitor is then taken away
// with the game on it: the game comes back whole on the other.
// The monitors as the server has them now, left to right (a window manager
// may set its own modes: mutter gives each output its preferred one).
std::vector<Frame> MonitorsOf(const std::string& display)
{
    std::vector<Frame> found;
    FILE* list = popen(("DISPLAY=" + display + " xrandr --listmonitors").c_str(), "r");
    if (!list)
        return found;
    char line[512];
    while (std::fgets(line, sizeof line, list)) {
        Frame m;
        const char* at = std::strchr(line, '/');
        if (at && std::sscanf(at, "/%*dx%d/%*d+%d+%d", &m.height, &m.x, &m.y) == 3) {
            // The width stands before the first slash.
            const char* start = at;
            while (start > line && std::isdigit(static_cast<unsigned char>(start[-1])))
                --start;
            m.width = std::atoi(start);
            m.known = true;
            found.push_back(m);
        }
    }
    pclose(list);
    std::sort(found.begin(), found.end(), [](const Frame& a, const Frame& b) { return a.x < b.x; });
    return found;
}

// Where the mapped window's client area lies on the root (with no window
// manager, that is its frame); unknown while it is not shown.
Frame ClientArea(Display* d, Window w)
{
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {};
    return {x, y, a.width, a.height, true};
}

// Where i3's focused workspace begins across the screen, as its IPC states
// it; -1 while it cannot say. i3 puts a new window on that workspace, and
// follows the pointer onto another monitor only as it reads the pointer's
// motion: on a loaded machine that may come after the X server has moved the
// pointer and after a window was mapped.
int I3FocusedWorkspaceX(const std::string& display)
{
    FILE* out = popen(("DISPLAY=" + display +
                       " i3-msg -t get_workspaces | python3 -c 'import json, sys; "
                       "print(next(w[\"rect\"][\"x\"] for w in json.load(sys.stdin) if w[\"focused\"]))' 2>/dev/null")
                          .c_str(),
                      "r");
    if (!out)
        return -1;
    int x = -1;
    if (std::fscanf(out, "%d", &x) != 1)
        x = -1;
    pclose(out);
    return x;
}

int Monitors(Display* d, const std::string& display, const std::string& wm, const char* game)
{
    const Window root = DefaultRootWindow(d);
    const std::vector<Frame> monitors = MonitorsOf(display);
    Check(monitors.size() == 2, "the server has two monitors (" + std::to_string(monitors.size()) + ")");
    if (monitors.size() != 2)
        return Summary();
    for (const int monitor : {1, 0}) {
        const std::string which = monitor ? "right-hand" : "left-hand";
        const Frame& m = monitors[static_cast<std::size_t>(monitor)];
        const int cx = m.x + m.width / 2, cy = m.y + m.height / 2;
        XTestFakeMotionEvent(d, -1, cx, cy, CurrentTime);
        XSync(d, False);
        Check(WaitFor(
                  [&] {
                      Window r, c;
                      int x = 0, y = 0, wx, wy;
                      unsigned mask;
                      return XQueryPointer(d, root, &r, &c, &x, &y, &wx, &wy, &mask) && x == cx && y == cy;
                  },
                  30),
              "the pointer is on the " + which + " monitor");
        if (wm == "i3") {
            int focused = -1;
            const bool followed = WaitFor(
                [&] {
                    focused = I3FocusedWorkspaceX(display);
                    return focused >= m.x && focused < m.x + m.width;
                },
                30);
            Check(followed,
                  "i3 has the " + which + " monitor's workspace focused (the focused one begins at x " +
                      std::to_string(focused) + ")");
        }
        Child zelvik;
        StartGame(zelvik, game, display);
        const Window w = WaitForWindow(d, Title, 60, zelvik.pid);
        Check(w != 0, "the game's window is mapped (pointer on the " + which + " monitor)");
        if (!w)
            return Summary();
        Frame f;
        if (wm == "none")
            WaitFor([&] { return (f = ClientArea(d, w)).known; }, 30);
        else
            f = SettledFrame(d, w, wm);
        double dx = 0, dy = 0;
        const auto isCentred = [&] {
            dx = f.x + f.width / 2.0 - (m.x + m.width / 2.0);
            dy = f.y + f.height / 2.0 - (m.y + m.height / 2.0);
            return wm == "i3" ? std::abs(dx) <= 2 && std::abs(dy) <= 10 : std::abs(dx) <= 1 && std::abs(dy) <= 1;
        };
        // A loaded machine may show a window manager's frame before it has
        // put it in place: the place it settles at is the one checked, the
        // frame read until it is centred, for 10 s at most. (Under i3 the
        // frame once settled at 633, 489, on the left-hand monitor: the game
        // had taken i3's new frame, off every monitor for a moment, for a
        // monitor taken away, and moved itself.)
        const bool centred = WaitFor(
            [&] {
                if (wm != "none")
                    f = FrameOf(d, w);
                return f.known && isCentred();
            },
            10);
        Check(f.known && centred,
              "pointer on the " + which + " monitor: the frame " + std::to_string(f.width) + " x " +
                  std::to_string(f.height) + " at " + std::to_string(f.x) + ", " + std::to_string(f.y) +
                  " is centred on it (off by " + std::to_string(dx) + ", " + std::to_string(dy) + ")");
        Check(f.x >= m.x && f.x + f.width <= m.x + m.width && f.y >= m.y && f.y + f.height <= m.y + m.height,
              "pointer on the " + which + " monitor: the frame lies wholly on it, not across the seam");
        if (monitor == 1 && wm == "none") {
            // The right-hand monitor switched off and the screen shrunk to
            // the left one, as a monitor unplugged leaves it.
            Check(std::system(("DISPLAY=" + display + " xrandr --output DUMMY1 --off --fb 1280x1024").c_str()) == 0,
                  "the right-hand monitor is taken away (xrandr)");
            Frame now;
            const bool back = WaitFor(
                [&] {
                    now = ClientArea(d, w);
                    return now.known && now.x >= 0 && now.y >= 0 && now.x + now.width <= 1280 &&
                        now.y + now.height <= 1024;
                },
                60);
            Check(back,
                  "the monitor taken away: the game comes back whole on the other, at " + std::to_string(now.x) + ", " +
                      std::to_string(now.y));
            Check(back && std::abs(now.x + now.width / 2.0 - 640) <= 1 && std::abs(now.y + now.height / 2.0 - 512) <= 1,
                  "and is centred there");
        }
        RequestClose(d, w);
        const int status = zelvik.Wait(60);
        CheckExitedCleanly(status, "the game closes with exit status 0");
        if (monitor == 1 && wm == "none")
            break;
    }
    return Summary();
}

void CloseThroughWindowManager(Display* d, Window w)
{
    // Source 2: a pager or task bar asks.
    SendClientMessage(d, DefaultRootWindow(d), w, "_NET_CLOSE_WINDOW", {CurrentTime, 2},
                      SubstructureNotifyMask | SubstructureRedirectMask);
}

// What ctest takes for a test that could not run (SKIP_RETURN_CODE).
constexpr int SkipReturnCode = 77;

// A screen smaller than the window (640 x 480, the game at scale 1.5): the
// frame's top-left at the screen's, so that the title bar and the close box's
// row stay on it; with no window manager, the client area there.
int Small(Display* d, const std::string& wm, const char* game, const std::string& display)
{
    Child zelvik;
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    StartGame(zelvik, game, display);
    unsetenv("QT_SCALE_FACTOR");
    const Window w = WaitForWindow(d, Title, 20, zelvik.pid);
    Check(w != 0, "the game's window maps on the small screen");
    if (!w) {
        XCloseDisplay(d);
        return Summary();
    }
    XWindowAttributes a {};
    XGetWindowAttributes(d, w, &a);
    Check(a.width > 640 && a.height > 480,
          "the window is larger than the screen (" + std::to_string(a.width) + " x " + std::to_string(a.height) + ")");
    // Placed once the window manager has framed it, or at once with none.
    // At scale 1.5 the frame, in device pixels, cannot always meet the
    // client area's logical place exactly, and xfwm4 keeps a window it must
    // fit into the screen a few pixels in from its edges: within 8 pixels of
    // the screen's top-left, never off the screen.
    Frame f;
    const bool placed = WaitFor(
        [&] {
            if (wm == "none") {
                Window child;
                f.known = XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &f.x, &f.y, &child);
            } else {
                f = FrameOf(d, w);
            }
            return f.known && f.x >= 0 && f.y >= 0 && f.x <= 8 && f.y <= 8;
        },
        10);
    Check(placed,
          (wm == "none" ? std::string("the client area's") : "the frame's") + " top-left is the screen's (at " +
              std::to_string(f.x) + ", " + std::to_string(f.y) + ")");
    RequestClose(d, w);
    const int status = zelvik.Wait(30);
    CheckExitedCleanly(status, "the close box ends the game with exit status 0");
    XCloseDisplay(d);
    return Summary();
}

// The X server and the window manager a check runs under, started in one
// place and stopped in one (the display first: mutter ends with its
// session, Xwayland with it).
struct Desktop {
    explicit Desktop(const std::string& wm)
        : wm(wm)
    {
    }
    ~Desktop()
    {
        if (d)
            XCloseDisplay(d);
        session.Stop();
        StopWindowManager(manager, wm);
        xvfb.Stop();
    }
    std::string wm, display;
    Child xvfb, manager, session;
    Display* d = nullptr;
};

enum class Started { Yes, No, Skipped };

// Starts the X server (two monitors, a small screen or a plain one) and,
// unless wm is "none", the window manager, once it manages windows. Mutter
// without an X11 mode runs headless on Wayland with its Xwayland instead.
Started StartDesktop(Desktop& desk, bool monitors, bool small)
{
    const std::string& wm = desk.wm;
    const std::string log = PrivateFolder("zelvik-wm-log") + "/wm.log";
    const auto printLog = [&] {
        std::ifstream in(log);
        std::printf("%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    };
    const bool onXwayland = wm == "mutter" && !MutterHasX11Mode();
    if (monitors && onXwayland) {
        std::printf("SKIP: this mutter has no X11 mode; GNOME places X11 windows through its Xwayland, which "
                    "has no monitors of the test's own\n");
        return Started::Skipped;
    }
    if (onXwayland) {
        std::printf("NOTE: this mutter has no X11 mode: the game runs as a client of its Xwayland\n");
        desk.d = StartMutterXwayland(desk.manager, desk.session, desk.display, log);
        if (!desk.d) {
            printLog();
            return Started::No;
        }
    } else {
        desk.d = monitors ? StartTwoMonitors(desk.xvfb, desk.display)
                          : StartXvfb(desk.xvfb, desk.display, small ? "640x480x24" : nullptr);
        Check(desk.d != nullptr, monitors ? "the two-monitor X server starts" : "Xvfb starts and answers");
        if (!desk.d)
            return Started::No;
        if (wm == "none")
            return Started::Yes;
        // Services the session bus starts for the window manager (KWin's
        // global shortcuts, xfwm4's settings) need the display too.
        const std::string activation = "gdbus call --session --dest org.freedesktop.DBus --object-path "
                                       "/org/freedesktop/DBus --method "
                                       "org.freedesktop.DBus.UpdateActivationEnvironment \"{'DISPLAY': '" +
            desk.display + "'}\" >/dev/null";
        Check(std::system(activation.c_str()) == 0, "the session bus starts its services on " + desk.display);
        Start(desk.manager, WindowManager(wm, desk.display, PrivateFolder("zelvik-wm-config")),
              {"DISPLAY=" + desk.display}, log.c_str());
        if (desk.manager.pid <= 0)
            return Started::No;
    }
    Display* d = desk.d;
    const bool managed =
        WaitFor([&] { return !Property32(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK").empty(); }, 30);
    Check(managed, wm + " manages the screen");
    if (!managed) {
        printLog();
        return Started::No;
    }
    // Some window managers set the check window before they finish starting:
    // one is ready once it manages a window of its own.
    Check(ManagesWindows(d), wm + " manages a window (WM_STATE set on it)");
    return Started::Yes;
}

// The window as task bars and window lists see it: its size, its class
// (the desktop entry's StartupWMClass), title and icon name, listed, with
// its icon, and naming its desktop entry.
void CheckIdentity(Display* d, Window w, const char* desktopEntry)
{
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    Check(a.width == 561 && a.height == 361, "the client area is 561 x 361");
    XClassHint hint {};
    const std::string wanted = StartupWMClass(desktopEntry);
    std::string name, cls;
    if (XGetClassHint(d, w, &hint)) {
        name = hint.res_name ? hint.res_name : "";
        cls = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Check(!wanted.empty() && cls == wanted,
          "WM_CLASS is \"" + name + "\", \"" + cls + "\"; its class matches StartupWMClass " + wanted);

    Check(PropertyText(d, w, "_NET_WM_NAME") == Title && PropertyText(d, w, "_NET_WM_ICON_NAME") == "Zelvik",
          "the title is the caption, the icon name the program's title \"" + PropertyText(d, w, "_NET_WM_ICON_NAME") +
              "\"");
    // A window manager may list the window and its actions a moment after
    // it manages it (KWin does).
    Check(WaitFor(
              [&] {
                  const auto clients = Property32(d, root, "_NET_CLIENT_LIST");
                  return std::find(clients.begin(), clients.end(), static_cast<long>(w)) != clients.end();
              },
              5),
          "the window is in _NET_CLIENT_LIST");
    Check(!Contains(Property32(d, w, "_NET_WM_STATE"), d, "_NET_WM_STATE_SKIP_TASKBAR"),
          "the window does not skip the task bar");
    // The icon comes once the window has first been drawn.
    Check(WaitFor([&] { return Property32(d, w, "_NET_WM_ICON").size() > 2; }, 30), "the window has _NET_WM_ICON");

    // KDE's task bar finds the launcher by the desktop entry's name.
    Check(PropertyText(d, w, "_KDE_NET_WM_DESKTOP_FILE") == "org.zelvik.Zelvik" &&
              PropertyText(d, w, "_GTK_APPLICATION_ID") == "org.zelvik.Zelvik",
          "the window names its desktop entry org.zelvik.Zelvik (_KDE_NET_WM_DESKTOP_FILE, _GTK_APPLICATION_ID)");
}

// What the window manager offers for the window, where it says (i3 lists
// no actions): close, and neither maximise nor minimise.
struct Offered {
    bool listed = false;
    std::vector<long> actions;
};
Offered CheckActions(Display* d, Window w, const std::string& wm)
{
    const Window root = DefaultRootWindow(d);
    Offered offered;
    const bool listsActions = Contains(Property32(d, root, "_NET_SUPPORTED"), d, "_NET_WM_ALLOWED_ACTIONS");
    std::vector<long> actions;
    if (listsActions)
        WaitFor([&] { return !(actions = Property32(d, w, "_NET_WM_ALLOWED_ACTIONS")).empty(); }, 5);
    std::string names;
    for (long atom : actions)
        names += " " + AtomName(d, atom);
    if (!listsActions) {
        std::printf("NOTE: %s lists no allowed actions\n", wm.c_str());
    } else {
        Check(!actions.empty() && Contains(actions, d, "_NET_WM_ACTION_CLOSE"), "close is offered:" + names);
        Check(!Contains(actions, d, "_NET_WM_ACTION_MAXIMIZE_HORZ") &&
                  !Contains(actions, d, "_NET_WM_ACTION_MAXIMIZE_VERT"),
              "maximise is not offered");
        // Openbox keeps minimise on every normal window: it reads the
        // window's functions from its hints for moving and resizing only, by
        // design; KWin reads no minimise from them either.
        if (wm == "openbox" || wm == "kwin")
            std::printf("NOTE: %s offers minimise whatever the hints say%s\n", wm.c_str(),
                        Contains(actions, d, "_NET_WM_ACTION_MINIMIZE") ? "" : " (not seen this time)");
        else
            Check(!Contains(actions, d, "_NET_WM_ACTION_MINIMIZE"), "minimise is not offered");
    }
    offered.listed = listsActions;
    offered.actions = actions;
    return offered;
}

// Start lies at 448, 16 in the window (the side panel's 28, 16); a click on
// it through the frame starts play, then P pauses it: the field goes black.
// The paused field's picture, which nothing after should change.
std::vector<unsigned long> CheckStartAndPause(Display* d, Window w)
{
    const unsigned long teal = 0x008080, yellow = 0xFFFF00, black = 0x000000;
    Check(WaitFor([&] { return Pixel(d, w, 60, 100) == yellow; }, 10), "the instructions show");
    Click(d, w, 448 + 40, 16 + 14);
    const bool started = WaitFor([&] { return Pixel(d, w, 195, 165) == teal && Pixel(d, w, 60, 100) != yellow; }, 10);
    Check(started, "a click on Start through the frame starts level 1");
    Key(d, XK_p);
    // Two points inside cells of the field (not on its lines, which are black
    // in play too).
    Check(WaitFor([&] { return Pixel(d, w, 15, 45) == black && Pixel(d, w, 45, 105) == black; }, 5),
          "the key P reaches the game and pauses it");
    // (Not the side panel: its buttons change as the pointer passes over them.)
    return Pixels(d, w, 0, 0, 420, 361);
}

// Where the frame stands once the window manager and the game have answered
// a click and a key: centred on the screen, where it first stood.
Frame CheckPlace(Display* d, Window w, const std::string& wm, const Frame& first)
{
    // Where the frame stands after all that: the window manager and the game
    // have answered a click and a key since the window mapped, so a move that
    // either made after mapping has been made.
    const Frame frame = FrameOf(d, w);
    const double dx = frame.x + frame.width / 2.0 - 640, dy = frame.y + frame.height / 2.0 - 512;
    const std::string where = std::to_string(frame.width) + " x " + std::to_string(frame.height) + " at " +
        std::to_string(frame.x) + ", " + std::to_string(frame.y) + "; centre off by " + std::to_string(dx) + ", " +
        std::to_string(dy);
    // i3 states no frame and puts its frame's corner where the window asks
    // to be: the frame, which it draws from its own font, cannot be known
    // before it exists.
    if (wm == "i3")
        std::printf("NOTE: i3's frame: %s\n", where.c_str());
    else
        Check(frame.known && std::abs(dx) <= 1 && std::abs(dy) <= 1,
              "the frame is centred on the screen (" + where + ")");
    Check(first.known && first.x == frame.x && first.y == frame.y,
          "the frame does not move after mapping (first at " + std::to_string(first.x) + ", " +
              std::to_string(first.y) + ")");
    return frame;
}

// Full screen and maximise asked for are undone, the window back in its
// place showing what it showed.
void CheckStatesUndone(Display* d, Window w, const std::string& wm, const Frame& frame, const Offered& offered,
                       const std::vector<unsigned long>& paused)
{
    const Window root = DefaultRootWindow(d);
    const bool listsActions = offered.listed;
    const std::vector<long>& actions = offered.actions;
    // Full screen, then maximise, each asked as a pager or wmctrl asks it (a
    // _NET_WM_STATE message to the root window): the window comes back at
    // once to its size and place. Where the window manager grants full
    // screen, it tells the window its full-screen place (a ConfigureNotify
    // of another size, or, for a window it cannot resize, another place),
    // and the game undoes it. Maximise is not offered for the fixed size, so
    // a window manager may refuse it; either way the window stays as it was.
    XWindowAttributes before;
    XGetWindowAttributes(d, w, &before);
    int clientX = 0, clientY = 0;
    {
        Window child;
        XTranslateCoordinates(d, w, root, 0, 0, &clientX, &clientY, &child);
    }
    // With a key, the window manager's own key binding asks it instead.
    const auto ask = [&](const std::string& what, const std::vector<const char*>& states, bool mustGrant,
                         unsigned long key = 0) {
        // A person's requests, a second or more apart: the game keeps a
        // state given back twice within a second of its undo, as from a
        // compositor that insists on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        XSelectInput(d, w, StructureNotifyMask);
        long atoms[2] = {};
        for (std::size_t i = 0; i < states.size() && i < 2; ++i)
            atoms[i] = static_cast<long>(XInternAtom(d, states[i], False));
        if (key)
            Key(d, key, true);
        else
            SendClientMessage(d, root, w, "_NET_WM_STATE", {1, atoms[0], atoms[1], 2},
                              SubstructureNotifyMask | SubstructureRedirectMask);
        if (mustGrant) {
            std::string told;
            const bool granted = WaitFor(
                [&] {
                    XEvent e;
                    while (XCheckTypedWindowEvent(d, w, ConfigureNotify, &e)) {
                        const XConfigureEvent& c = e.xconfigure;
                        if (c.width != before.width || c.height != before.height ||
                            (c.send_event && (c.x != clientX || c.y != clientY))) {
                            told = std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                                std::to_string(c.x) + ", " + std::to_string(c.y);
                            return true;
                        }
                    }
                    return false;
                },
                5);
            Check(granted, wm + " grants " + what + ": " + (told.empty() ? "no other place" : told));
        }
        XSelectInput(d, w, NoEventMask);
        const auto restored = [&] {
            XWindowAttributes now;
            const Frame f = FrameOf(d, w);
            const auto state = Property32(d, w, "_NET_WM_STATE");
            return XGetWindowAttributes(d, w, &now) && now.width == 561 && now.height == 361 && f.x == frame.x &&
                f.y == frame.y &&
                std::none_of(states.begin(), states.end(), [&](const char* name) { return Contains(state, d, name); });
        };
        const bool back = WaitFor(restored, 5);
        const Frame after = FrameOf(d, w);
        XWindowAttributes now {};
        XGetWindowAttributes(d, w, &now);
        Check(back,
              "after a " + what + " request the window is back at 561 x 361 in its place (" +
                  std::to_string(now.width) + " x " + std::to_string(now.height) + ", frame at " +
                  std::to_string(after.x) + ", " + std::to_string(after.y) + ")");
        Check(WaitFor([&] { return Pixels(d, w, 0, 0, 420, 361) == paused; }, 5),
              "after " + what + " the window shows the paused field as before");
    };
    ask("full screen", {"_NET_WM_STATE_FULLSCREEN"},
        !listsActions || Contains(actions, d, "_NET_WM_ACTION_FULLSCREEN"));
    ask("maximise", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, false);
    // The keys the desktops bind to full screen: xfwm4's Alt+F11 (its
    // default), i3's $mod+f (its default configuration's, here with Alt as
    // $mod).
    if (wm == "xfwm4")
        ask("full screen through Alt+F11", {"_NET_WM_STATE_FULLSCREEN"}, true, XK_F11);
    if (wm == "i3")
        ask("full screen through $mod+f", {"_NET_WM_STATE_FULLSCREEN"}, true, XK_f);
}

// A tiling window manager may give the window its own size and keep it:
// i3 tiles a floating window when asked (its own "floating disable").
// The layout then stands centred in the tile (its field as it was), on
// the window's own plain background (black, as the game is paused).
void CheckTiled(Display* d, Window w, const std::string& display, const std::vector<unsigned long>& paused)
{
    const unsigned long black = 0x000000, purple = 0x800080;
    Check(std::system(("DISPLAY=" + display + " i3-msg -q floating disable").c_str()) == 0, "i3-msg floating disable");
    XWindowAttributes tile {};
    int x = 0, y = 0;
    const bool centred = WaitFor(
        [&] {
            XGetWindowAttributes(d, w, &tile);
            x = (tile.width - 561) / 2;
            y = (tile.height - 361) / 2;
            return tile.width > 561 && tile.height > 361 && Pixels(d, w, x, y, 420, 361) == paused &&
                Pixel(d, w, x + 476, y + 328) == purple && Pixel(d, w, x + 475, y + 328) != purple &&
                Pixel(d, w, 0, 0) == black && Pixel(d, w, tile.width - 1, tile.height - 1) == black;
        },
        5);
    if (!centred) {
        // Where the picture differs, for whoever reads the log.
        const auto now = Pixels(d, w, x, y, 420, 361);
        for (std::size_t i = 0; i < now.size() && i < paused.size(); ++i)
            if (now[i] != paused[i]) {
                std::printf("first difference at %zu, %zu of the layout: %06lx, was %06lx\n", i % 420, i / 420, now[i],
                            paused[i]);
                break;
            }
    }
    Check(centred,
          "tiled at " + std::to_string(tile.width) + " x " + std::to_string(tile.height) +
              ", the layout stands whole at " + std::to_string(x) + ", " + std::to_string(y) +
              " on the plain background");
}

// Mutter 48 draws its frames in a client of its own, which draws minimise
// on every ordinary window; as minimise is not allowed, a click on it
// leaves the window as it is. (Mutter 43 draws no such button: the click
// lands on the title bar.) The frames client asks mutter to iconify the
// window as a pager would (WM_CHANGE_STATE); the test asks the same
// itself, then asks for "keep above" and waits for it: mutter answers in
// order, so by then it has answered the iconify requests too.
void CheckMinimiseRefused(Display* d, Window w, const Frame& frame)
{
    const Window root = DefaultRootWindow(d);
    Click(d, root, frame.x + frame.width - 55, frame.y + 22);
    SendClientMessage(d, root, w, "WM_CHANGE_STATE", {3}, SubstructureNotifyMask | SubstructureRedirectMask);
    SendClientMessage(d, root, w, "_NET_WM_STATE",
                      {1, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False)), 0, 2},
                      SubstructureNotifyMask | SubstructureRedirectMask);
    Check(WaitFor([&] { return Contains(Property32(d, w, "_NET_WM_STATE"), d, "_NET_WM_STATE_ABOVE"); }, 5),
          "mutter answers a request to keep the window above");
    const auto state = Property32(d, w, "WM_STATE"); // 1: normal, 3: iconic
    Check(!state.empty() && state[0] == 1 && !Contains(Property32(d, w, "_NET_WM_STATE"), d, "_NET_WM_STATE_HIDDEN"),
          "a click where mutter's frame draws minimise, and an iconify request, leave the window shown");
}

int InSession(const std::string& wm, const char* game, const char* desktopEntry, bool monitors, bool small)
{
    Desktop desk(wm);
    switch (StartDesktop(desk, monitors, small)) {
    case Started::Skipped: return SkipReturnCode;
    case Started::No: return Summary();
    case Started::Yes: break;
    }
    if (monitors)
        return Monitors(desk.d, desk.display, wm, game);
    if (small) {
        const int result = Small(desk.d, wm, game, desk.display);
        desk.d = nullptr; // closed there
        return result;
    }

    Display* d = desk.d;
    Child zelvik;
    StartGame(zelvik, game, desk.display);
    const Window w = WaitForWindow(d, Title, 20, zelvik.pid);
    Check(w != 0, "the game's window is mapped");
    if (!w)
        return Summary();
    const Frame first = SettledFrame(d, w, wm);
    CheckIdentity(d, w, desktopEntry);
    const Offered offered = CheckActions(d, w, wm);
    const std::vector<unsigned long> paused = CheckStartAndPause(d, w);
    const Frame frame = CheckPlace(d, w, wm, first);
    CheckStatesUndone(d, w, wm, frame, offered, paused);
    if (wm == "i3")
        CheckTiled(d, w, desk.display, paused);
    if (wm == "mutter")
        CheckMinimiseRefused(d, w, frame);
    CloseThroughWindowManager(d, w);
    const int status = zelvik.Wait(60);
    CheckExitedCleanly(status, "_NET_CLOSE_WINDOW ends the game with exit status 0");
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    const bool monitors = std::strcmp(argv[argc - 1], "--monitors") == 0;
    const bool small = std::strcmp(argv[argc - 1], "--small") == 0;
    if (monitors || small)
        --argc;
    if (argc == 5 && std::strcmp(argv[1], "--in-session") == 0)
        return InSession(argv[2], argv[3], argv[4], monitors, small);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: wm_x11 openbox|xfwm4|mutter|kwin|i3 PATH-TO-ZELVIK PATH-TO-DESKTOP-ENTRY\n"
                     "       wm_x11 none|xfwm4|mutter|kwin|i3 PATH-TO-ZELVIK PATH-TO-DESKTOP-ENTRY --monitors\n"
                     "       wm_x11 none|openbox|kwin PATH-TO-ZELVIK PATH-TO-DESKTOP-ENTRY --small\n");
        return 2;
    }
    // A session bus of its own, and settings folders of its own: whatever the
    // window manager or the game would store goes there and goes away.
    std::vector<std::string> args = {argv[1], argv[2], argv[3]};
    if (monitors)
        args.push_back("--monitors");
    if (small)
        args.push_back("--small");
    return InPrivateSession(argv[0], args);
}
