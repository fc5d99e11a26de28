// SPDX-License-Identifier: MIT
// Windows: the frame comes from the window's style, known before the window
// is shown; the process carries the program's application ID.

#include "WindowSystemWindows.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

namespace toolkit {

namespace {

class Windows : public WindowSystem {
public:
    QMargins ExpectedFrame(QWidget* window) override
    {
        // A window of fixed size has the thin border of one, with no sizing
        // border: Qt takes that style only from this hint, when it makes the
        // native window, here. Windows reckons the frame from that style and
        // the window's DPI (Qt's own margins before the window is shown are
        // not those it gets).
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

    void NameDesktopEntry(QWidget*) override
    {
        // The task bar groups a program's windows, and pins them, by the
        // process's application ID; the Start-menu shortcut the installer
        // makes carries the same one, so the running game is shown on its
        // shortcut. Given before the first window the program names is shown.
        const QString id = QGuiApplication::desktopFileName();
        if (!named_ && !id.isEmpty())
            named_ = SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16())));
    }

    // A window shown is made active a moment later, as the system gets round
    // to it, and painted again then.
    bool ActivatesLater() const override { return true; }
    // Windows keeps a window of fixed size at its size.
    bool MayResizeFixedWindow() const override { return false; }
    // A letter key's virtual key is its place's Latin letter, whatever the
    // layout prints on it.
    char LatinLetter(const QKeyEvent* key) const override
    {
        const quint32 virtualKey = key->nativeVirtualKey();
        return virtualKey >= 'A' && virtualKey <= 'Z' ? static_cast<char>('a' + (virtualKey - 'A')) : 0;
    }

private:
    bool named_ = false;
};

} // namespace

std::unique_ptr<WindowSystem> MakeWindows()
{
    return std::make_unique<Windows>();
}

} // namespace toolkit
