// SPDX-License-Identifier: MIT
// The browser: the page is the desktop. Its screen is the element the page
// keeps for the game, of the window's own size, in the middle of the page;
// the window fills it with no frame of its own, and its title is the page's
// (the tab's).
#include "WindowSystemWeb.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>

#include <emscripten.h>

// clang-format off
EM_JS(void, zelvik_set_page_title, (const char* title), {
    document.title = UTF8ToString(title);
});
// Tells the program of every change of the page's scale: a zoom (which
// resizes the page in CSS pixels too), a monitor of another scale (which a
// media query tells). Qt's screen takes its new scale, and the game draws
// itself again at it.
EM_JS(void, zelvik_watch_scale, (), {
    let scale = devicePixelRatio;
    const check = () => {
        if (devicePixelRatio === scale)
            return;
        scale = devicePixelRatio;
        Module.qtResizeAllScreens();
        Module._zelvik_scale_changed();
    };
    addEventListener('resize', check);
    const watch = () => matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', () => {
        check();
        watch();
    }, {once: true});
    watch();
});
// The frames Qt's page draws around a window that has one (the error boxes)
// as the desktop's: no Qt logo in the title bar, the title in the game's
// face (where the player's machine has it, else the nearest sans face). And
// the accessibility mirror kept within its window: its elements lie under
// the window's canvas, but a name longer than its control (a target's, in
// its cell) showed past the window's edge, as did a mark of the mirror's at
// the page's top left; and at a fractional scale, in the sliver between the
// canvas's last row and the window's edge. It is heard, never seen.
EM_JS(void, zelvik_style_frames, (), {
    // (Qt's windows are in a shadow tree of the screen's element, or of an
    // element of its own inside it.)
    const hosts = (Module.qtContainerElements || []).flatMap(c => [c, ...c.querySelectorAll('*')]);
    for (const host of hosts) {
        const root = host.shadowRoot;
        if (!root || root.getElementById('zelvik-frames'))
            continue;
        const style = document.createElement('style');
        style.id = 'zelvik-frames';
        // (and at a fractional scale a window's last row and column of
        // pixels reach a fraction past its size: zelvik_whole_pixels)
        style.textContent = '.title-bar .image-button:first-child { display: none; }' +
            ' .title-bar .window-name { font: 13px "Liberation Sans", Arial, Helvetica, sans-serif; }' +
            ' .qt-screen, .qt-window-contents { overflow: visible; }' +
            ' .qt-window-a11y-container { overflow: hidden; opacity: 0; }';
        root.appendChild(style);
    }
});
// On a touch screen Qt's page keeps the keyboard focus in an input element of
// its own, and a phone brings up its on-screen keyboard for it whatever has
// the focus: the keyboard is asked for only while a control that takes
// typing (a text box) has it. Otherwise the element is read-only too: it
// still takes the keys the game answers, but shows no caret, whose blinking
// had the browser draw the page again twice a second while nothing moved.
EM_JS(void, zelvik_keyboard_wanted, (int wanted), {
    Module.zelvikTyping = !!wanted;
    for (const input of document.body.querySelectorAll(':scope > input')) {
        input.readOnly = !wanted;
        if (wanted)
            input.removeAttribute('inputmode');
        else
            input.setAttribute('inputmode', 'none');
    }
});
// A mnemonic is the key under the player's finger, whatever the layout:
// under a layout without Latin letters (Russian, Greek) the key marked S
// gives another letter, and Qt's page knows no fallback to the Latin one, as
// its desktop platforms do. With Alt, or while no text box has the focus,
// such a key goes to the game as the Latin letter of its place (its code);
// typed into a text box, it stays the layout's own.
EM_JS(void, zelvik_latin_mnemonics, (), {
    const latin = event => {
        const letter = event.code.length === 4 && event.code.startsWith('Key') ? event.code[3] : "";
        if (event.zelvikLatin || letter < 'A' || letter > 'Z' || event.key.length !== 1 ||
            event.key.toLowerCase() !== event.key.toUpperCase() && event.key.charCodeAt(0) < 128 || event.ctrlKey ||
            event.metaKey || (!event.altKey && Module.zelvikTyping))
            return;
        event.stopImmediatePropagation();
        event.preventDefault();
        const copy = new KeyboardEvent(event.type, {
            key: event.shiftKey ? letter : letter.toLowerCase(), code: event.code, altKey: event.altKey,
            shiftKey: event.shiftKey, repeat: event.repeat, bubbles: true, cancelable: true, composed: true});
        copy.zelvikLatin = true;
        // to the element it came to, inside Qt's shadow tree (to a listener
        // on the window, its target is the tree's host)
        event.composedPath()[0].dispatchEvent(copy);
    };
    addEventListener('keydown', latin, {capture: true});
    addEventListener('keyup', latin, {capture: true});
});
// Each window's picture shown in whole device pixels, as Qt draws it. Qt
// makes a window's canvas its size times the scale, rounded, and leaves the
// browser to fit it to the window: at a scale such as 1.25 or 1.5 the
// picture was resampled by a fraction, and its one-pixel lines came out two
// pixels of grey. The canvas is shown at its own pixels' size, the screen
// moved by a pixel or two to start on a whole device pixel (the page
// centres it, which may put it between two), and the picture taken pixel
// for pixel: Chromium still blends neighbours by a few percent at 1.25.
// Where the page is pinched larger, the browser must resample, and smoothly.
EM_JS(void, zelvik_whole_pixels, (), {
    const fit = () => {
        // Qt's scale: the device's, times the page's on the screen where
        // that is less (a phone's page fitted to its width), so that Qt
        // draws in the screen's own pixels there too
        const page = visualViewport?.scale ?? 1, scale = Math.min(devicePixelRatio * page, devicePixelRatio);
        // The screen's place a multiple of the fewest whole CSS pixels that
        // are whole device pixels (1 at 1, 2 and 3; 2 at 1.5; 4 at 1.25 and
        // 1.75): Chromium draws an element placed between CSS pixels from
        // the pixel it rounds to, and a canvas between device pixels a
        // fraction off its own.
        let step = 1;
        while (Math.abs(step * scale - Math.round(step * scale)) > 1e-6 && step < 16)
            step += 1;
        for (const host of Module.qtContainerElements || []) {
            host.style.left = host.style.top = '0px';
            const place = host.getBoundingClientRect();
            const x = place.x + scrollX, y = place.y + scrollY;
            host.style.left = Math.round(x / step) * step - x + 'px';
            host.style.top = Math.round(y / step) * step - y + 'px';
            const root = host.querySelector('#qt-shadow-container')?.shadowRoot || host.shadowRoot;
            for (const canvas of root ? root.querySelectorAll('.qt-window canvas') : []) {
                // (rounded up to the 64ths of a pixel the browser lays out
                // in: rounded down, the last row and column come out blended)
                const size = pixels => Math.ceil(pixels / scale * 64) / 64 + 'px';
                const width = size(canvas.width), height = size(canvas.height);
                const rendering = page <= 1 ? 'pixelated' : 'auto';
                if (canvas.style.width !== width || canvas.style.height !== height ||
                    canvas.style.imageRendering !== rendering) {
                    canvas.style.width = width;
                    canvas.style.height = height;
                    canvas.style.flex = 'none';
                    canvas.style.imageRendering = rendering;
                }
            }
        }
    };
    // when Qt makes a window or gives a canvas new pixels (a new size, a new
    // scale), when the page moves the screen, and when the page is pinched
    // or fitted to a phone
    for (const host of Module.qtContainerElements || []) {
        const root = host.querySelector('#qt-shadow-container')?.shadowRoot || host.shadowRoot;
        if (root)
            new MutationObserver(fit).observe(root, {subtree: true, childList: true, attributes: true,
                                                     attributeFilter: ['width', 'height']});
    }
    visualViewport?.addEventListener('resize', fit);
    addEventListener('resize', fit);
    fit();
});
// The page's room for the game: its window's inner size less a margin of 8
// CSS pixels each side, and its device pixel ratio.
EM_JS(double, zelvik_room_width, (), { return innerWidth - 16; });
EM_JS(double, zelvik_room_height, (), { return innerHeight - 16; });
EM_JS(double, zelvik_device_ratio, (), { return devicePixelRatio; });
// The game's screen made width x height CSS pixels.
EM_JS(void, zelvik_screen_size, (double width, double height), {
    for (const host of Module.qtContainerElements || []) {
        host.style.width = width + 'px';
        host.style.height = height + 'px';
    }
});
// Fits the game to the page whenever the page changes its size or its scale.
EM_JS(void, zelvik_watch_room, (), {
    addEventListener('resize', () => Module._zelvik_fit_page());
});
// What the game tells a screen reader (its messages, play begun, the
// score, an error box), in a live region of the page's, which screen
// readers read as it changes: Qt's page mirrors the widgets, but not the
// announcements. Orca drops what a region says just before it tells of a
// new focus, and the focus often moves for the same change (a new level's
// start moves it to Up, an error box takes it): the text is put in a tenth
// of a second after it is told, or after the page's focus last moved while
// it waited, and what is told meanwhile is put in together. The region is
// emptied meanwhile, so that a text told twice (a second error box's) is a
// change again: Chromium tells of no change where the text stays the same.
// The region is a plain section, which Orca reads whatever else changes
// with it (one with a role of "status" it passed over while the boxes
// changed too, as at a new level).
EM_JS(void, zelvik_announce, (const char* text), {
    let region = document.getElementById('zelvik-heard');
    if (!region) {
        region = document.createElement('div');
        region.id = 'zelvik-heard';
        region.setAttribute('aria-live', 'polite');
        region.style.cssText = 'position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);';
        region.zelvikTold = [];
        region.zelvikPut = () => {
            clearTimeout(region.zelvikTimer);
            region.zelvikTimer = setTimeout(() => {
                region.textContent = region.zelvikTold.join(' ');
                region.zelvikTold = [];
            }, 100);
        };
        document.addEventListener('focusin', () => {
            if (region.zelvikTold.length)
                region.zelvikPut();
        }, {capture: true});
        document.body.appendChild(region);
    }
    region.zelvikTold.push(UTF8ToString(text));
    region.replaceChildren();
    region.zelvikPut();
});
// The page's accessibility mirror of the game's widgets, on from the start.
// Qt's page makes it only once a hidden "Enable Screen Reader" button of
// its own is pressed, which a player with a screen reader cannot reach:
// the page's focus starts in Qt's input element, and Qt takes every Tab
// from there. The game is small; its mirror costs little, but that was
// 9 ms of the start: it is made once the window's first picture is on the
// screen (two frames on), and then told where the game's focus is
// (zelvik_mirror_made).
EM_JS(void, zelvik_mirror_on, (), {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
        for (const host of Module.qtContainerElements || []) {
            const root = host.querySelector('#qt-shadow-container')?.shadowRoot || host.shadowRoot;
            for (const button of root ? root.querySelectorAll('.qt-window-a11y-container > button:not([id])') : [])
                button.click();
        }
        Module._zelvik_mirror_made();
    })));
});
// Enter and Space on a button of Qt's accessibility mirror press that
// button. A screen reader may move the page's focus to a button on its own,
// away from the widget with Qt's focus; Qt's page takes every key for that
// widget, and the mirrored button had no click from the keyboard. The
// press is the key's going down; its coming up is kept from the browser,
// which would press a button again for Space as it comes up.
EM_JS(void, zelvik_mirror_keys, (), {
    const pressing = event => {
        const target = event.composedPath()[0];
        if ((event.key !== 'Enter' && event.key !== ' ') || event.altKey || event.ctrlKey ||
            !(target instanceof HTMLElement) || target.tagName !== 'BUTTON' ||
            !target.closest('.qt-window-a11y-container'))
            return;
        event.stopImmediatePropagation();
        event.preventDefault();
        if (event.type === 'keydown' && !event.repeat)
            target.click();
    };
    addEventListener('keydown', pressing, {capture: true});
    addEventListener('keyup', pressing, {capture: true});
});
// clang-format on

namespace toolkit {
namespace {
// The window the page is made for (the first shown), and the scale it is
// drawn at.
QPointer<QWidget> pageWindow;
qreal pageFactor = 1;

// The scale the game is drawn at in a page with room for roomWidth x
// roomHeight CSS pixels of it: 1 where it fits.
qreal FitFactor(QSize game, double roomWidth, double roomHeight, double deviceRatio)
{
    const double fit = std::min({1.0, roomWidth / game.width(), roomHeight / game.height()});
    if (fit >= 1 || deviceRatio <= 0)
        return 1;
    // a cell of the play field (30 pixels) a whole number of device pixels,
    // every one the same, and no fewer than 8
    const double cell = std::max(8.0, std::floor(30 * fit * deviceRatio));
    return std::min(1.0, cell / (30 * deviceRatio));
}

} // namespace
} // namespace toolkit

// In a window too small for the game (a small browser window, a page zoomed
// far in), the game is drawn smaller, whole and in reach, rather than
// scrolled to: Qt's screen takes a scale factor below 1 (Qt's high-DPI
// scaling, as QT_SCREEN_SCALE_FACTORS gives on the desktop), so the game
// draws itself at that scale in the screen's own pixels, its lines one
// device pixel and its cells all one size, and takes clicks and taps where
// it is drawn. Qt keeps each window's size in device-independent pixels
// when the factor changes; each is given its place in the screen's new
// pixels, and its new scale.
extern "C" EMSCRIPTEN_KEEPALIVE void zelvik_fit_page()
{
    using toolkit::pageWindow;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!pageWindow || !screen)
        return;
    const qreal factor =
        toolkit::FitFactor(pageWindow->size(), zelvik_room_width(), zelvik_room_height(), zelvik_device_ratio());
    const QSize game = pageWindow->size();
    zelvik_screen_size(game.width() * factor, game.height() * factor);
    if (qFuzzyCompare(factor, toolkit::pageFactor))
        return;
    toolkit::pageFactor = factor;
    QHighDpiScaling::setScreenFactor(screen, factor);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QWindow* window = widget->windowHandle();
        if (!window || !window->handle())
            continue;
        window->handle()->setGeometry(
            QHighDpi::toNativeWindowGeometry(QRect(window->position(), widget->size()), window));
        QWindowSystemInterface::handleWindowDevicePixelRatioChanged<QWindowSystemInterface::SynchronousDelivery>(
            window);
        widget->update();
    }
}

// The page's accessibility mirror made (zelvik_mirror_on): the page's focus
// is given to the mirror of the widget that has the game's, as it follows
// each change after.
extern "C" EMSCRIPTEN_KEEPALIVE void zelvik_mirror_made()
{
    if (QWidget* focus = QApplication::focusWidget()) {
        QAccessibleEvent event(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Qt draws a window at a new scale only when it draws it again: each is.
extern "C" EMSCRIPTEN_KEEPALIVE void zelvik_scale_changed()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->update();
}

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

// Keeps the window where it is on the page's screen when the screen moves in
// the page (the window made larger or smaller, the page zoomed, a phone
// turned): Qt gives the screen its new place in the page, and leaves the
// window where the screen was, where clicks and taps would then be taken
// for it.
class FollowScreen : public QObject {
public:
    static constexpr const char* Name = "zelvik-follow-screen";

    explicit FollowScreen(QWidget* window)
        : QObject(window)
        , at_(window->screen()->geometry().topLeft())
    {
        setObjectName(Name);
        connect(window->screen(), &QScreen::geometryChanged, this, [this, window](const QRect& now) {
            window->move(window->pos() + now.topLeft() - at_);
            at_ = now.topLeft();
        });
    }

private:
    QPoint at_;
};

class Web : public WindowSystem {
public:
    // Made once Qt has started on the page, its screens made: what the page
    // is watched for, once for all the program's windows.
    Web()
    {
        zelvik_watch_scale();
        zelvik_watch_room();
        zelvik_whole_pixels();
        zelvik_style_frames();
        zelvik_latin_mnemonics();
        zelvik_mirror_keys();
        const auto typing = [](const QWidget* focus) {
            zelvik_keyboard_wanted(focus && focus->testAttribute(Qt::WA_InputMethodEnabled));
        };
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [typing](QWidget*, QWidget* now) { typing(now); });
        typing(QApplication::focusWidget());
    }

    void ShowKeeping(QWidget* window, Qt::Alignment) override
    {
        // The tab carries the title and the page the place: a frame would
        // only repeat the one and take room from the other. (Qt keeps a
        // frame while a title or its buttons are asked for.)
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (!window->findChild<QObject*>(PageTitle::Name, Qt::FindDirectChildrenOnly))
            new PageTitle(window);
        if (!window->findChild<QObject*>(FollowScreen::Name, Qt::FindDirectChildrenOnly))
            new FollowScreen(window);
        window->show();
        if (!pageWindow) {
            pageWindow = window;
            zelvik_fit_page();
            // (once the event loop runs: Qt mirrors the application's
            // widgets from its root object, which it is given there)
            QTimer::singleShot(0, qApp, [] { zelvik_mirror_on(); });
        }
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
    bool FollowsTextByEdits() const override { return true; }
    bool TellsListening() const override { return false; }
    bool BoxMessageRead() const override { return false; }
    bool Announce(const QString& text) override
    {
        zelvik_announce(text.toUtf8().constData());
        return true;
    }
};

} // namespace

std::unique_ptr<WindowSystem> MakeWeb()
{
    return std::make_unique<Web>();
}

} // namespace toolkit
