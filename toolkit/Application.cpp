// SPDX-License-Identifier: MIT
// The application: Qt started (or the reason it cannot be, told in one
// line), the keyboard's mnemonics routed to every form, SIGTERM and SIGINT
// answered as closing the window is, and every event handler run through one
// guard that shows what it raises in an error box.

#include "Application.h"

#include "Accessible.h"
#include "DialogFont.h"
#include "Forms.h"
#include "QtBridge.h"
#include "System.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace toolkit {

TApplication* Application = nullptr;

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
        // The key's letter, or under a layout without Latin letters the
        // Latin letter of its place.
        char letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z
            ? static_cast<char>('a' + (key->key() - Qt::Key_A))
            : WindowSystem::Current().LatinLetter(key);
        if (!letter)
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
        return form->PressMnemonic(letter);
    }
};

// Set when the system asked the program to end: Qt may answer such a
// request while it sets the window up, before the event loop runs, and a
// quit then would be lost, as the loop starts afresh.
bool endAsked = false;
// Run's event loop is running: an error box's end is then the game's end.
bool mainLoopRunning = false;

std::unique_ptr<QApplication> StartQt(int& argc, char** argv)
{
    // From here on a request to end the program is kept until the event
    // loop answers it, however early it comes.
    CatchEndRequests();
    // With no display to reach (a plain ssh session, a server that is gone,
    // a platform chosen by hand that cannot start) say so in one line and
    // start nothing, rather than let Qt abort with advice that does not
    // apply: Run then returns the failure.
    std::string chosen = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            chosen = argv[i + 1];
    PrepareLooks(chosen);
    DisplayCheck check = PrepareDisplay(chosen);
    if (!check.missing.empty()) {
        std::string name = argc > 0 ? argv[0] : "ZELVIK";
        name.erase(0, name.find_last_of("/\\") + 1);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), check.missing.c_str());
        return nullptr;
    }
    auto qt = std::make_unique<QApplication>(argc, argv);
    // What the check held goes once Qt has reached the display itself.
    check.held.reset();
    return qt;
}

} // namespace

// --- TApplication

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr)
    , qt_(StartQt(argc, argv))
    , keyRouter_(std::make_unique<KeyRouter>())
{
    Application = this;
    if (!qt_)
        return;
    // From the program's file; where it has none (in a page), from the name
    // it was started by.
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty() && !QCoreApplication::arguments().isEmpty())
        path = QCoreApplication::arguments().constFirst();
    Title = TitleFromPath(FromQString(path));
    // The class of WM_CLASS, which task bars match with the desktop entry's
    // StartupWMClass.
    QCoreApplication::setApplicationName(ToQString(Title));
    LoadShippedFaces();
    qt_->installEventFilter(keyRouter_.get());
    InstallAccessibility([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TForm*>(ControlOf(window)))
                form->CreateStandIns();
    });
    HandlerCaller = [this](const TNotifyEvent& handler, TObject* sender) { Dispatch(handler, sender); };
    TForm::PaintFailed = [this](const std::exception& e) { QueueException(e); };
    // An end request leaves every event loop (an error box's too) and leaves
    // the windows as they are: closing them first would hide them, which on
    // Wayland can abort the program (docs/desktops.md, "Ending on Wayland").
    signalWatch_ = WatchEndRequests([] {
        endAsked = true;
        QCoreApplication::exit(0);
    });
}

void TApplication::SetDesktopId(const String& id)
{
    if (!qt_)
        return;
    QGuiApplication::setDesktopFileName(ToQString(id));
    iconWanted_ = true;
}

namespace {

// The icon built into the program is the installed one; looking it up in
// the icon themes would cost a fifth of the start-up. Task bars and window
// lists use the small sizes. Read as PNG: letting Qt guess the format would
// try other image readers first.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/icons/%1.png").arg(size), "PNG")));
    return icon;
}

// Gives every window the program's icon once the main window has been drawn
// for the first time, so that decoding it does not hold up the first
// picture; or a moment after the window is shown, should it not be drawn at
// once (opened on a workspace nobody is looking at).
class IconAfterFirstPaint : public QObject {
public:
    explicit IconAfterFirstPaint(QWidget* window)
        : QObject(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(500, this, &IconAfterFirstPaint::Give);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &IconAfterFirstPaint::Give);
        return false;
    }

private:
    void Give()
    {
        if (given_)
            return;
        given_ = true;
        QApplication::setWindowIcon(ProgramIcon());
        deleteLater();
    }
    bool given_ = false;
};

} // namespace

TApplication::FormFont::FormFont()
    : desktop_(std::make_unique<QFont>(QApplication::font()))
{
    QApplication::setFont(ToQFont(TFont {}));
}

TApplication::FormFont::~FormFont()
{
    QApplication::setFont(*desktop_);
}

bool TApplication::Started() const
{
    return qt_ != nullptr;
}

TApplication::~TApplication()
{
    DestroyComponents();
    signalWatch_.reset();
    TForm::PaintFailed = nullptr;
    HandlerCaller = nullptr;
    if (qt_)
        qt_->removeEventFilter(keyRouter_.get());
    if (Application == this)
        Application = nullptr;
}

int TApplication::Run()
{
    if (!qt_)
        return 1;
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    if (iconWanted_ && WindowSystem::Current().ShowsWindowIcon())
        new IconAfterFirstPaint(mainForm_->Widget());
    mainLoopRunning = true;
    const int status = endAsked ? 0 : QApplication::exec();
    mainLoopRunning = false;
    // Before the forms go: destroying them would destroy their windows.
    WindowSystem::Current().EndProcess(status);
    return status;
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
    WindowSystem::Current().RaiseWhenShown(&box);
    // A screen reader tells the first box as it opens, but one opened over
    // another only by the focus moving to its OK (Orca): its message is
    // announced once it shows, as every box's is where the box's message is
    // not read at all.
    if ((!WindowSystem::Current().BoxMessageRead() || openErrorBoxes_ > 1) && AssistiveToolListening())
        QTimer::singleShot(0, &box, [&box] { Announce(&box, box.windowTitle() + ". " + box.text()); });
    box.exec();
    // Ended while the box was up in play: as after the main event loop,
    // before the box's window is destroyed. (A box that says the game could
    // not start returns, and the start's failure stays the status.)
    if (endAsked && mainLoopRunning)
        WindowSystem::Current().EndProcess(0);
    --openErrorBoxes_;
}

void TApplication::QueueException(const std::exception& e)
{
    QTimer::singleShot(0, qt_.get(), [this, message = String(e.what())] { ShowException(Exception(message)); });
}

} // namespace toolkit
