// Windows: the frame comes from the window's style, known before the window
// is shown; the process carries the program's application ID; there is
// always a desktop to show on, on Qt's Windows platform with text drawn by
// FreeType; the face the game draws with comes with it; a console's Ctrl+C
// and Ctrl+Break and the end of the session end the program as closing its
// window does.

#include "Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

#include <atomic>

namespace toolkit {

QMargins ExpectedFrame(QWidget* window)
{
    // A window of fixed size has the thin border of one, with no sizing
    // border: Qt takes that style only from this hint, when it makes the
    // native window, here. Windows reckons the frame from that style and the
    // window's DPI (Qt's own margins before the window is shown are not
    // those it gets).
    if (window->minimumSize() == window->maximumSize())
        window->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT rect {0, 0, 0, 0};
    // From Windows 10 1607 on, for the window's own DPI.
    using ForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using DpiOf = UINT(WINAPI*)(HWND);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto forDpi =
        reinterpret_cast<ForDpi>(reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    const auto dpiOf = reinterpret_cast<DpiOf>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    const bool reckoned = forDpi && dpiOf ? forDpi(&rect, style, FALSE, exStyle, dpiOf(hwnd))
                                          : AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    if (!reckoned)
        return {};
    // Windows' pixels to Qt's.
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(-rect.left / ratio), qRound(-rect.top / ratio), qRound(rect.right / ratio),
                    qRound(rect.bottom / ratio));
}

void NameDesktopEntry(QWidget*)
{
    // The task bar groups a program's windows, and pins them, by the
    // process's application ID; the Start-menu shortcut the installer makes
    // carries the same one, so the running game is shown on its shortcut.
    // Given before the first window the program names is shown.
    static bool named = false;
    const QString id = QGuiApplication::desktopFileName();
    if (!named && !id.isEmpty())
        named = SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16())));
}

void ShowKeepingCentre(QWidget* window)
{
    window->show();
}

void EndProcess(int) { }

std::string PrepareDisplay(const std::string& chosen)
{
    // Text drawn by FreeType, as on Linux: the captions' glyphs are placed
    // in cells of the classic face's widths, and FreeType draws each glyph
    // where its outline says, inside its cell; GDI's hinting moves their ink
    // by a pixel. A platform chosen by hand is Qt's to start.
    if (chosen.empty())
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    return {};
}

void DisplayReached() { }

void LoadShippedFaces()
{
    // Liberation Sans, which stands in for the classic dialog face: Windows
    // does not have it.
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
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
