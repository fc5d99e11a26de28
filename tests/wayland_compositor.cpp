// The game as a native Wayland client of a real compositor (weston, or
// GNOME's mutter), picked by the game itself from WAYLAND_DISPLAY. Each run
// has a private 0700 runtime folder, private HOME and XDG folders and a D-Bus
// session of its own.
//   headless SCALE: weston's headless backend at that output scale; what
//     weston shows (weston-debug scene-graph: the window, its title and app
//     id, the opaque client area; a picture from weston-screenshooter); what
//     the game asked for (WAYLAND_DEBUG=1, read whatever the order of the
//     requests): a fixed size, and at scale 2 a buffer of scale 2 and twice
//     the size; exit status 0 on SIGTERM.
//   kiosk: weston's kiosk shell, which makes every window full screen, on
//     weston's X11 backend: the game asks at most twice to leave it, then
//     keeps it, its layout whole in the middle of the screen (a picture);
//     exit status 0 on SIGTERM.
//   input DECORATION: weston's X11 backend on an Xvfb of its own, which has
//     a seat, the game with that Qt title bar (bradient, Qt's default, or
//     adwaita, from Qt 6.8); an XTest click on Start and the key P reach the
//     game, and maximise pressed in the title bar leaves the window as it is.
//   mutter: mutter on Wayland, headless with a virtual monitor, as GNOME
//     runs it: the window maps, app id, title, fixed size, client area;
//     Super+F, bound to full screen, is declined and leaves the window as
//     it is; exit status 0 on SIGTERM; killing mutter ends the game with a message
//     and a non-zero status, not a crash.
//   wayland_compositor headless 1|2 | input bradient|adwaita  PATH-TO-ZELVIK [PICTURE-FOLDER]
//   wayland_compositor kiosk PATH-TO-ZELVIK [PICTURE-FOLDER]
//   wayland_compositor mutter PATH-TO-ZELVIK

// Qt before Xlib, whose macros (Status, CursorShape) clash with Qt's names.
#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QImage>

#include "XHarness.h"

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
namespace fs = std::filesystem;

namespace {

const char* Title = "Hobrenne ~ Quenlar";

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a command to its end (at most seconds) and returns what it printed.
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                   double seconds)
{
    const std::string out = cwd + "/command.out";
    Child child;
    const std::string here = fs::current_path();
    fs::current_path(cwd);
    Start(child, argv, env, out.c_str());
    fs::current_path(here);
    if (child.Wait(seconds) == -1)
        child.Stop();
    return Slurp(out);
}

// Weston's socket and files, in the private HOME and runtime folder that the
// test's own session gives every program it starts.
struct Session {
    std::string runtime, home, socket, log, ini;
};

Session NewSession(const char* name)
{
    Session s;
    s.runtime = std::getenv("XDG_RUNTIME_DIR");
    s.home = std::getenv("HOME");
    s.socket = std::string("zelvik-") + name;
    s.log = s.home + "/weston.log";
    s.ini = s.home + "/weston.ini";
    // No animations: a window shows at once and stays where it is put.
    std::ofstream(s.ini) << "[core]\nidle-time=0\n[shell]\nanimation=none\nclose-animation=none\n"
                            "startup-animation=none\nfocus-animation=none\n";
    return s;
}

bool StartWeston(Child& weston, const Session& s, const std::vector<std::string>& backend,
                 const std::vector<std::string>& extraEnv = {})
{
    std::vector<std::string> argv = {"weston", "--socket=" + s.socket, "--config=" + s.ini, "--idle-time=0", "--debug"};
    argv.insert(argv.end(), backend.begin(), backend.end());
    Start(weston, argv, extraEnv, s.log.c_str());
    const bool up = weston.pid > 0 && WaitFor([&] { return fs::exists(s.runtime + "/" + s.socket); }, 20);
    Check(up, "weston starts and opens its socket");
    if (!up)
        std::printf("%s", Slurp(s.log).c_str());
    return up;
}

// Weston on its X11 backend, whose output is a window of an Xvfb of its own:
// the backend has a seat. The Xvfb's display, or null when either fails.
Display* WestonOnXvfb(Child& xvfb, Child& weston, const Session& s, int width, int height)
{
    std::string display;
    Display* d = StartXvfb(xvfb, display);
    Check(d != nullptr, "Xvfb starts and answers");
    if (!d)
        return nullptr;
    if (!StartWeston(weston, s,
                     {"--backend=x11-backend.so", "--use-pixman", "--width=" + std::to_string(width),
                      "--height=" + std::to_string(height)},
                     {"DISPLAY=" + display})) {
        XCloseDisplay(d);
        return nullptr;
    }
    return d;
}

void StartGameOnWayland(Child& game, const char* path, const Session& s, const std::string& protocolLog,
                        const std::string& decoration = "")
{
    std::vector<std::string> env = {"WAYLAND_DISPLAY=" + s.socket, "WAYLAND_DEBUG=1", "LC_ALL=C.UTF-8"};
    if (!decoration.empty())
        env.push_back("QT_WAYLAND_DECORATION=" + decoration);
    // The game itself picks Wayland: no platform is chosen for it here.
    game.pid = fork();
    if (game.pid == 0) {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("DISPLAY");
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        if (!freopen(protocolLog.c_str(), "w", stderr))
            _exit(126);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
}

std::string SceneGraph(const Session& s)
{
    return Output({"weston-debug", "scene-graph"}, {"WAYLAND_DISPLAY=" + s.socket}, s.home, 5);
}

// The game's view in the scene graph: its opaque area, or an empty match.
// The match points into graph, which must outlive it.
std::smatch GameView(const std::string& graph)
{
    static const std::regex view(
        "top-level window 'Hobrenne ~ Quenlar' of org\\.zelvik\\.Zelvik[^\\n]*\\n\\s*position: \\((-?\\d+), "
        "(-?\\d+)\\) "
        "-> \\((-?\\d+), (-?\\d+)\\)\\n\\s*\\[opaque: \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)\\]");
    std::smatch m;
    std::regex_search(graph, m, view);
    return m;
}

// A picture of what weston shows, kept as NAME.png in HOME (its path, or
// empty), and copied into the picture folder when one is given, for a person
// to look at.
std::string Picture(const Session& s, const std::string& pictures, const std::string& name, const std::string& tag)
{
    const std::string shots = s.home + "/shots";
    fs::create_directories(shots);
    for (const auto& entry : fs::directory_iterator(shots))
        fs::remove(entry.path());
    Output({"weston-screenshooter"}, {"WAYLAND_DISPLAY=" + s.socket}, shots, 10);
    fs::path shot;
    for (const auto& entry : fs::directory_iterator(shots))
        if (entry.path().extension() == ".png")
            shot = entry.path();
    Check(!shot.empty() && fs::file_size(shot) > 1000, tag + "weston-screenshooter takes a picture of the screen");
    if (shot.empty())
        return "";
    const std::string kept = s.home + "/" + name + ".png";
    fs::rename(shot, kept);
    if (!pictures.empty())
        fs::copy_file(kept, pictures + "/" + name + ".png", fs::copy_options::overwrite_existing);
    return kept;
}

bool Has(const std::string& log, const std::string& pattern)
{
    return std::regex_search(log, std::regex(pattern));
}

long Count(const std::string& log, const std::string& pattern)
{
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator());
}

// The two numbers that follow the last match of a pattern in the protocol
// log ("561, 361"), whatever form the Wayland library prints it in.
std::string Last(const std::string& log, const std::string& before)
{
    std::smatch m;
    std::string found;
    const std::regex pattern(before + R"((\d+, \d+)[,)])");
    for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, pattern); it = m.suffix().first)
        found = m[1];
    return found;
}

// A fixed size: the same minimum and maximum. The protocol means the window
// geometry (with Qt's title bar); Qt 6.4 sends the client area instead.
void CheckFixedSize(const std::string& log, const std::string& tag)
{
    const std::string minimum = Last(log, R"(set_min_size\()"), maximum = Last(log, R"(set_max_size\()");
    const std::string geometry = Last(log, R"(set_window_geometry\(\d+, \d+, )");
    Check(!minimum.empty() && minimum == maximum, tag + "minimum and maximum size are the same: " + minimum);
    Check(minimum == geometry || minimum == "561, 361",
          tag + "the fixed size is the window geometry (" + geometry + ") or the client area (561, 361)");
    if (minimum != geometry)
        std::printf("NOTE: %sthe fixed size sent is the client area, not the window geometry %s\n", tag.c_str(),
                    geometry.c_str());
}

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
    StartGameOnWayland(zelvik, game, s, protocol);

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

    kill(zelvik.pid, SIGTERM);
    const int status = zelvik.Wait(10);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, tag + "SIGTERM ends the game with exit status 0");
    weston.Stop();
    return Summary();
}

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

    kill(zelvik.pid, SIGTERM);
    const int status = zelvik.Wait(10);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, tag + "SIGTERM ends the game with exit status 0");
    weston.Stop();
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

// Moves weston's pointer to (x, y) of its output. Weston's X11 backend takes
// the X pointer's moves as relative, so it goes to the corner first.
void PointerTo(Display* d, int x, int y)
{
    for (int i = 0; i < 30; ++i) {
        XTestFakeRelativeMotionEvent(d, -100, -100, CurrentTime);
        XFlush(d);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int moved = 0; moved < std::max(x, y);) {
        const int step = std::min(50, std::max(x, y) - moved);
        XTestFakeRelativeMotionEvent(d, moved < x ? std::min(step, x - moved) : 0,
                                     moved < y ? std::min(step, y - moved) : 0, CurrentTime);
        XFlush(d);
        moved += step;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Whether the game's last pointer event (an enter or a motion) has the
// pointer at x, y of its surface: then a click there reaches what lies there.
bool PointerAt(const std::string& trace, int x, int y)
{
    static const std::regex event(
        R"(wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, |motion\(\d+, )(-?[\d.]+), (-?[\d.]+)\))");
    double px = -1e9, py = -1e9;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), event); it != std::sregex_iterator(); ++it) {
        px = std::stod((*it)[1]);
        py = std::stod((*it)[2]);
    }
    return std::abs(px - x) < 1 && std::abs(py - y) < 1;
}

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
    // there (its surface starts at the view's position), before a click.
    const auto pointTo = [&](int x, int y) {
        PointerTo(d, x, y);
        const int surfaceX = x - std::stoi(view[1]), surfaceY = y - std::stoi(view[2]);
        const bool told = WaitFor([&] { return PointerAt(Slurp(protocol), surfaceX, surfaceY); }, 5);
        if (!told)
            std::printf("NOTE: the game was not told of the pointer at %d, %d of its surface\n", surfaceX, surfaceY);
        return told;
    };

    XSetInputFocus(d, output, RevertToParent, CurrentTime);
    const unsigned long teal = 0x008080, yellow = 0xFFFF00, black = 0x000000;
    Check(WaitFor([&] { return Pixel(d, output, left + 60, top + 100) == yellow; }, 10), "the instructions show");
    // Start: the side panel's 28, 16 in the window, 85 x 29.
    pointTo(left + 420 + 28 + 40, top + 16 + 14);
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
    bool onTitleBar = false;
    if (decoration == "adwaita") {
        onTitleBar = pointTo(frameLeft + 60, frameTop + 20);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        onTitleBar = pointTo(frameRight - 49 + 9, frameTop + 6 + 9);
    }
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    // On two busy cores weston 16 has at times stopped passing the X pointer
    // on to the game for many seconds after the click and the key above: the
    // title bar then never sees the click, which says nothing of the game.
    // The checks that need the click are made when the game was told of the
    // pointer.
    if (onTitleBar) {
        Check(WaitFor([&] { return Has(Slurp(protocol), R"(set_maximized\(\))"); }, 2),
              tag + "the title bar asks for maximise");
        // The game undoes it (unset_maximized); then the window stands where
        // it stood, at its own size, in the compositor's scene graph.
        const auto undone = [&] {
            const std::string text = Slurp(protocol);
            std::size_t asked = text.find(".set_maximized()");
            return asked != std::string::npos && text.find(".unset_maximized()", asked) != std::string::npos;
        };
        Check(WaitFor(undone, 5), tag + "the game undoes the maximise");
    } else {
        std::printf("NOTE: %sweston passed no pointer move on to the game: maximise was not asked\n", tag.c_str());
    }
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
    const std::string afterShot = Picture(s, pictures, "weston-" + decoration + "-after-maximise", tag);
    // The title bar looks as it did: no "restore" button, no square corners.
    const QImage was(QString::fromStdString(before)), is(QString::fromStdString(afterShot));
    const QRect bar(frameLeft, frameTop, frameRight - frameLeft, top - frameTop);
    Check(!was.isNull() && was.copy(bar) == is.copy(bar), tag + "the title bar looks as it did before maximise");

    kill(zelvik.pid, SIGTERM);
    const int status = zelvik.Wait(10);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "SIGTERM ends the game with exit status 0");
    weston.Stop();
    XCloseDisplay(d);
    xvfb.Stop();
    return Summary();
}

// GNOME's compositor: mutter on Wayland, headless, with a virtual monitor,
// as GNOME runs it but without a shell. It reports nothing of its windows
// outside its shell, so what it told the game is read from the protocol log:
// the window entered its monitor, and the sizes it configured.
bool StartMutter(Child& mutter, const Session& s)
{
    // GNOME's own key for full screen (unbound by default, and bound here
    // in the session's own settings, which mutter reads from a key file),
    // and mutter's log of the key bindings it runs and the window
    // operations it allows.
    const std::string settings = s.home + "/.config/glib-2.0/settings";
    fs::create_directories(settings);
    std::ofstream(settings + "/keyfile") << "[org/gnome/desktop/wm/keybindings]\ntoggle-fullscreen=['<Super>f']\n";
    Start(
        mutter,
        {"mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x1024",
         "--wayland-display=" + s.socket},
        {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + s.home + "/.config", "MUTTER_DEBUG=keybindings,window-ops"},
        s.log.c_str());
    const bool up = mutter.pid > 0 && WaitFor([&] { return fs::exists(s.runtime + "/" + s.socket); }, 30);
    Check(up, "mutter starts on Wayland with a virtual monitor and opens its socket");
    if (!up)
        std::printf("%s", Slurp(s.log).c_str());
    return up;
}

int Mutter(const char* game)
{
    Session s;
    s.runtime = std::getenv("XDG_RUNTIME_DIR");
    s.home = std::getenv("HOME");
    s.socket = "zelvik-mutter";
    s.log = s.home + "/mutter.log";
    Child mutter, zelvik;
    if (!StartMutter(mutter, s))
        return Summary();
    const std::string protocol = s.home + "/protocol.log";
    StartGameOnWayland(zelvik, game, s, protocol);
    const bool shown =
        WaitFor([&] { return Has(Slurp(protocol), R"(wl_surface[@#]\d+\.enter\(wl_output[@#]\d+\))"); }, 20);
    Check(shown, "the game's window maps: mutter puts it on its monitor");
    // What the game tells the compositor about its window is all sent once
    // it gives its client area.
    WaitFor([&] { return Has(Slurp(protocol), R"(wl_region[@#]\d+\.add\(\d+, \d+, 561, 361\))"); }, 5);
    const std::string log = Slurp(protocol);
    if (!shown)
        std::printf("%s\n%s", Slurp(s.log).c_str(), log.substr(0, 4000).c_str());
    // GNOME Shell matches the window to its launcher by the app id, the
    // desktop entry's name.
    Check(Has(log, R"(set_app_id\("org\.zelvik\.Zelvik"\))"), "app id org.zelvik.Zelvik");
    Check(Has(log, std::string(R"(set_title\(")") + Title + R"("\))"), std::string("title \"") + Title + "\"");
    CheckFixedSize(log, "");
    std::printf("NOTE: mutter's last configure: %s\n", Last(log, R"(xdg_toplevel[@#]\d+\.configure\()").c_str());
    // The client area: the opaque region the game gives, inside Qt's title bar.
    Check(Has(log, R"(wl_region[@#]\d+\.add\(\d+, \d+, 561, 361\))"), "the client area is 561 x 361");
    Check(!Has(log, R"(error\()"), "mutter reports no protocol error");

    // Super+F, typed through mutter's remote desktop (a session of this
    // process's own connection to the bus): mutter runs its full-screen key
    // binding for the focused window and declines it, as the window's size
    // is fixed, so the window stays as it is.
    {
        int argc = 1;
        char name[] = "wayland_compositor";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
        QDBusInterface desktop(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service);
        const QDBusReply<QDBusObjectPath> path = desktop.call(QStringLiteral("CreateSession"));
        Check(path.isValid(), "mutter opens a remote desktop session: " + path.error().message().toStdString());
        QDBusInterface session(service, path.value().path(), service + QStringLiteral(".Session"));
        session.call(QStringLiteral("Start"));
        for (const auto& [keysym, down] : {std::pair {0xffebu, true}, {0x66u, true}, {0x66u, false}, {0xffebu, false}})
            session.call(QStringLiteral("NotifyKeyboardKeysym"), keysym, down);
        // Mutter logs the key binding it runs; then, for Shift pressed after
        // it, that no binding takes it. A window it made full screen would
        // be logged in between.
        const std::string ran = "Running handler for toggle-fullscreen";
        Check(WaitFor([&] { return Has(Slurp(s.log), ran); }, 5), "mutter runs its full-screen key binding on Super+F");
        session.call(QStringLiteral("NotifyKeyboardKeysym"), 0xffe1u, true);
        session.call(QStringLiteral("NotifyKeyboardKeysym"), 0xffe1u, false);
        Check(WaitFor(
                  [&] {
                      const std::string log = Slurp(s.log);
                      const auto at = log.find(ran);
                      return at != std::string::npos && log.find("No handler found", at) != std::string::npos;
                  },
                  5),
              "mutter has handled a key pressed after Super+F");
        session.call(QStringLiteral("Stop"));
    }
    const std::string mutterLog = Slurp(s.log), after = Slurp(protocol);
    Check(!Has(mutterLog, "Fullscreening") && !Has(after, R"(unset_fullscreen\()"),
          "mutter declines full screen for the window (\"fullscreenable = 0\" in its log: " +
              std::string(Has(mutterLog, "fullscreenable = 0") ? "yes" : "no") +
              "), and the game has nothing to undo; mutter's last configure: " +
              Last(after, R"(xdg_toplevel[@#]\d+\.configure\()"));
    kill(zelvik.pid, SIGTERM);
    int status = zelvik.Wait(10);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "SIGTERM ends the game with exit status 0");

    // The compositor killed under a running game: one clear line and a
    // non-zero exit status, not a crash.
    const std::string errors = s.home + "/lost.log";
    StartGameOnWayland(zelvik, game, s, errors);
    WaitFor([&] { return Has(Slurp(errors), R"(wl_surface[@#]\d+\.enter\()"); }, 20);
    kill(mutter.pid, SIGKILL);
    mutter.Wait(5);
    status = zelvik.Wait(10);
    std::string said;
    {
        // The protocol trace aside, what the game itself said.
        std::istringstream in(Slurp(errors));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '[' && line.find("->") == std::string::npos)
                said += line + "\n";
    }
    std::printf("the game said: %s", said.c_str());
    Check(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0 && !said.empty(),
          "killing mutter ends the game with a message and a non-zero exit status, not a crash" +
              std::string(status != -1 && WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                              : ""));
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    // Each run in a D-Bus session of its own, with private folders.
    if (argc >= 2 && std::strcmp(argv[1], "--in-session") == 0) {
        const std::string mode = argv[2];
        if (mode == "headless")
            return Headless(argv[4], std::atoi(argv[3]), argc > 5 ? argv[5] : "");
        if (mode == "mutter")
            return Mutter(argv[3]);
        if (mode == "kiosk")
            return Kiosk(argv[3], argc > 4 ? argv[4] : "");
        return Input(argv[4], argv[3], argc > 5 ? argv[5] : "");
    }
    const bool mutter = argc == 3 && std::strcmp(argv[1], "mutter") == 0;
    const bool kiosk = argc >= 3 && std::strcmp(argv[1], "kiosk") == 0;
    if (!mutter && !kiosk &&
        (argc < 4 || (std::strcmp(argv[1], "headless") != 0 && std::strcmp(argv[1], "input") != 0))) {
        std::fprintf(
            stderr,
            "usage: wayland_compositor headless 1|2 | input bradient|adwaita  PATH-TO-ZELVIK [PICTURE-FOLDER]\n"
            "       wayland_compositor kiosk PATH-TO-ZELVIK [PICTURE-FOLDER]\n"
            "       wayland_compositor mutter PATH-TO-ZELVIK\n");
        return 2;
    }
    for (const char* program : mutter ? std::vector<const char*> {"mutter"}
                                      : std::vector<const char*> {"weston", "weston-debug", "weston-screenshooter"})
        if (!OnPath(program)) {
            Check(false, std::string(program) + " is installed (scripts/install-deps installs it)");
            return Summary();
        }
    return InPrivateSession(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
