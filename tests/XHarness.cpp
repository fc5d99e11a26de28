// SPDX-License-Identifier: MIT
#include "XHarness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace xharness {

// Runs programs and X servers as child processes for the tests, plays a user's keys and clicks,
// reads windows back and keeps the tally of checks. A test starts a server, then the game on its
// display, waits for the window by title, acts on it and reports through Check; Summary turns the
// tally into the exit status. Child owns one process until Wait or Stop has reaped it. The tally,
// the watched logs and the private folders are shared by the whole process, and the folders are
// removed at its exit.
static int passes = 0, failures = 0;
static std::vector<std::string> watchedLogs;

// Keeps a path once, so that a log written by several starts is printed once, in the order first
// seen.
void WatchLog(const std::string& path)
{
    if (std::find(watchedLogs.begin(), watchedLogs.end(), path) == watchedLogs.end())
        watchedLogs.push_back(path);
}

// The last lines of each log the test's programs write, so that one failed
// run shows what they said at that moment.
static void PrintLogTails()
{
    constexpr std::size_t lines = 20;
    for (const std::string& path : watchedLogs) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f)
            continue;
        std::vector<std::string> tail;
        char buffer[4096];
        // A line longer than 4095 characters arrives in pieces, and each piece counts as an entry
        // of the tail.
        while (std::fgets(buffer, sizeof buffer, f)) {
            tail.emplace_back(buffer);
            if (tail.size() > lines)
                tail.erase(tail.begin());
        }
        std::fclose(f);
        std::printf("  | the last %zu lines of %s:\n", tail.size(), path.c_str());
        for (const std::string& line : tail)
            std::printf("  | %s%s", line.c_str(), line.empty() || line.back() != '\n' ? "\n" : "");
    }
}

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    // The first failure shows the logs: later ones mostly follow from it.
    if (!ok && failures == 0)
        PrintLogTails();
    // Flushed so that the result is out before a later step hangs or crashes, and so that a forked
    // child does not inherit pending text, which freopen in Start would write a second time.
    std::fflush(stdout);
    (ok ? passes : failures) += 1;
}

int Summary()
{
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}

// Adds what was seen to the message of a failed check only; the count and the log tails come from
// the other Check.
void Check(bool ok, const std::string& what, const std::string& seen)
{
    Check(ok, ok ? what : what + " (seen: " + seen + ")");
}

std::string StatusText(int status)
{
    // Child::Wait gives -1 for a process that has not ended, which is no wait status, so it is
    // sorted out before the macros. Otherwise exit(3) reads "exit status 3" and a death by SIGKILL
    // "killed by signal 9".
    if (status == -1)
        return "still running";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

void CheckExitedCleanly(int status, const std::string& what)
{
    Check(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0, what, StatusText(status));
}

std::string Hex(unsigned long rgb)
{
    char text[16];
    // Only the low 24 bits are shown: 0xff gives "#0000ff", and the value Pixel returns for a
    // failed read, 0x01000000, gives "#000000".
    std::snprintf(text, sizeof text, "#%06lx", rgb & 0xffffff);
    return text;
}

// Looks every 5 ms until the condition holds and never calls it again after that, so a condition
// may have an effect that must happen once, as the waitpid in Child::Wait does. The steady clock
// keeps the limit right when the system time is changed.
bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline: a condition met during the final sleep still counts, and a
    // limit of 0 seconds still looks once.
    return condition();
}

int Child::Wait(double seconds)
{
    int status = -1;
    // To waitpid, 0 and -1 mean a whole group or any child, so a process that was not started or
    // is already reaped must stop here.
    if (pid <= 0)
        return -1;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended)
        return -1;
    // Once reaped, the number may be given to another process; forgetting it keeps a later Stop
    // from signalling a stranger.
    pid = -1;
    return status;
}

// Asks with SIGTERM, allows 3 seconds, then kills. The last waitpid may block, since SIGKILL
// cannot be caught or ignored, and it leaves no zombie behind. Returns the wait status, or -1 when
// there was nothing to stop.
int Child::Stop()
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = Wait(3);
    if (status == -1 && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
    }
    return status;
}

std::string Which(const std::string& program)
{
    // A name with a slash is a path already and is not looked up in PATH, just as execvp treats
    // it.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        // Cuts one folder off the front per round: "/a::/b" gives "/a", an empty entry, which is
        // skipped, and "/b". The last entry has no colon after it and empties the rest, which ends
        // the loop.
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return folder + "/" + program;
    }
    return "";
}

bool OnPath(const std::string& program)
{
    return !Which(program).empty();
}

void Start(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env, const char* log)
{
    // Looked up before the fork, so that a missing program is a failed check with its name and not
    // just a child that exits with 127. The child's pid is then left as it was.
    if (!OnPath(argv[0])) {
        Check(false, argv[0] + " is installed (scripts/install-deps installs it)");
        return;
    }
    if (log)
        WatchLog(log);
    child.pid = fork();
    if (child.pid == 0) {
        // The kernel sends the child SIGTERM when its parent dies, so a test that crashes does not
        // leave servers running. It must be set here, after the fork, as a child does not inherit
        // it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Set in the child, so the test's own environment stays as it is. putenv keeps the pointer
        // it gets, hence the copies.
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        if (log && !freopen(log, "w", stdout))
            _exit(126);
        // Both streams share one open file and its position, so errors and normal output follow
        // each other instead of overwriting.
        if (log)
            dup2(fileno(stdout), 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers: a plain exit would run
        // the inherited RemovePrivateFolders and delete folders the test still uses.
        _exit(127);
    }
}

// Filled while tests run. The exit handler is registered later than this vector's destructor and
// so runs before it, with the names still there.
static std::vector<std::string> privateFolders;

static void RemovePrivateFolders()
{
    std::error_code ignored;
    // With an error code instead of exceptions, a folder that cannot be removed does not keep the
    // others from being tried.
    for (const std::string& f : privateFolders)
        std::filesystem::remove_all(f, ignored);
}

std::string PrivateFolder(const char* stem)
{
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern is the folder's path from here on.
    // On failure the caller gets a path where creating files is expected to fail, not an
    // exception.
    if (!mkdtemp(pattern.data()))
        return "/nonexistent";
    chmod(pattern.c_str(), 0700);
    if (privateFolders.empty())
        std::atexit(RemovePrivateFolders);
    privateFolders.push_back(pattern);
    return pattern;
}

// Returns the items of a 32-bit property, or nothing when it is missing or has another format. At
// most 4096 items are read.
std::vector<long> Property32(Display* d, Window w, const char* name)
{
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // Xlib hands over format 32 as an array of C longs, even where a long has 64 bits, so the data
    // is read as long and items counts longs.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data)
        XFree(data);
    return out;
}

// The 8-bit counterpart of Property32, up to 4096 * 4 = 16384 bytes. The length comes from items,
// so zero bytes inside, as between the two strings of WM_CLASS, are kept.
std::string PropertyText(Display* d, Window w, const char* name)
{
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), items);
    if (data)
        XFree(data);
    return out;
}

std::string AtomName(Display* d, long atom)
{
    char* name = XGetAtomName(d, static_cast<Atom>(atom));
    std::string out = name ? name : "";
    if (name)
        XFree(name);
    return out;
}

// A window that went away between a look and a request is no failure here.
static int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Xlib ignores the value. What counts is that the handler returns at all, as the default one
    // ends the process.
    return 0;
}

namespace {

// Starts an X server that picks its own display and writes its number to the
// descriptor after -displayfd; opens that display. Null on failure.
Display* StartServer(Child& server, std::string& name, std::vector<std::string> argv, const char* log = nullptr)
{
    // Holds for the whole process, for later requests on the display too.
    XSetErrorHandler(IgnoreXErrors);
    int fds[2];
    if (pipe(fds) != 0)
        return nullptr;
    server.pid = fork();
    if (server.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        if (log) {
            const int out = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
        }
        // The options go right behind the program's name. The server can write to this descriptor
        // number because a plain pipe stays open across exec.
        argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Without this the parent would hold the write end itself, and a server that dies early would
    // not show as end of file but only as a timeout.
    close(fds[1]);
    std::string number;
    pollfd p {fds[0], POLLIN, 0};
    char c = 0;
    // Reads "99" and a newline as "99", which becomes display ":99". The 15 seconds apply to each
    // byte; a timeout or end of file ends the loop as well.
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // The server may still be running here: its pid stays in the Child for the caller to stop.
    if (number.empty())
        return nullptr;
    name = ":" + number;
    return XOpenDisplay(name.c_str());
}

} // namespace

Display* StartXvfb(Child& xvfb, std::string& name, const char* screen)
{
    // With -noreset the server does not reset itself when its last client disconnects, so one test
    // can open and close several connections.
    return StartServer(xvfb, name,
                       {"Xvfb", "-screen", "0", screen ? screen : "1280x1024x24", "-nolisten", "tcp", "-noreset"});
}

Display* StartTwoMonitors(Child& xorg, std::string& name)
{
    if (!OnPath("Xorg") || !OnPath("xrandr")) {
        Check(false, "Xorg and xrandr are installed (scripts/install-deps installs them)");
        return nullptr;
    }
    // Xorg takes a configuration file named on its command line only from
    // root; the suite runs as root in CI (a user may run it with sudo).
    if (geteuid() != 0) {
        Check(false, "the two-monitor tests run as root: Xorg takes a configuration of the test's own only from root");
        return nullptr;
    }
    const std::string folder = PrivateFolder("zelvik-xorg");
    std::FILE* conf = std::fopen((folder + "/xorg.conf").c_str(), "w");
    if (!conf)
        return nullptr;
    // Two monitors side by side from the start, each an output with a CRTC
    // of its own, as real monitors are; the left one primary.
    std::fputs("Section \"Device\"\n Identifier \"dummy\"\n Driver \"dummy\"\n VideoRam 256000\n"
               " Option \"Monitor-DUMMY0\" \"left\"\n Option \"Monitor-DUMMY1\" \"right\"\nEndSection\n",
               conf);
    for (const char* monitor : {"left", "right"})
        std::fprintf(conf,
                     "Section \"Monitor\"\n Identifier \"%s\"\n HorizSync 5.0 - 1000.0\n VertRefresh 5.0 - 200.0\n"
                     " Modeline \"1280x1024\" 109.00 1280 1368 1496 1712 1024 1027 1034 1063 -hsync +vsync\n"
                     " Option \"PreferredMode\" \"1280x1024\"\n Option \"Enable\" \"true\"\n%s\nEndSection\n",
                     monitor,
                     std::strcmp(monitor, "left") == 0 ? " Option \"Primary\" \"true\"\n Option \"Position\" \"0 0\""
                                                       : " Option \"Position\" \"1280 0\"");
    // The virtual screen must hold both monitors side by side: 1280 + 1280 = 2560 wide, 1024 high.
    std::fputs("Section \"Screen\"\n Identifier \"screen\"\n Device \"dummy\"\n Monitor \"left\"\n DefaultDepth 24\n"
               " SubSection \"Display\"\n  Depth 24\n  Virtual 2560 1024\n EndSubSection\nEndSection\n",
               conf);
    // Closed before the server starts, so that the buffered text is in the file when Xorg reads
    // it.
    std::fclose(conf);
    const std::string log = folder + "/xorg.log";
    Display* d = StartServer(xorg, name,
                             {"Xorg", "-config", folder + "/xorg.conf", "-noreset", "-nolisten", "tcp", "-logfile", log,
                              "-novtswitch", "-sharevts"},
                             (folder + "/xorg.out").c_str());
    Check(d != nullptr, "Xorg starts with the dummy video driver and answers");
    return d;
}

void StartGame(Child& game, const char* path, const std::string& display, const char* errors)
{
    // Made before the fork: a folder made in the child would be missing from the parent's list and
    // stay behind after the run.
    const std::string folder = PrivateFolder("zelvik-runtime");
    const char* runtime = folder.c_str();
    if (errors)
        WatchLog(errors);
    game.pid = fork();
    if (game.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("DISPLAY", display.c_str(), 1);
        // Forces Qt onto the X server under test, even when the suite is run from a Wayland
        // desktop.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        unsetenv("WAYLAND_DISPLAY");
        if (errors && !freopen(errors, "w", stderr))
            _exit(126);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
}

// Searches depth first from w and returns the first window with this exact title, or 0. With a
// positive pid the window must also name that process in _NET_WM_PID. A window that fails either
// test still has its children searched, as a window manager may have put the game's window inside
// a frame.
static Window FindWindow(Display* d, Window w, const char* title, pid_t pid)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match && pid > 0) {
            const auto owner = Property32(d, w, "_NET_WM_PID");
            match = owner.size() == 1 && owner[0] == pid;
        }
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindWindow(d, children[i], title, pid);
        if (children)
            XFree(children);
    }
    return found;
}

// Polls the ball's cell until three different rows are seen, the ball strays, or 60 seconds pass.
// For column 5, the cells (5,2), (5,2), (5,3), (5,4) give the rows 2, 3, 4.
std::vector<int> FollowDown(const std::function<std::pair<int, int>()>& cell, int column)
{
    std::vector<int> rows;
    bool straight = true;
    WaitFor(
        [&] {
            const auto [seenColumn, row] = cell();
            // A negative column means that no ball is seen at this moment; the poll goes on
            // without judging it.
            if (seenColumn < 0)
                return false;
            // The same row again is fine, since polling is faster than the ball. Another column or
            // a higher row ends the wait at once as a failure.
            straight = straight && seenColumn == column && (rows.empty() || row >= rows.back());
            if (rows.empty() || row > rows.back())
                rows.push_back(row);
            return rows.size() >= 3 || !straight;
        },
        60);
    Check(straight && rows.size() >= 3,
          "the ball steps down its column, seen in " + std::to_string(rows.size()) +
              " cells, each lower than the last");
    return rows;
}

Window WaitForWindow(Display* d, const char* title, double seconds, pid_t pid)
{
    Window w = 0;
    WaitFor(
        [&] {
            // Searched anew on each poll, so a window destroyed and created again in between is
            // still found.
            w = FindWindow(d, DefaultRootWindow(d), title, pid);
            XWindowAttributes a;
            return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        },
        seconds);
    // After a timeout this may be a window that was found but is not viewable; only 0 says that
    // none was found at the last look.
    return w;
}

std::vector<unsigned long> Pixels(Display* d, Window w, int x, int y, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image =
        XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // No image, for example when the area reaches off the screen, gives an empty vector, which
    // callers must expect.
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Row by row from the top: in an area 10 wide, column 2 of row 1 is element 12. The mask drops
    // bits above the 24 of the colour.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

unsigned long Pixel(Display* d, Window w, int x, int y)
{
    const auto p = Pixels(d, w, x, y, 1, 1);
    // The value for a failed read lies just above the 24-bit range, so it equals no real colour.
    return p.empty() ? 0x01000000 : p.front();
}

void Key(Display* d, unsigned long keysym, bool alt)
{
    const KeyCode code = XKeysymToKeycode(d, keysym);
    const KeyCode altCode = XKeysymToKeycode(d, XK_Alt_L);
    // Alt goes down before the key and up after it, so the key's press and release both happen
    // while it is held.
    if (alt)
        XTestFakeKeyEvent(d, altCode, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (alt)
        XTestFakeKeyEvent(d, altCode, False, CurrentTime);
    XFlush(d);
}

void Click(Display* d, Window w, int x, int y)
{
    int rx = 0, ry = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the point of w is translated first.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    // The press goes where the server has the pointer. Xvfb moves it at once;
    // Xwayland passes XTest input through the compositor, which moves it a
    // moment later (and may drop what comes before it is ready to).
    WaitFor(
        [&] {
            Window rootReturn, childReturn;
            int px = -1, py = -1, wx, wy;
            unsigned mask;
            XQueryPointer(d, DefaultRootWindow(d), &rootReturn, &childReturn, &px, &py, &wx, &wy, &mask);
            if (px == rx && py == ry)
                return true;
            XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
            return false;
        },
        5);
    // A player clicks what the screen shows: the press is made once the point
    // is on w (or on a window inside it), with no other window over it (for
    // some 10 ms after a window maps under mutter 48, an input-only one is),
    // and once the screen shows there what w shows. A compositing window
    // manager shows a new window a moment after it maps, when it has drawn
    // it; mutter 48 drops a click on a window it does not show yet.
    const auto onWindow = [&] {
        // Walks down from the root, each time into the child under the point. Passing through a
        // frame to w succeeds; a window lying over w leads the walk elsewhere, until no child is
        // left.
        for (Window at = DefaultRootWindow(d), under = 0;; at = under) {
            if (at == w)
                return true;
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(d, DefaultRootWindow(d), at, rx, ry, &cx, &cy, &under) || !under)
                return false;
        }
    };
    // (A rootless Xwayland holds no picture of the screen, and refuses to
    // give one: there the compositor's is not to be read, and only the
    // window under the point is waited for.)
    const auto shown = [&] {
        if (w == DefaultRootWindow(d))
            return true;
        // Errors arrive later than the requests that cause them. This sync delivers earlier ones
        // to the handler in place, and the one after the read catches its errors before the old
        // handler returns.
        XSync(d, False);
        const auto handler = XSetErrorHandler(IgnoreXErrors);
        const auto screen = Pixels(d, DefaultRootWindow(d), rx - 1, ry - 1, 3, 3);
        XSync(d, False);
        XSetErrorHandler(handler);
        // Compares 3 by 3 pixels around the point. An empty picture means the screen cannot be
        // read, and then only the window under the point decides.
        return screen.empty() || screen == Pixels(d, w, x - 1, y - 1, 3, 3);
    };
    // After 10 seconds the click is made all the same, and the note helps to explain a check that
    // fails afterwards.
    if (!WaitFor([&] { return onWindow() && shown(); }, 10))
        std::printf("NOTE: the screen does not show the window clicked at %d, %d of it\n", x, y);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

void SendClientMessage(Display* d, Window target, Window window, const char* type, std::initializer_list<long> data,
                       long mask)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    int i = 0;
    // A format 32 message has room for five longs, so data may hold no more than five; the rest
    // stay 0.
    for (long item : data)
        e.xclient.data.l[i++] = item;
    XSendEvent(d, target, False, mask, &e);
    XFlush(d);
}

void RequestClose(Display* d, Window w)
{
    // Asks the game to close as a window manager's close button does, so it can end by itself.
    // With no event mask the message goes to the client that created the window.
    SendClientMessage(d, w, w, "WM_PROTOCOLS",
                      {static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False)), CurrentTime}, NoEventMask);
}

int InPrivateSession(const char* self, const std::vector<std::string>& args)
{
    if (!OnPath("dbus-run-session")) {
        Check(false, "dbus-run-session is installed (scripts/install-deps installs it)");
        return Summary();
    }
    const std::string home = PrivateFolder("zelvik-session-home");
    // Runs this same program again on a D-Bus session of its own. The flag must come first, where
    // the program's main looks for it to run the scenario instead of starting another session.
    std::vector<std::string> argv = {"dbus-run-session", "--", self, "--in-session"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child session;
    // No log is given, so the inner run's results appear in this program's output. It counts its
    // own checks, and only its exit status comes back.
    Start(session, argv,
          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
           "XDG_CACHE_HOME=" + home + "/cache", "XDG_STATE_HOME=" + home + "/state",
           "XDG_RUNTIME_DIR=" + PrivateFolder("zelvik-session-runtime"), "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"});
    const int status = session.Wait(240);
    if (status == -1)
        session.Stop();
    // A run stopped after 240 seconds leaves status at -1, which is not a normal exit, and so
    // returns 1, as does a death by signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::vector<Window> OtherWindows(Display* d, Window w)
{
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            // Only viewable windows more than 50 wide and more than 30 high count, so 51 by 31 is
            // listed and 50 by 31 is not. Just the root's direct children are looked at.
            if (children[i] != w && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                a.width > 50 && a.height > 30)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace xharness
