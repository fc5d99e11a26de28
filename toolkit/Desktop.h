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

// Before Qt starts, where the program was given no platform by hand: empty
// when the system has a display to show the window on (and the platform to
// reach it is chosen: on a Wayland session, native Wayland with X11 as the
// fallback), else one line saying what was tried.
std::string PrepareDisplay();
// Once Qt has started: makes the faces the game draws with known where the
// system does not have them (on Linux a package dependency brings them; on
// Windows they lie beside the program, in fonts/).
void LoadShippedFaces();
// Watches the system's requests to end the program (SIGTERM and SIGINT; on
// Windows a console's Ctrl+C and Ctrl+Break, and the end of the session),
// calling ended from the event loop for each; null when they cannot be
// watched. Made once Qt has started.
std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended);

// Once the event loop has ended with status: where tearing the platform
// down can hang the program, it ends here, with its output flushed;
// elsewhere it returns, and the program ends as usual.
void EndProcess(int status);

} // namespace toolkit
