// SPDX-License-Identifier: MIT
// X11, over Qt's own xcb connection: the frame the window manager will add,
// asked for before the window maps; the desktop entry's name on the window;
// centre gravity for a window whose frame is not known; and the display
// check's connection, held until Qt has its own.

#include "WindowSystemLinux.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtMath>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace toolkit {

namespace {

// The atoms the game uses, interned once for the connection: every request
// is sent before the first reply is read, one round trip for them all.
enum Atom {
    SupportingWmCheck,
    Supported,
    RequestFrameExtents,
    FrameExtents,
    Utf8String,
    KdeDesktopFile,
    GtkAppId,
    AtomCount
};
constexpr std::array<const char*, AtomCount> AtomNames = {
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",     "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "UTF8_STRING",
    "_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"};

// The window gravity that keeps the point alignment names: centre, the
// middle of an edge, or a corner.
uint32_t Gravity(Qt::Alignment kept)
{
    const bool left = kept & Qt::AlignLeft, top = kept & Qt::AlignTop;
    if (left)
        return top ? XCB_GRAVITY_NORTH_WEST : XCB_GRAVITY_WEST;
    return top ? XCB_GRAVITY_NORTH : XCB_GRAVITY_CENTER;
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

class X11 : public WindowSystem {
public:
    explicit X11(xcb_connection_t* c)
        : c_(c)
        , root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root)
    {
        std::array<xcb_intern_atom_cookie_t, AtomCount> asked;
        for (std::size_t i = 0; i < AtomCount; ++i)
            asked[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
        for (std::size_t i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
            atoms_[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
        }
    }

    QMargins ExpectedFrame(QWidget* window) override
    {
        const auto w = static_cast<xcb_window_t>(window->winId());
        const xcb_atom_t request = atoms_[RequestFrameExtents];
        const auto supported = Cardinals(c_, root_, atoms_[Supported]);
        if (!WindowManagerRunning() || std::find(supported.begin(), supported.end(), request) == supported.end())
            return {};

        // The window manager answers by setting _NET_FRAME_EXTENTS on the
        // window: openbox within 0.2 ms, xfwm4 within 2.5 ms, measured. The
        // wait, on the user-interface thread before the window appears, is
        // bounded by 100 ms, a wide margin for a loaded machine; a window
        // manager that answers later is taken as one that cannot say, and the
        // window is shown with centre gravity, still centred.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = request;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        do {
            const auto e = Cardinals(c_, w, atoms_[FrameExtents]); // left, right, top, bottom
            if (e.size() == 4) {
                // The server's pixels to Qt's, the frame's top and left
                // rounded up, so that a frame placed at an edge stays on it.
                const qreal ratio = window->devicePixelRatioF();
                const auto logical = [ratio](uint32_t pixels, bool up) {
                    return up ? qCeil(pixels / ratio) : qRound(pixels / ratio);
                };
                return QMargins(logical(e[0], true), logical(e[2], true), logical(e[1], false), logical(e[3], false));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        return {};
    }

    // KDE's and GTK's task bars look for the desktop entry in properties of
    // their own, which Qt 6.4 does not set.
    void NameDesktopEntry(QWidget* window) override
    {
        const QByteArray name = QGuiApplication::desktopFileName().toUtf8();
        if (name.isEmpty())
            return;
        const auto w = static_cast<xcb_window_t>(window->winId());
        for (const Atom property : {KdeDesktopFile, GtkAppId}) {
            const xcb_atom_t atom = atoms_[property];
            xcb_get_property_reply_t* reply =
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
            const bool set = reply && reply->type != XCB_ATOM_NONE;
            std::free(reply);
            if (!set)
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom, atoms_[Utf8String], 8,
                                    static_cast<uint32_t>(name.size()), name.constData());
        }
    }

    void ShowKeeping(QWidget* window, Qt::Alignment kept) override
    {
        // Qt writes the size hints as it maps the window, with static gravity
        // (the frame goes around the window where it stands). The server is
        // held meanwhile, so the gravity of the point kept replaces that
        // before the window manager reads the hints for the map request.
        const auto w = static_cast<xcb_window_t>(window->winId());
        xcb_grab_server(c_);
        window->show();
        // WM_SIZE_HINTS: flags first, the window gravity last of 18 fields.
        constexpr std::size_t fields = 18, winGravity = 17;
        constexpr uint32_t winGravityFlag = 1u << 9;
        auto hints = Cardinals(c_, w, XCB_ATOM_WM_NORMAL_HINTS);
        if (hints.size() == fields) {
            hints[0] |= winGravityFlag;
            hints[winGravity] = Gravity(kept);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                fields, hints.data());
        }
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }

    // An X11 window manager restores a window's size itself; a resize asked
    // meanwhile would also move it to where Qt last saw it (i3: the top-left
    // corner).
    bool SizeAskedAfterUndo() const override { return false; }
    // A window manager leaves a window where it was when its monitor goes.
    bool RecentresLostWindow() const override { return true; }
    char LatinLetter(const QKeyEvent* key) const override { return XkbLatinLetter(key->nativeScanCode()); }

private:
    // A window manager is running when the check window on the root names
    // itself.
    bool WindowManagerRunning() const
    {
        const auto onRoot = Cardinals(c_, root_, atoms_[SupportingWmCheck]);
        return onRoot.size() == 1 && Cardinals(c_, onRoot[0], atoms_[SupportingWmCheck]) == onRoot;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    std::array<xcb_atom_t, AtomCount> atoms_ {};
};

} // namespace

std::unique_ptr<WindowSystem> MakeX11()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::make_unique<WindowSystem>();
    return std::make_unique<X11>(x11->connection());
}

// The check's connection to the X server, held until Qt has its own: a bare
// X server resets as its last client leaves, and would drop Qt's connection
// (docs/desktops.md, "No display").
std::shared_ptr<void> X11Reachable(const std::string& name)
{
    xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::shared_ptr<void>(c, [](void* held) { xcb_disconnect(static_cast<xcb_connection_t*>(held)); });
}

} // namespace toolkit
