// Windows: the frame comes from the window's style, known before the window
// is shown; there is always a desktop to show on, on Qt's Windows platform
// with text drawn by FreeType; a console's Ctrl+C and
// Ctrl+Break and the end of the session end the program as closing its
// window does.

#include "Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <atomic>

namespace toolkit {

QMargins ExpectedFrame(QWidget* window)
{
    // Qt makes the native window with its style here and reckons its frame
    // from that style, as Windows will draw it.
    window->winId();
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void NameDesktopEntry(QWidget*) { }

void ShowKeepingCentre(QWidget* window)
{
    window->show();
}

std::string PrepareDisplay()
{
    // Text drawn by FreeType, as on Linux: the captions' glyphs are placed
    // in cells of the classic face's widths, and FreeType draws each glyph
    // where its outline says, inside its cell; GDI's hinting moves their ink
    // by a pixel.
    qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    return {};
}

namespace {

// The requests come on a thread of the system's own (a console's control
// events) or inside a window procedure (the end of the session); each is
// answered from the event loop.
class EndRequests : public QObject, public QAbstractNativeEventFilter {
public:
    explicit EndRequests(std::function<void()> ended)
        : ended_(std::move(ended))
    {
        watcher_ = this;
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~EndRequests() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
        watcher_ = nullptr;
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        // Qt answers the query for the session's end itself (the game has
        // nothing that could keep the session from ending); once it ends,
        // the program ends with it, as closing the window ends it.
        const auto* msg = static_cast<const MSG*>(message);
        // The system ends the process as soon as this message has been
        // answered, so the request is answered here, not later.
        if (msg->message == WM_ENDSESSION && msg->wParam)
            ended_();
        return false;
    }

private:
    static BOOL WINAPI OnConsoleControl(DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
            return FALSE;
        if (EndRequests* watcher = watcher_)
            watcher->Later();
        return TRUE;
    }
    void Later()
    {
        QMetaObject::invokeMethod(
            this, [this] { ended_(); }, Qt::QueuedConnection);
    }

    static inline std::atomic<EndRequests*> watcher_ = nullptr;
    std::function<void()> ended_;
};

} // namespace

std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended)
{
    return std::make_unique<EndRequests>(std::move(ended));
}

} // namespace toolkit
