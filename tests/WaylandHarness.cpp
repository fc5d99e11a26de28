// Qt before Xlib, whose macros (Status, CursorShape) clash with Qt's names.
#include <QImage>

#include "WaylandHarness.h"

#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/wait.h>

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

bool StartWeston(Child& weston, const Session& s, const std::vector<std::string>& backend,
                 const std::vector<std::string>& extraEnv)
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
                        const std::string& decoration)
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

const std::vector<const char*> WestonPrograms = {"weston", "weston-debug", "weston-screenshooter"};

void CheckSigtermEnds(Child& game, const std::string& tag)
{
    kill(game.pid, SIGTERM);
    const int status = game.Wait(60);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, tag + "SIGTERM ends the game with exit status 0");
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
