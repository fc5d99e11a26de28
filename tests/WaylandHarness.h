// SPDX-License-Identifier: MIT
#pragma once

// What the tests of the game on a real Wayland compositor share: the private
// session's folders, weston started headless or on an Xvfb of its own, the
// game started as a Wayland client with its protocol traced, weston's scene
// graph and pictures, and the reading of the protocol trace. Each scenario
// is a program of its own (wayland_headless, wayland_kiosk, wayland_input,
// wayland_mutter), run in a D-Bus session of its own with private HOME and
// XDG folders and a private 0700 runtime folder.

#include "XHarness.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace wayland {

using xharness::Child;

extern const char* Title;

std::string Slurp(const std::string& path);
// Runs a command to its end (at most seconds) and returns what it printed.
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                   double seconds);

// Weston's socket and files, in the private HOME and runtime folder that the
// test's own session gives every program it starts.
struct Session {
    std::string runtime, home, socket, log, ini;
};
Session NewSession(const char* name);
bool StartWeston(Child& weston, const Session& s, const std::vector<std::string>& backend,
                 const std::vector<std::string>& extraEnv = {});
// Weston on its X11 backend, whose output is a window of an Xvfb of its own:
// the backend has a seat. The Xvfb's display, or null when either fails.
Display* WestonOnXvfb(Child& xvfb, Child& weston, const Session& s, int width, int height);
// The other compositors a player may have, each headless on a 1280 x 1024
// output, in the test's private session; each leaves its log in s.log and
// opens its socket s.socket in s.runtime (sway picks its own name, and runs
// in a runtime folder of its own). False, with the log printed, when one
// does not start. sway and KWin given an X display run in a window there
// instead, with a seat, on a 1024 x 768 output, and put the game's window
// at 100, 100 of it with no border.
bool StartMutter(Child& mutter, Session& s);
bool StartSway(Child& sway, Session& s, const std::string& x11Display = "");
bool StartKWin(Child& kwin, Session& s, const std::string& x11Display = "");
// Moves the pointer of weston on Xvfb to (x, y) of its output.
void PointerTo(Display* d, int x, int y);
// Whether the game's last pointer event (an enter or a motion) in its
// protocol trace has the pointer at x, y of its surface: then a click there
// reaches what lies there.
bool PointerAt(const std::string& trace, int x, int y);
// The game started as a Wayland desktop starts it: WAYLAND_DISPLAY set, no
// platform chosen, and DISPLAY set to x11Display where one is given (an X
// server beside the compositor, as Xwayland is on most Wayland desktops).
void StartGameOnWayland(Child& game, const char* path, const Session& s, const std::string& protocolLog,
                        const std::string& decoration = "", const std::string& x11Display = "");
std::string SceneGraph(const Session& s);
// The game's view in the scene graph: its opaque area, or an empty match.
// The match points into graph, which must outlive it.
std::smatch GameView(const std::string& graph);
// A picture of what weston shows, kept as NAME.png in HOME (its path, or
// empty), and copied into the picture folder when one is given, for a person
// to look at.
std::string Picture(const Session& s, const std::string& pictures, const std::string& name, const std::string& tag);
bool Has(const std::string& log, const std::string& pattern);
// The compositor has put the game's surface on one of its outputs, as the
// protocol log tells.
bool OnOutput(const std::string& log);
long Count(const std::string& log, const std::string& pattern);
// The two numbers that follow the last match of a pattern in the protocol
// log ("561, 361"), whatever form the Wayland library prints it in.
std::string Last(const std::string& log, const std::string& before);
// A fixed size: the same minimum and maximum. The protocol means the window
// geometry (with Qt's title bar); Qt 6.4 sends the client area instead.
void CheckFixedSize(const std::string& log, const std::string& tag);

// SIGTERM to the game: it ends with exit status 0 (checked), with room for a
// busy machine.
void CheckSigtermEnds(Child& game, const std::string& tag);
// What the weston scenarios run besides weston itself.
extern const std::vector<const char*> WestonPrograms;

// A scenario's main: with --in-session first, runs the scenario on the rest
// of the arguments; otherwise checks that it has at least minArgs arguments
// and that the programs are installed, then runs itself in a private session.
int Main(int argc, char** argv, int minArgs, const char* usage, const std::vector<const char*>& programs,
         const std::function<int(char** args, int count)>& scenario);

} // namespace wayland
