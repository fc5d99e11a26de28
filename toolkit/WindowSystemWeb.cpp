// SPDX-License-Identifier: MIT
// The browser: the page is the desktop. Its screen is the element the page
// keeps for the game, of the window's own size, in the middle of the page;
// the window fills it with no frame of its own, and its title is the page's
// (the tab's).
#include "WindowSystemWeb.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <emscripten.h>

// clang-format off
EM_JS(void, zelvik_set_page_title, (const char* title), {
    document.title = UTF8ToString(title);
});
// clang-format on

namespace toolkit {

namespace {

// Keeps the page's title the window's.
class PageTitle : public QObject {
public:
    static constexpr const char* Name = "zelvik-page-title";

    explicit PageTitle(QWidget* window)
        : QObject(window)
    {
        setObjectName(Name);
        window->installEventFilter(this);
        Give(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            Give(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void Give(QWidget* window) { zelvik_set_page_title(window->windowTitle().toUtf8().constData()); }
};

class Web : public WindowSystem {
public:
    void ShowKeeping(QWidget* window, Qt::Alignment) override
    {
        // The tab carries the title and the page the place: a frame would
        // only repeat the one and take room from the other. (Qt keeps a
        // frame while a title or its buttons are asked for.)
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (!window->findChild<QObject*>(PageTitle::Name, Qt::FindDirectChildrenOnly))
            new PageTitle(window);
        window->show();
    }
    // Qt's page stacks a modal box shown over another below it, where the
    // player sees the box that is not listening.
    void RaiseWhenShown(QWidget* box) override
    {
        QTimer::singleShot(0, box, [box] {
            box->raise();
            box->activateWindow();
        });
    }
    // Nothing in a page resizes a window but the program.
    bool MayResizeFixedWindow() const override { return false; }
    // The page's icon is its own (web/index.html), and a frameless window
    // shows none: decoding one would only hold up the first picture.
    bool ShowsWindowIcon() const override { return false; }
};

} // namespace

std::unique_ptr<WindowSystem> MakeWeb()
{
    return std::make_unique<Web>();
}

} // namespace toolkit
