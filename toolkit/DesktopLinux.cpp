// X11, Wayland and POSIX: frame extents and size hints over xcb, the display
// check and the Wayland socket probe, and SIGTERM and SIGINT through a pipe.

#include "Desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace toolkit {

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A 32-bit property; empty when it is not set or the window is gone.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name)
{
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        out.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

// A window manager is running when the check window on the root names itself.
bool WindowManagerRunning(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = Intern(c, "_NET_SUPPORTING_WM_CHECK");
    const auto onRoot = Cardinals(c, root, check);
    return onRoot.size() == 1 && Cardinals(c, onRoot[0], check) == onRoot;
}

// Qt's connection to the X server; null on any other platform.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

QMargins ExpectedFrame(QWidget* window)
{
    xcb_connection_t* c = X11Connection();
    if (!c)
        return {};
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = Intern(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = Cardinals(c, root, Intern(c, "_NET_SUPPORTED"));
    if (!WindowManagerRunning(c, root) || std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};

    // The window manager answers by setting _NET_FRAME_EXTENTS on the window:
    // openbox within 0.2 ms, xfwm4 within 2.5 ms, measured. The wait, on the
    // user-interface thread before the window appears, is bounded by 100 ms,
    // a wide margin for a loaded machine; a window manager that answers later
    // is taken as one that cannot say, and the window is shown with centre
    // gravity, still centred.
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    const xcb_atom_t extents = Intern(c, "_NET_FRAME_EXTENTS");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    do {
        const auto e = Cardinals(c, w, extents); // left, right, top, bottom
        if (e.size() == 4)
            return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                            static_cast<int>(e[3]));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

void NameDesktopEntry(QWidget* window)
{
    xcb_connection_t* c = X11Connection();
    const QByteArray name = QGuiApplication::desktopFileName().toUtf8();
    if (!c || name.isEmpty())
        return;
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    for (const char* property : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"}) {
        const xcb_atom_t atom = Intern(c, property);
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        const bool set = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        if (!set)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom, utf8, 8, static_cast<uint32_t>(name.size()),
                                name.constData());
    }
}

void ShowKeepingCentre(QWidget* window)
{
    xcb_connection_t* c = X11Connection();
    if (!c) {
        window->show();
        return;
    }
    // Qt writes the size hints as it maps the window, with static gravity
    // (the frame goes around the window where it stands). The server is held
    // meanwhile, so centre gravity replaces that before the window manager
    // reads the hints for the map request.
    const auto w = static_cast<xcb_window_t>(window->winId());
    xcb_grab_server(c);
    window->show();
    // WM_SIZE_HINTS: flags first, the window gravity last of 18 fields.
    constexpr std::size_t fields = 18, winGravity = 17;
    constexpr uint32_t winGravityFlag = 1u << 9;
    auto hints = Cardinals(c, w, XCB_ATOM_WM_NORMAL_HINTS);
    if (hints.size() == fields) {
        hints[0] |= winGravityFlag;
        hints[winGravity] = XCB_GRAVITY_CENTER;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, fields,
                            hints.data());
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
}

static bool WaylandReachable(const std::string& name)
{
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + "/" + (path.empty() ? "wayland-0" : path);
    }
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// The check's connection to the X server, held until Qt has its own. An X
// server with no other client resets as its last client leaves, and the
// reset drops any connection it has taken but not yet set up: on a busy
// machine, where the server handles the check's leaving only after Qt has
// connected, Qt's connection would be dropped and Qt would abort.
static xcb_connection_t* probe = nullptr;

static bool X11Reachable(const std::string& name)
{
    if (probe)
        return true;
    xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    probe = c;
    return true;
}

void DisplayReached()
{
    if (probe)
        xcb_disconnect(probe);
    probe = nullptr;
}

// The names of the platforms Qt has, from its plugins' own metadata.
static std::vector<std::string> PlatformsQtHas()
{
    std::vector<std::string> names;
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString& file : folder.entryList(QDir::Files)) {
        const QJsonArray keys = QPluginLoader(folder.filePath(file))
                                    .metaData()
                                    .value(QLatin1String("MetaData"))
                                    .toObject()
                                    .value(QLatin1String("Keys"))
                                    .toArray();
        for (const QJsonValue& key : keys)
            names.push_back(key.toString().toLower().toStdString());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string PrepareDisplay(const std::string& chosen)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const auto waylandReached = [&] { return std::getenv("WAYLAND_SOCKET") || (wayland && WaylandReachable(wayland)); };
    const auto x11Reached = [&] { return x11 && *x11 && X11Reachable(x11); };
    const std::string tried = "no X11 or Wayland display to show the window on: " +
        std::string(wayland ? "the Wayland display \"" + std::string(wayland) + "\" cannot be reached"
                            : "WAYLAND_DISPLAY is not set") +
        (x11 && *x11 ? ", the X11 display \"" + std::string(x11) + "\" cannot be opened" : ", DISPLAY is not set");
    if (chosen.empty()) {
        if (waylandReached() || x11Reached()) {
            // A Wayland session gets a native Wayland window, with X11 as the fallback.
            if (wayland)
                qputenv("QT_QPA_PLATFORM", "wayland;xcb");
            return {};
        }
        return tried;
    }
    // Chosen by hand: Qt takes the first of the names that starts, and ends
    // the program with an abort when none does; the same is asked here first.
    std::vector<std::string> has, unknown;
    bool display = false;
    std::size_t from = 0;
    while (from <= chosen.size()) {
        const std::size_t to = std::min(chosen.find(';', from), chosen.size());
        std::string name = chosen.substr(from, to - from);
        name = name.substr(0, name.find(':'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        from = to + 1;
        if (name == "xcb" || name.rfind("wayland", 0) == 0) {
            display = true;
            if (name == "xcb" ? x11Reached() : waylandReached())
                return {};
            continue;
        }
        if (name.empty())
            continue;
        // only here are the plugins read: the display's names need none
        if (has.empty())
            has = PlatformsQtHas();
        if (std::find(has.begin(), has.end(), name) != has.end())
            return {};
        unknown.push_back(name);
    }
    if (display || unknown.empty() || has.empty())
        return tried;
    std::string line = "Qt has no platform \"" + unknown.front() + "\"";
    for (std::size_t i = 1; i < unknown.size(); ++i)
        line += i + 1 < unknown.size() ? ", \"" + unknown[i] + "\"" : " or \"" + unknown[i] + "\"";
    line += "; it has ";
    for (std::size_t i = 0; i < has.size(); ++i)
        line += (i == 0 ? "" : i + 1 < has.size() ? ", " : " and ") + has[i];
    return line;
}

void LoadShippedFaces() { }

void EndProcess(int status)
{
    // Qt's Wayland client can hang for good as the application is destroyed.
    // Before the main thread blocks, it prepares the display's next read for
    // Qt's event thread and wakes it; when the display's teardown tells that
    // thread to stop before it has woken to take the read, the thread ends
    // without cancelling it. libwayland holds every other reader until that
    // read is made, so Qt's second event thread (its frame callbacks'),
    // woken by the replies to the teardown's own requests, waits in
    // wl_display_read_events, and the main thread waits for it to end. The
    // race is in Qt's own threads, out of the program's reach. Destroying
    // the windows first is no safer: on Qt 6.4 it frees each window's frame
    // callback without the lock Qt's frame thread frees it under, and
    // libwayland aborts on the second free. The program keeps nothing that
    // needs Qt's end, and the compositor lets go of a client's windows as
    // its connection closes, so on Wayland the process ends here.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        _exit(status);
    }
}

// SIGTERM and SIGINT end the program as closing its window does: the handler
// only writes a byte, which the event loop reads and answers.
static int signalPipe[2] = {-1, -1};

static void OnSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void CatchEndRequests()
{
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A program started with the two blocked (the mask outlives exec) would
    // otherwise never hear them: blocked until now, one already sent is
    // answered now.
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGTERM);
    sigaddset(&both, SIGINT);
    sigprocmask(SIG_UNBLOCK, &both, nullptr);
    // A display server that goes away mid-write would otherwise end the
    // program silently with SIGPIPE; ignored, the write fails and Qt says
    // the connection broke and exits with a non-zero status.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended)
{
    CatchEndRequests();
    if (signalPipe[0] < 0)
        return nullptr;
    // A request caught before is a byte already in the pipe: the notifier
    // answers it as soon as the event loop runs.
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [ended = std::move(ended)] {
        char byte;
        while (read(signalPipe[0], &byte, 1) == 1) { }
        ended();
    });
    return notifier;
}

} // namespace toolkit
