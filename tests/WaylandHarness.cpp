// SPDX-License-Identifier: MIT
// Qt before Xlib, whose macros (Status, CursorShape) clash with Qt's names.
#include <QImage>

#include "WaylandHarness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xharness;
namespace fs = std::filesystem;

namespace wayland {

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

// Waits for a compositor's socket; says so, or prints its log.
static bool SocketOpens(const Child& compositor, const Session& s, const std::string& what)
{
    const bool up = compositor.pid > 0 && WaitFor([&] { return fs::exists(s.runtime + "/" + s.socket); }, 30);
    Check(up, what + " and opens its socket");
    if (!up)
        std::printf("%s", Slurp(s.log).c_str());
    return up;
}

bool StartWeston(Child& weston, const Session& s, const std::vector<std::string>& backend,
                 const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> argv = {"weston", "--socket=" + s.socket, "--config=" + s.ini, "--idle-time=0", "--debug"};
    argv.insert(argv.end(), backend.begin(), backend.end());
    Start(weston, argv, extraEnv, s.log.c_str());
    return SocketOpens(weston, s, "weston starts");
}

// GNOME's compositor: mutter on Wayland, headless, with a virtual monitor,
// as GNOME runs it but without a shell.
bool StartMutter(Child& mutter, Session& s)
{
    s.socket = "zelvik-mutter";
    s.log = s.home + "/mutter.log";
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
    return SocketOpens(mutter, s, "mutter starts on Wayland with a virtual monitor");
}

// sway (wlroots), headless, drawing with pixman.
bool StartSway(Child& sway, Session& s, const std::string& x11Display)
{
    s.log = s.home + "/sway.log";
    const std::string config = s.home + "/sway.config";
    // On an X server, the game's window goes where a test can find it.
    std::ofstream(config) << (x11Display.empty() ? "output HEADLESS-1 resolution 1280x1024 position 0 0 scale 1\n"
                                                 : "output X11-1 resolution 1024x768 position 0 0 scale 1\n"
                                                   "for_window [app_id=\"org.zelvik.Zelvik\"] border none, "
                                                   "move absolute position 100 100\n")
                          << "xwayland disable\n";
    // A runtime folder of its own, which the user it runs as can reach.
    s.runtime = PrivateFolder("zelvik-sway-runtime");
    std::vector<std::string> argv = {"sway", "-c", config};
    if (geteuid() == 0) {
        // sway (1.7 at least) refuses to run as root: here, as in a container
        // or CI, it runs as the unprivileged user nobody, in its runtime
        // folder, which nobody owns. The game, as root, still reaches its
        // socket.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(s.runtime.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            Check(false, "the runtime folder is given to the user nobody, for sway");
            return false;
        }
        chmod(s.home.c_str(), 0755);
        chmod(config.c_str(), 0644);
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                     "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    Start(sway, argv,
          x11Display.empty()
              ? std::vector<std::string> {"XDG_RUNTIME_DIR=" + s.runtime, "WLR_BACKENDS=headless",
                                          "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=1"}
              : std::vector<std::string> {"XDG_RUNTIME_DIR=" + s.runtime, "WLR_BACKENDS=x11", "WLR_RENDERER=pixman",
                                          "WLR_X11_OUTPUTS=1", "DISPLAY=" + x11Display},
          s.log.c_str());
    // sway names its socket itself: the first wayland-N in its folder.
    s.socket.clear();
    WaitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(s.runtime))
                if (std::regex_match(entry.path().filename().string(), std::regex(R"(wayland-\d+)")))
                    s.socket = entry.path().filename();
            return !s.socket.empty();
        },
        30);
    return SocketOpens(sway, s, x11Display.empty() ? "sway starts headless" : "sway starts on Xvfb");
}

// KDE Plasma's compositor: kwin_wayland with a virtual output.
bool StartKWin(Child& kwin, Session& s, const std::string& x11Display)
{
    s.socket = "zelvik-kwin";
    s.log = s.home + "/kwin.log";
    // kwin_wayland carries file capabilities, which a container may refuse
    // to grant at exec ("Operation not permitted"). A copy has none and runs
    // anywhere; its name must still end in kwin_wayland, as KWin's built-in
    // Qt platform plug-in checks the program's name.
    const std::string copy = s.home + "/bin/kwin_wayland";
    std::error_code failed;
    fs::create_directories(s.home + "/bin");
    if (!OnPath("kwin_wayland") || !fs::copy_file(Which("kwin_wayland"), copy, failed)) {
        Check(false, "kwin_wayland is installed and copied (scripts/install-deps installs it)");
        return false;
    }
    if (x11Display.empty()) {
        Start(kwin, {copy, "--virtual", "--width", "1280", "--height", "1024", "--socket", s.socket, "--no-lockscreen"},
              {}, s.log.c_str());
        return SocketOpens(kwin, s, "kwin_wayland starts with a virtual output");
    }
    // On an X server, the game's window goes where a test can find it: a
    // window rule of the session's own, which KWin reads as it starts.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = config ? config : s.home + "/.config";
    fs::create_directories(folder);
    std::ofstream(folder + "/kwinrulesrc") << "[General]\ncount=1\nrules=1\n\n[1]\nDescription=ZELVIK at 100, 100\n"
                                              "noborder=true\nnoborderrule=2\nposition=100,100\npositionrule=2\n"
                                              "wmclass=org.zelvik.Zelvik\nwmclassmatch=1\n";
    // Drawn with QPainter: no OpenGL is needed.
    Start(kwin,
          {copy, "--x11-display", x11Display, "--width", "1024", "--height", "768", "--socket", s.socket,
           "--no-lockscreen"},
          {"KWIN_COMPOSE=Q"}, s.log.c_str());
    return SocketOpens(kwin, s, "kwin_wayland starts on Xvfb");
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

void StartGameOnWayland(Child& game, const char* path, const Session& s, const std::string& protocolLog,
                        const std::string& decoration, const std::string& x11Display)
{
    std::vector<std::string> env = {"WAYLAND_DISPLAY=" + s.socket, "WAYLAND_DEBUG=1", "LC_ALL=C.UTF-8"};
    if (!decoration.empty())
        env.push_back("QT_WAYLAND_DECORATION=" + decoration);
    if (!x11Display.empty())
        env.push_back("DISPLAY=" + x11Display);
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

bool OnOutput(const std::string& log)
{
    return Has(log, R"(wl_surface[@#]\d+\.enter\(wl_output[@#]\d+\))");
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

const std::vector<const char*> WestonPrograms = {"weston", "weston-debug", "weston-screenshooter"};

void CheckSigtermEnds(Child& game, const std::string& tag)
{
    kill(game.pid, SIGTERM);
    const int status = game.Wait(60);
    CheckExitedCleanly(status, tag + "SIGTERM ends the game with exit status 0");
}

int Main(int argc, char** argv, int minArgs, const char* usage, const std::vector<const char*>& programs,
         const std::function<int(char** args, int count)>& scenario)
{
    if (argc >= 2 && std::strcmp(argv[1], "--in-session") == 0)
        return scenario(argv + 2, argc - 2);
    if (argc - 1 < minArgs) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return 2;
    }
    for (const char* program : programs)
        if (!OnPath(program)) {
            Check(false, std::string(program) + " is installed (scripts/install-deps installs it)");
            return Summary();
        }
    return InPrivateSession(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}

} // namespace wayland
