#include "Forms.h"

#include "Accessible.h"
#include "Desktop.h"
#include "QtBridge.h"
#include "StdCtrls.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace toolkit {

TApplication* Application = nullptr;

// --- TForm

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
            // Only on Wayland: an X11 window manager restores the size
            // itself, and a resize asked in the meantime would also move the
            // window to where Qt last saw it (i3: the top-left corner).
            if (size() != minimumSize() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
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

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, new FormWidget)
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
    // Centred on the screen, frame and all: the window manager is asked for
    // the frame before the window maps, so it opens in its place at once.
    // The client area is placed inside that frame. Where the window manager
    // cannot say, the client area is centred and the window manager keeps
    // its centre as it adds the frame.
    QMargins frame;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        frame = ExpectedFrame(widget_);
        const int outerWidth = width_ + frame.left() + frame.right();
        const int outerHeight = height_ + frame.top() + frame.bottom();
        widget_->setGeometry(area.x() + (area.width() - outerWidth) / 2 + frame.left(),
                             area.y() + (area.height() - outerHeight) / 2 + frame.top(), width_, height_);
    }
    // Task bars and window lists name the program by its title.
    widget_->setWindowIconText(ToQString(Application->Title));
    visible_ = true;
    if (QAccessible::isActive())
        CreateStandIns();
    NameDesktopEntry(widget_);
    if (frame.isNull())
        ShowKeepingCentre(widget_);
    else
        widget_->show();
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
        announcer_ = new StandInWidget(widget_, nullptr, QAccessible::Notification);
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
    if (std::find(announced_.begin(), announced_.end(), label) == announced_.end())
        announced_.push_back(label);
}

void TForm::AfterEvent()
{
    // The messages a handler showed, in the order it showed them, are one
    // announcement.
    QString text;
    QRect area;
    for (TLabel* label : announced_)
        if (label->Showing()) {
            text += (text.isEmpty() ? "" : " ") + ToQString(label->Caption);
            area |= QRect(label->Left, label->Top, label->Width, label->Height);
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
            announcer_->setGeometry(area.translated(LayoutX(), LayoutY()));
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
    EventHandled();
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
            Application->QueueException(e);
        }
        Canvas = nullptr;
    }
}

// --- Keyboard: mnemonics for every form, with Alt always and without it
// while the focused control takes no typing.

namespace {

class KeyRouter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
            return false;
        const auto modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier)
            return false;
        auto* form = dynamic_cast<TForm*>(ControlOf(static_cast<QWidget*>(watched)->window()));
        if (!form)
            return false;
        const TWinControl* focus = form->ActiveControl();
        if (modifiers != Qt::AltModifier && focus && focus->TakesText())
            return false;
        return form->PressMnemonic(static_cast<char>('a' + (key->key() - Qt::Key_A)));
    }
};

// SIGTERM and SIGINT end the program as closing its window does: the handler
// only writes a byte, which the event loop reads and answers by quitting.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

std::unique_ptr<QObject> WatchSignals()
{
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte;
        while (read(signalPipe[0], &byte, 1) == 1) { }
        QCoreApplication::quit();
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A display server that goes away mid-write would otherwise end the
    // program silently with SIGPIPE; ignored, the write fails and Qt says
    // the connection broke and exits with a non-zero status.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    return notifier;
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv)
{
    // A platform chosen by hand is left to Qt. Otherwise, with no display to
    // reach (a plain ssh session, a server that is gone) say so in one line
    // and end, rather than let Qt abort with advice that does not apply.
    const bool chosen =
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || std::any_of(argv + 1, argv + argc, [](const char* a) {
            return std::strcmp(a, "-platform") == 0 || std::strcmp(a, "--platform") == 0;
        });
    if (!chosen) {
        const std::string missing = MissingDisplay();
        if (!missing.empty()) {
            const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
            std::fprintf(stderr, "%s: %s\n", slash ? slash + 1 : argc > 0 ? argv[0] : "ZELVIK", missing.c_str());
            std::exit(1);
        }
        // A Wayland session gets a native Wayland window, with X11 as the fallback.
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    }
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

// --- TApplication

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr)
    , qt_(StartQt(argc, argv))
    , keyRouter_(std::make_unique<KeyRouter>())
{
    Application = this;
    Title = TitleFromPath(FromQString(QCoreApplication::applicationFilePath()));
    // The class of WM_CLASS, which task bars match with the desktop entry's
    // StartupWMClass.
    QCoreApplication::setApplicationName(ToQString(Title));
    qt_->installEventFilter(keyRouter_.get());
    InstallAccessibility();
    signalWatch_ = WatchSignals();
}

void TApplication::SetDesktopId(const String& id)
{
    const QString name = ToQString(id);
    QGuiApplication::setDesktopFileName(name);
    // The icon built into the program is the installed one; looking it up in
    // the icon themes would cost a fifth of the start-up. Task bars and
    // window lists use the small sizes.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

TApplication::~TApplication()
{
    DestroyComponents();
    signalWatch_.reset();
    qt_->removeEventFilter(keyRouter_.get());
    if (Application == this)
        Application = nullptr;
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    return QApplication::exec();
}

String TApplication::TitleFromPath(const String& path)
{
    const QFileInfo info(ToQString(path));
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return FromQString(name);
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    // The handler, or an error box's event loop, may free the sender and its
    // form: the handler runs from a copy, and the form is found first and
    // watched through its window, which goes when it goes.
    const TNotifyEvent call = handler;
    TForm* form = nullptr;
    if (auto* component = dynamic_cast<TComponent*>(sender))
        form = dynamic_cast<TForm*>(component->Owner());
    const QPointer<QWidget> formAlive = form ? form->Widget() : nullptr;
    try {
        call(sender);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    if (form && formAlive)
        form->AfterEvent();
}

String TApplication::ErrorText(const String& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void TApplication::ShowException(const std::exception& e)
{
    if (openErrorBoxes_ >= MaxErrorBoxes)
        return;
    QMessageBox box(QMessageBox::Critical, ToQString(Title), ToQString(ErrorText(e.what())), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    ++openErrorBoxes_;
    box.exec();
    --openErrorBoxes_;
}

void TApplication::QueueException(const std::exception& e)
{
    QTimer::singleShot(0, qt_.get(), [this, message = String(e.what())] { ShowException(Exception(message)); });
}

} // namespace toolkit
