#pragma once

// What differs between the systems the game runs on: the desktop a window
// opens on, the display Qt is started on, and the system's requests to end
// the program. One file a system implements it (DesktopLinux.cpp for X11 and
// Wayland, DesktopWindows.cpp), picked by the build. Only the toolkit
// includes this.

#include <QMargins>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace toolkit {

// The frame the desktop will put around this top-level window, known before
// it is shown; none where the desktop cannot tell: a bare X server, a Wayland
// compositor (it places windows itself), or a window manager that cannot tell
// before the frame exists (mutter from 44 on, which draws frames in a client
// of its own, answers with none).
QMargins ExpectedFrame(QWidget* window);
// Names the program's desktop entry on the window where the desktop looks
// for it and Qt has not already done so (on X11, KDE's and GTK's task bars:
// _KDE_NET_WM_DESKTOP_FILE, _GTK_APPLICATION_ID; Qt 6.4 sets neither).
void NameDesktopEntry(QWidget* window);
// Shows a window placed without knowing its frame, asking the desktop to keep
// the window's centre where it was placed whatever frame it adds (on X11,
// centre gravity).
void ShowKeepingCentre(QWidget* window);

// Before Qt starts: empty when the system has a display to show the window
// on, else one line saying what was tried. Given no platform by hand, the
// platform to reach it is chosen (on a Wayland session, native Wayland with
// X11 as the fallback). Given one (chosen, as QT_QPA_PLATFORM or -platform
// give it: names separated by ';', each with its options after ':'), one of
// them must be a platform Qt has and, for Wayland and X11, its display must
// answer; else the line says so, naming the platforms Qt has when it has none
// of those asked for.
std::string PrepareDisplay(const std::string& chosen);
// Once Qt has reached the display: lets go of what the check above held
// (a bare X server resets as its last client leaves, and one whose only
// client was the check would refuse Qt's connection while it does).
void DisplayReached();
// Once Qt has started: makes the faces the game draws with known where the
// system does not have them (on Linux a package dependency brings them; on
// Windows they lie beside the program, in fonts/).
void LoadShippedFaces();
// Catches the system's requests to end the program from the very start,
// before anything of Qt runs (SIGTERM and SIGINT; on Windows a console's
// Ctrl+C and Ctrl+Break): they are kept until they are watched.
void CatchEndRequests();
// Watches those requests (and on Windows the end of the session), calling
// ended from the event loop for each, those caught before included; null
// when they cannot be watched. Made once Qt has started.
std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended);

// Once the event loop has ended with status, before the program's windows
// are destroyed: where tearing the platform down can hang or abort the
// program, it ends here with that status, its output flushed; elsewhere it
// returns, and the program ends as usual.
void EndProcess(int status);

} // namespace toolkit
