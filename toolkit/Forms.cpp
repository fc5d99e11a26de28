// SPDX-License-Identifier: MIT
#include "Forms.h"

#include "Accessible.h"
#include "QtBridge.h"
#include "StdCtrls.h"
#include "WindowSystem.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace toolkit {

namespace {

// A form's window keeps the fixed size its form gives it. Maximise and full
// screen are undone: Qt's own Wayland title bars offer maximise whatever the
// window allows (pressed, the button would turn into "restore", and from Qt
// 6.8 on the window would take the maximised size), and a window manager may
// offer full screen. Undone at once on Qt 6.4; from Qt 6.8 on once the
// compositor has the new state, as a compositor may not answer an undo that
// comes before it. A size it comes back with other than its own (Qt 6.11
// restores a maximised window 2 pixels short each way under the
// Adwaita-style title bar) is put right once, after such an undo only, and
// only on Wayland: a tiling window manager that insists on its own size is
// not fought; the form centres its layout in the size it gives. Nor is a
// compositor that gives the state back at once each time it is undone
// (weston's kiosk shell makes every window full screen): asked again and
// again, the two would trade configures as fast as they can, for good. Given
// back twice within a second, the state is kept.
class FormWidget : public SurfaceWidget {
protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && Fixed() && (windowState() & Forced)) {
            insisted_ = lastUndo_.isValid() && lastUndo_.elapsed() < 1000 ? insisted_ + 1 : 0;
            if (insisted_ < 2) {
                lastUndo_.start();
                Later([this] {
                    undone_ = true;
                    setWindowState(windowState() & ~Forced);
                });
            }
        }
        SurfaceWidget::changeEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        if (undone_ && Fixed() && !(windowState() & Forced)) {
            undone_ = false;
            if (size() != minimumSize() && WindowSystem::Current().SizeAskedAfterUndo())
                Later([this] { resize(minimumSize()); });
        }
        if (auto* form = dynamic_cast<TForm*>(control))
            form->CentreLayout();
        SurfaceWidget::resizeEvent(event);
    }

private:
    static constexpr Qt::WindowStates Forced = Qt::WindowMaximized | Qt::WindowFullScreen;
    bool undone_ = false;
    QElapsedTimer lastUndo_;
    int insisted_ = 0;
    bool Fixed() const { return isWindow() && minimumSize() == maximumSize(); }
    template <class F>
    void Later(F undo)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QMetaObject::invokeMethod(this, undo, Qt::QueuedConnection);
#else
        undo();
#endif
    }
};

} // namespace

std::function<void(const std::exception&)> TForm::PaintFailed;

TForm::TForm(TComponent* AOwner)
    : TCustomForm(AOwner, new FormWidget)
{
    visible_ = false;
    widget_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
    widget_->setAttribute(Qt::WA_OpaquePaintEvent);
    widget_->setFocusPolicy(Qt::NoFocus);
    FontChanged();
}

TForm::~TForm() = default;

String TForm::GetCaption() const
{
    return caption_;
}

void TForm::SetCaption(const String& caption)
{
    caption_ = caption;
    widget_->setWindowTitle(ToQString(caption));
}

void TForm::SetClientWidth(const int& value)
{
    width_ = value;
    widget_->setFixedSize(width_, height_);
}

void TForm::SetClientHeight(const int& value)
{
    height_ = value;
    widget_->setFixedSize(width_, height_);
}

void TForm::CentreLayout()
{
    const int x = std::max(0, (widget_->width() - width_) / 2);
    const int y = std::max(0, (widget_->height() - height_) / 2);
    if (announcer_)
        announcer_->move(announcer_->pos() + QPoint(x - LayoutX(), y - LayoutY()));
    SetLayoutOrigin(x, y);
}

void TForm::Show()
{
    // Centred on the monitor the player works on, the one with the pointer
    // (where xfwm4, mutter, KWin and i3 put a new window too), frame and
    // all: the window manager is asked for the frame before the window maps,
    // so it opens in its place at once. The client area is placed inside
    // that frame. Where the window manager cannot say, the client area is
    // centred and the window manager keeps its centre as it adds the frame.
    // A window larger than the monitor's work area across or down has its
    // frame's edge at the work area's there instead (its left, its top), so
    // that its title bar and close box stay within the player's reach.
    WindowSystem& system = WindowSystem::Current();
    QMargins frame;
    Qt::Alignment kept = Qt::AlignCenter;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry(), work = screen->availableGeometry();
        frame = system.ExpectedFrame(widget_);
        const int outerWidth = width_ + frame.left() + frame.right();
        const int outerHeight = height_ + frame.top() + frame.bottom();
        const bool across = outerWidth <= work.width(), down = outerHeight <= work.height();
        kept = (across ? Qt::AlignHCenter : Qt::AlignLeft) | (down ? Qt::AlignVCenter : Qt::AlignTop);
        const int x = across ? area.x() + (area.width() - outerWidth) / 2 : work.x();
        const int y = down ? area.y() + (area.height() - outerHeight) / 2 : work.y();
        widget_->setGeometry(x + frame.left(), y + frame.top(), width_, height_);
    }
    // Task bars and window lists name the program by its title.
    widget_->setWindowIconText(QCoreApplication::applicationName());
    visible_ = true;
    if (QAccessible::isActive())
        CreateStandIns();
    system.NameDesktopEntry(widget_);
    if (frame.isNull())
        system.ShowKeeping(widget_, kept);
    else
        widget_->show();
    // A monitor taken away with the window on it: where the window is then
    // on no monitor at all, out of the player's reach, it is centred again
    // on the one it is given. One the window manager has already brought
    // back stays where it is. A change of monitor while the one before is
    // still there is the window manager's doing, and is left to it: i3 puts
    // its new frame off every monitor for a moment, before it places it.
    // (A compositor places windows itself.)
    if (QWindow* window = widget_->windowHandle(); window && system.RecentresLostWindow())
        QObject::connect(window, &QWindow::screenChanged, widget_,
                         [window, before = QPointer<QScreen>(window->screen())](QScreen* given) mutable {
                             const bool lost = !before || !QGuiApplication::screens().contains(before.data());
                             before = given;
                             if (!given || !lost)
                                 return;
                             const QRect outer = window->frameGeometry();
                             for (const QScreen* s : QGuiApplication::screens())
                                 if (s->geometry().intersects(outer))
                                     return;
                             const QRect area = given->geometry();
                             window->setFramePosition(QPoint(area.x() + (area.width() - outer.width()) / 2,
                                                             area.y() + (area.height() - outer.height()) / 2));
                         });
    if (!ActiveControl()) {
        const auto chain = TabChain();
        if (!chain.empty())
            SetActiveControl(chain.front());
    }
}

void TForm::CreateStandIns()
{
#if !ZELVIK_QT_ANNOUNCES
    if (!announcer_) {
        announcer_ = new StandInWidget(widget_, QAccessible::Notification);
        announcer_->hide();
    }
#endif
    // Each parent's drawn controls in creation order, all below its windowed
    // controls, as they are drawn.
    std::function<void(TWinControl*)> give = [&give](TWinControl* parent) {
        std::vector<TGraphicControl*> drawn;
        for (TControl* c : parent->Controls()) {
            if (auto* graphic = dynamic_cast<TGraphicControl*>(c))
                drawn.push_back(graphic);
            else if (auto* windowed = dynamic_cast<TWinControl*>(c))
                give(windowed);
        }
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            (*it)->CreateStandIn();
            (*it)->StandIn()->lower();
        }
    };
    give(this);
    if (announcer_)
        announcer_->lower();
}

void TForm::QueueAnnouncement(TLabel* label)
{
    if (std::find_if(announced_.begin(), announced_.end(), [label](const Told& t) { return t.label == label; }) ==
        announced_.end())
        announced_.push_back({label, {}});
}

void TForm::QueueAnnouncement(const String& text)
{
    announced_.push_back({nullptr, text});
}

void TForm::AfterEvent()
{
    // What assistive tools read brought up to date first: it may tell
    // something of its own.
    EventHandled();
    // The messages a handler showed and what it told, in the order it
    // showed and told them, are one announcement.
    QString text;
    QRect area;
    for (const Told& told : announced_) {
        if (told.label && told.label->Showing()) {
            text += (text.isEmpty() ? "" : " ") + ToQString(told.label->Caption);
            area |= QRect(told.label->Left, told.label->Top, told.label->Width, told.label->Height);
        } else if (!told.label) {
            text += (text.isEmpty() ? "" : " ") + ToQString(told.text);
        }
    }
    announced_.clear();
#if ZELVIK_QT_ANNOUNCES
    // Qt sends it as the window's announcement, which screen readers speak.
    if (!text.isEmpty()) {
        QAccessibleAnnouncementEvent event(widget_, text);
        QAccessible::updateAccessibility(&event);
    }
#else
    // Without announcements in Qt, the announcer shows again with the
    // messages as its name: screen readers speak a notification that shows.
    // It hides once no message shows.
    if (announcer_) {
        if (!text.isEmpty()) {
            announcer_->hide();
            announcer_->setAccessibleName(text);
            // (where only text was told, at the window's corner)
            announcer_->setGeometry(area.isEmpty() ? QRect(LayoutX(), LayoutY(), 1, 1)
                                                   : area.translated(LayoutX(), LayoutY()));
            announcer_->show();
        } else if (announcer_->isVisible()) {
            bool anyShowing = false;
            for (TControl* c : Controls())
                if (auto* label = dynamic_cast<TLabel*>(c); label && label->AnnounceWhenShown && label->Showing())
                    anyShowing = true;
            if (!anyShowing)
                announcer_->hide();
        }
    }
#endif
}

TWinControl* TForm::ActiveControl() const
{
    QWidget* focus = widget_->focusWidget();
    return focus ? ControlOf(focus) : nullptr;
}

void TForm::SetActiveControl(TWinControl* control)
{
    control->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SelectNext(TWinControl* current, bool forward)
{
    TWinControl* group = current->Parent;
    if (!group)
        return;
    std::vector<TWinControl*> siblings;
    for (TWinControl* c : group->TabChain())
        if (c->Parent == group && (c == current || (c->Showing() && c->Widget()->isEnabled())))
            siblings.push_back(c);
    const auto at = std::find(siblings.begin(), siblings.end(), current);
    if (at == siblings.end())
        return;
    const auto n = static_cast<std::ptrdiff_t>(siblings.size());
    const auto i = ((at - siblings.begin()) + (forward ? 1 : n - 1)) % n;
    SetActiveControl(siblings[static_cast<std::size_t>(i)]);
}

static TButton* FindMnemonic(const TWinControl* parent, char letter)
{
    for (TControl* c : parent->Controls()) {
        if (!c->Visible)
            continue;
        if (auto* button = dynamic_cast<TButton*>(c);
            button && button->Mnemonic() == letter && button->Widget()->isEnabled())
            return button;
        if (auto* windowed = dynamic_cast<TWinControl*>(c))
            if (TButton* inner = FindMnemonic(windowed, letter))
                return inner;
    }
    return nullptr;
}

bool TForm::PressMnemonic(char letter)
{
    TButton* button = Showing() ? FindMnemonic(this, letter) : nullptr;
    if (button)
        button->Click();
    return button != nullptr;
}

void TForm::UpdateTabOrder()
{
    const auto chain = TabChain();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i]->Widget(), chain[i + 1]->Widget());
}

void TForm::PaintOwn(QPainter& painter, const QRect& area)
{
    if (OnPaint) {
        TCanvas canvas(&painter, area.left(), area.top(), area.right(), area.bottom());
        Canvas = &canvas;
        try {
            OnPaint(this);
        } catch (const std::exception& e) {
            if (PaintFailed)
                PaintFailed(e);
        }
        Canvas = nullptr;
    }
}

} // namespace toolkit
