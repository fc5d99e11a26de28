// SPDX-License-Identifier: MIT
#pragma once

// What differs between operating systems: the looks Qt is given before it
// starts, and their requests to end the program (SIGTERM and SIGINT on
// POSIX; a console's Ctrl+C and Ctrl+Break and the end of the session on
// Windows; the page going away in a browser). One file a system implements
// it, picked by the build. Only the toolkit includes this; what differs
// between window systems is in WindowSystem.h.

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace toolkit {

// The looks the game is drawn in where Qt's own for the system differ from
// the Linux desktop's, set before Qt starts; chosen is the platform asked for
// by hand (empty when none was).
void PrepareLooks(const std::string& chosen);

// Catches the system's requests to end the program from the very start,
// before anything of Qt runs: they are kept until they are watched.
void CatchEndRequests();
// Watches those requests, calling ended from the event loop for each, those
// caught before included; null when they cannot be watched. Made once Qt has
// started.
std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended);

} // namespace toolkit
