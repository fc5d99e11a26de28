// SPDX-License-Identifier: MIT
// Windows: text drawn by FreeType; a console's Ctrl+C and Ctrl+Break and the
// end of the session end the program as closing its window does.

#include "System.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include <atomic>

namespace toolkit {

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
        CatchEndRequests();
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (caught_.exchange(false))
            Later();
    }
    ~EndRequests() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        watcher_ = nullptr;
    }

    static BOOL WINAPI OnConsoleControl(DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
            return FALSE;
        // Caught before there is a watcher: kept for the one to come.
        if (EndRequests* watcher = watcher_)
            watcher->Later();
        else
            caught_ = true;
        return TRUE;
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        // Qt answers the query for the session's end itself (the game has
        // nothing that could keep the session from ending); once it ends,
        // the program ends with it, as closing the window ends it.
        const auto* msg = static_cast<const MSG*>(message);
        // The system ends the process as soon as this message has been
        // answered, whatever it is doing: the request is answered here, not
        // from the event loop, and the program then ends itself with the
        // status of a close.
        if (msg->message == WM_ENDSESSION && msg->wParam) {
            ended_();
            TerminateProcess(GetCurrentProcess(), 0);
        }
        return false;
    }

private:
    void Later()
    {
        QMetaObject::invokeMethod(
            this, [this] { ended_(); }, Qt::QueuedConnection);
    }

    static inline std::atomic<EndRequests*> watcher_ = nullptr;
    static inline std::atomic<bool> caught_ = false;
    std::function<void()> ended_;
};

} // namespace

void PrepareLooks(const std::string& chosen)
{
    // Text drawn by FreeType, as on Linux: the captions' glyphs are placed
    // in cells of the classic face's widths, and FreeType draws each glyph
    // where its outline says, inside its cell; GDI's hinting moves their ink
    // by a pixel. Qt takes the font engine as an option of its platform: a
    // platform chosen by hand is Qt's to start as asked.
    if (chosen.empty())
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
}

void CatchEndRequests()
{
    static const bool caught = SetConsoleCtrlHandler(EndRequests::OnConsoleControl, TRUE);
    Q_UNUSED(caught);
}

std::unique_ptr<QObject> WatchEndRequests(std::function<void()> ended)
{
    return std::make_unique<EndRequests>(std::move(ended));
}

} // namespace toolkit
