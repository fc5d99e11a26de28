// SPDX-License-Identifier: MIT
// The browser: the game drawn in Fusion; the page going away (its tab
// closed, or another page opened in it) ends the program as closing its
// window does, with status 0. The page tells it with pagehide, the one event
// a browser sends on every way out of a page. The program ends there and
// then, in the page's handler: nothing of a page runs after it, but for a
// page the browser brings back from its cache, which starts afresh
// (web/index.html). (Asking Qt's event
// loop to end from there fails: the loop is suspended, docs/web.md.)

#include "System.h"

#include <QObject>
#include <QtGlobal>

#include <emscripten.h>

namespace {

bool watching = false;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zelvik_page_hidden()
{
    if (watching)
        emscripten_force_exit(0);
}

// clang-format off
EM_JS(void, zelvik_watch_pagehide, (), {
    if (!Module.zelvikPageHide) {
        Module.zelvikPageHide = () => {
            // The end unwinds the program with an exception, which ends
            // here.
            try {
                Module._zelvik_page_hidden();
            } catch (e) {
                if (!(e instanceof ExitStatus))
                    throw e;
                // Qt's objects, destroyed as the program ends, may set a
                // timer again, which keeps the runtime going, and the page
                // is then not told of the end: it is told all the same, and
                // nothing of the program runs after it.
                if (!ABORT) {
                    ABORT = true;
                    Module.onExit?.(e.status);
                }
            }
        };
        window.addEventListener('pagehide', Module.zelvikPageHide);
    }
});
EM_JS(void, zelvik_unwatch_pagehide, (), {
    if (Module.zelvikPageHide) {
        window.removeEventListener('pagehide', Module.zelvikPageHide);
        delete Module.zelvikPageHide;
    }
});
// clang-format on

namespace toolkit {

void PrepareLooks(const std::string&)
{
    // Drawn in Fusion, as on the Linux desktops: in a page Qt would take
    // its plain Windows style.
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        qputenv("QT_STYLE_OVERRIDE", "Fusion");
}

namespace {

class PageWatch : public QObject {
public:
    PageWatch()
    {
        watching = true;
        zelvik_watch_pagehide();
    }
    ~PageWatch() override
    {
        zelvik_unwatch_pagehide();
        watching = false;
    }
};

} // namespace

// A page can be asked to go only once it runs: there is nothing to catch
// before.
void CatchEndRequests() { }

// The page's end is the program's own, not the event loop's: ended is not
// called.
std::unique_ptr<QObject> WatchEndRequests(std::function<void()>)
{
    return std::make_unique<PageWatch>();
}

} // namespace toolkit
