// SPDX-License-Identifier: MIT
// Wayland: the compositor places windows and draws or asks for their frames,
// so only the size after an undone state and the end of the process differ;
// and the display check's probe of the compositor's socket.

#include "WindowSystemLinux.h"

#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace toolkit {

namespace {

class Wayland : public WindowSystem {
public:
    // The compositor gives a window back the size it last asked for, which
    // after a maximised or full-screen state is that state's.
    bool SizeAskedAfterUndo() const override { return true; }
    char LatinLetter(const QKeyEvent* key) const override { return XkbLatinLetter(key->nativeScanCode()); }

    void EndProcess(int status) override
    {
        // Qt's Wayland client can hang, or abort, as the application is torn
        // down: docs/desktops.md, "Ending on Wayland". The program keeps
        // nothing that needs Qt's end, and the compositor lets go of a
        // client's windows as its connection closes, so the process ends here.
        std::fflush(nullptr);
        _exit(status);
    }
};

} // namespace

std::unique_ptr<WindowSystem> MakeWayland()
{
    return std::make_unique<Wayland>();
}

bool WaylandReachable(const std::string& name)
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

} // namespace toolkit
