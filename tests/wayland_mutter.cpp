// SPDX-License-Identifier: MIT
// GNOME's compositor: mutter on Wayland, headless with a virtual monitor, as
// GNOME runs it: the window maps, app id, title, fixed size, client area;
// Super+F, bound to full screen, is declined and leaves the window as it is;
// exit status 0 on SIGTERM; killing mutter ends the game with a message and
// a non-zero status, not a crash.
//   wayland_mutter PATH-TO-ZELVIK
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

int Mutter(const char* game)
{
    Session s = NewSession("mutter");
    Child mutter, zelvik;
    if (!StartMutter(mutter, s))
        return Summary();
    const std::string protocol = s.home + "/protocol.log";
    StartGameOnWayland(zelvik, game, s, protocol);
    const bool shown = WaitFor([&] { return OnOutput(Slurp(protocol)); }, 20);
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
        char name[] = "wayland_mutter";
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
    int status = zelvik.Wait(60);
    CheckExitedCleanly(status, "SIGTERM ends the game with exit status 0");

    // The compositor killed under a running game: one clear line and a
    // non-zero exit status, not a crash.
    const std::string errors = s.home + "/lost.log";
    StartGameOnWayland(zelvik, game, s, errors);
    WaitFor([&] { return Has(Slurp(errors), R"(wl_surface[@#]\d+\.enter\()"); }, 20);
    kill(mutter.pid, SIGKILL);
    mutter.Wait(5);
    status = zelvik.Wait(60);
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
    return Main(argc, argv, 1, "PATH-TO-ZELVIK", {"mutter"}, [](char** a, int) { return Mutter(a[0]); });
}
