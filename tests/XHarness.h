// SPDX-License-Identifier: MIT
#pragma once

// Helpers for the tests that drive the real game through an X server of their
// own: Xvfb and the game as child processes stopped by the test itself, XTest
// input, pixels read back from the server.

#include <X11/Xlib.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace xharness {

// Prints PASS or FAIL and what is checked; the first failure prints the last
// lines of every log watched too.
void Check(bool ok, const std::string& what);
// The same, with what was seen, printed when it fails.
void Check(bool ok, const std::string& what, const std::string& seen);
// A wait status as words: "exit status 0", "killed by signal 9", "still
// running" (-1, as Child::Wait gives when it did not end).
std::string StatusText(int status);
// That a child ended by itself with exit status 0; if not, how it ended.
void CheckExitedCleanly(int status, const std::string& what);
// A pixel as #rrggbb.
std::string Hex(unsigned long rgb);
// A log that a failed check shows the end of (each log that Start and
// StartGame are given is watched).
void WatchLog(const std::string& path);
// Prints the closing "N passed, N failed" line; the exit status.
int Summary();
bool WaitFor(const std::function<bool()>& condition, double seconds);
// Follows the ball down a column, wherever it is seen (cell gives its column
// and row, -1 when it is not seen), until it has been seen in three cells,
// each lower than the last; checks that it was, and returns the rows seen.
std::vector<int> FollowDown(const std::function<std::pair<int, int>()>& cell, int column);

struct Child {
    pid_t pid = -1;
    ~Child() { Stop(); }
    // SIGTERM, then SIGKILL after three seconds; the exit status, or -1.
    int Stop();
    // Waits up to seconds for the child to end by itself; its wait status, or -1.
    int Wait(double seconds);
};

// Starts a program with extra environment (NAME=value entries); its output
// goes to log when that is given. Fails the check naming the program when it
// cannot be found on PATH.
void Start(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
           const char* log = nullptr);
// Where a program is: its path on PATH (or as given, with a slash), or empty.
std::string Which(const std::string& program);
bool OnPath(const std::string& program);
// A private folder (mode 0700) under /tmp, removed with its contents at exit.
std::string PrivateFolder(const char* stem);

// A window property as 32-bit items (CARDINAL, ATOM, WINDOW); empty when unset.
std::vector<long> Property32(Display* d, Window w, const char* name);
std::string AtomName(Display* d, long atom);
// A text property (UTF8_STRING or STRING) as bytes; empty when unset.
std::string PropertyText(Display* d, Window w, const char* name);

// Starts Xvfb on a free display (1280 x 1024 unless screen says, as
// WIDTHxHEIGHTxDEPTH) and opens it; null on failure.
Display* StartXvfb(Child& xvfb, std::string& name, const char* screen = nullptr);
// Starts Xorg with its dummy video driver on a free display, with two
// monitors of 1280 x 1024 side by side (two RandR outputs, the left one
// primary), and opens it; null on failure.
Display* StartTwoMonitors(Child& xorg, std::string& name);
// Starts the game on that display, with a private runtime folder; its
// standard error goes to errors when that is given.
void StartGame(Child& game, const char* path, const std::string& display, const char* errors = nullptr);
// The mapped window with exactly this title, waiting up to seconds; with a
// pid, only a window of that process (_NET_WM_PID), not a window manager's
// frame that repeats the title.
Window WaitForWindow(Display* d, const char* title, double seconds, pid_t pid = 0);
unsigned long Pixel(Display* d, Window w, int x, int y);
// The RGB pixels of a block of the window, row by row; empty if it cannot be read.
std::vector<unsigned long> Pixels(Display* d, Window w, int x, int y, int width, int height);
void Key(Display* d, unsigned long keysym, bool alt = false);
// A click at x, y of w, once the server has the pointer there and w under it,
// and the screen shows there what w shows.
void Click(Display* d, Window w, int x, int y);
// Sends a 32-bit client message of this type about window to target.
void SendClientMessage(Display* d, Window target, Window window, const char* type, std::initializer_list<long> data,
                       long mask);
// What a window manager sends when the close box is clicked.
void RequestClose(Display* d, Window w);
// Runs self --in-session ARGS... inside a D-Bus session of its own, with
// private HOME, XDG folders and runtime folder and in-memory settings, so
// nothing is written into the user's settings; its exit status.
int InPrivateSession(const char* self, const std::vector<std::string>& args);
// The top-level windows other than w that are mapped (error boxes).
std::vector<Window> OtherWindows(Display* d, Window w);

} // namespace xharness
