// SPDX-License-Identifier: MIT
// The window as start-up leaves it: every control of the layout in its place
// with its text, colours, visibility and tab order; the window's own
// properties; and what the player sees before the first game.

#include "TestMain.h"
#include "toolkit/DialogFont.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

using namespace toolkit;

// Checks the form against a table of its layout, against its fields and against pictures of the
// drawn window. The table rows feed one generic function that finds each control by name and picks
// further checks by its class. The picture tests call Grab and read single pixels whose positions
// follow from the same bounds, so a moved control needs both its row and those pixels changed.
// Some functions alter the form or the controls, which is why init and cleanup surround each
// function and row.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // Despite its name this starts no play: startUpState finds level 0 and both timers off right
    // after it.
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    // Bounds are relative to the parent, not to the window. LevelBox at 56, 328 in MainPanel,
    // itself at 420, 0, therefore appears at 476, 328 in the window, which is where startUpPicture
    // looks for its colour.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tabOrder");
        // The defaults suit drawn controls, whose tab order is not compared. An empty text is
        // compared just for labels, buttons and edits, so for a panel it states nothing.
        auto row = [](const char* name, const char* parent, QRect bounds, bool visible, const char* text = "",
                      int tabOrder = -1) {
            QTest::newRow(name) << name << parent << bounds << visible << text << tabOrder;
        };
        row("Ball", "ZELVIKForm", {180, 151, 30, 29}, true);
        row("LoseLabel", "ZELVIKForm", {80, 84, 225, 20}, false, "Oooooops You Lost   Ha Ha Ha");
        row("OverLabel", "ZELVIKForm", {144, 112, 98, 20}, false, "GAME OVER");
        row("PauseLabel", "ZELVIKForm", {28, 196, 360, 20}, false, "Game Paused Press P or Pause button to continue");
        row("WinLabel", "ZELVIKForm", {44, 76, 307, 20}, false, "Yipeeeeeeeee You Won - I am impressed!!!");
        row("TLShape", "ZELVIKForm", {4, 4, 24, 24}, true);
        row("BLShape", "ZELVIKForm", {4, 332, 24, 24}, true);
        row("R1Shape", "ZELVIKForm", {94, 95, 24, 24}, true);
        row("NoMoreLabel", "ZELVIKForm", {96, 236, 210, 20}, false, "Sorry there are no more levels");
        row("R2Shape", "ZELVIKForm", {394, 245, 24, 24}, true);
        row("TrickyLabel", "ZELVIKForm", {68, 144, 275, 20}, false, "Now things are going to get a bit tricky!!");
        row("FasterLabel", "ZELVIKForm", {120, 144, 162, 20}, false, "We're gonna get faster");
        row("MainPanel", "ZELVIKForm", {420, 0, 141, 361}, true, "", 0);
        row("NextButton", "ZELVIKForm", {160, 232, 75, 25}, true, "Next Level?", 1);
        row("InstructBox", "ZELVIKForm", {16, 20, 385, 309}, true, "", 2);
        row("ScoreLabel", "MainPanel", {44, 252, 28, 13}, true, "Score");
        row("TimerLabel", "MainPanel", {28, 292, 44, 13}, true, "Time Left");
        row("MovePanel", "MainPanel", {4, 136, 133, 97}, true, "", 0);
        row("RestartButton", "MainPanel", {28, 16, 85, 29}, true, "&Start", 1);
        row("ScoreBox", "MainPanel", {80, 248, 53, 21}, true, "0", 2);
        row("TimeBox", "MainPanel", {80, 288, 53, 21}, true, "60", 3);
        row("PauseButton", "MainPanel", {28, 84, 85, 29}, true, "&Pause", 4);
        row("LevelBox", "MainPanel", {56, 328, 41, 17}, true, " Level 1", 5);
        row("CheatButton", "MainPanel", {28, 52, 85, 25}, true, "Cheat", 6);
        row("UpButton", "MovePanel", {44, 4, 45, 25}, true, "&Up", 0);
        row("DownButton", "MovePanel", {44, 68, 45, 25}, true, "&Down", 1);
        row("LeftButton", "MovePanel", {4, 36, 45, 25}, true, "&Left", 2);
        row("RightButton", "MovePanel", {84, 36, 45, 25}, true, "&Right", 3);
    }

    // Runs once per row. Position and visibility are checked for every control; size, text and tab
    // order depend on what the control turns out to be.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        QFETCH(int, tabOrder);
        auto* control = Find<TControl>(qPrintable(name));
        // A failed check leaves the function here, so a name that finds nothing does not reach the
        // dereferences below.
        QVERIFY(control);
        QCOMPARE(QString::fromStdString(control->GetParent()->Name), parent);
        QCOMPARE(control->Left(), bounds.left());
        QCOMPARE(control->Top(), bounds.top());
        QCOMPARE(control->Visible(), visible);
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            // A label takes the size of its caption; the substituted face
            // carries the classic face's line height, and its cells keep
            // every caption within 2 pixels of the layout's width.
            QCOMPARE(QString::fromStdString(label->Caption()), text);
            // The width alone has a tolerance: a caption laid out at 225 passes from 223 to 227,
            // while the height must match exactly.
            QVERIFY2(std::abs(label->Width() - bounds.width()) <= 2, qPrintable(QString::number(label->Width())));
            QCOMPARE(label->Height(), bounds.height());
        } else {
            QCOMPARE(control->Width(), bounds.width());
            QCOMPARE(control->Height(), bounds.height());
        }
        if (auto* button = dynamic_cast<TButton*>(control))
            QCOMPARE(QString::fromStdString(button->Caption()), text);
        if (auto* edit = dynamic_cast<TEdit*>(control))
            QCOMPARE(QString::fromStdString(edit->Text()), text);
        // Windowed controls have a Qt widget of their own, so its real geometry is compared as
        // well as the bounds the control reports.
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            QCOMPARE(windowed->TabOrder(), tabOrder);
            QCOMPARE(windowed->Widget()->geometry(), bounds);
        }
    }

    void windowProperties()
    {
        QWidget* window = ZELVIKForm->Widget();
        QCOMPARE(window->windowTitle(), QStringLiteral("Hobrenne ~ Quenlar"));
        QCOMPARE(window->size(), QSize(561, 361));
        // Equal minimum and maximum sizes are what keep the player from resizing the window.
        QCOMPARE(window->minimumSize(), QSize(561, 361));
        QCOMPARE(window->maximumSize(), QSize(561, 361));
        QCOMPARE(ZELVIKForm->ClientWidth(), 561);
        QCOMPARE(ZELVIKForm->ClientHeight(), 361);
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // The mask strips the hint bits and leaves the window type, which must be a plain window
        // and not a dialog.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        // The form goes on reporting the font name it was given, while the widget draws with the
        // substituted family.
        QCOMPARE(ZELVIKForm->Font().Name, String("MS Sans Serif"));
        QCOMPARE(ZELVIKForm->Font().Height, -11);
        QCOMPARE(window->font().family(), QStringLiteral("Liberation Sans"));
    }

    // The folder goes, then the last extension only, and letters after the first become lower
    // case: /x/MY.GAME.BIN gives MY.GAME and then My.game. A single letter has nothing left to
    // lower.
    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("game") << "/usr/games/ZELVIK"
                              << "Zelvik";
        QTest::newRow("extension") << "/opt/ZELVIK.EXE"
                                   << "Zelvik";
        QTest::newRow("one letter") << "Z"
                                    << "Z";
        QTest::newRow("two dots") << "/x/MY.GAME.BIN"
                                  << "My.game";
    }

    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(TApplication::TitleFromPath(path.toStdString())), title);
    }

    void formBuiltInItsOwnFont()
    {
        // A form is built with the controls' dialog font as the application's
        // (so no other face is loaded for nothing); the desktop's font is the
        // application's again once it is built, for menus and message boxes.
        struct Probe : TForm {
            // The base class is constructed before the member, so the font is sampled after TForm
            // is built but while CreateForm is still running.
            explicit Probe(TComponent* owner)
                : TForm(owner)
                , during(QApplication::font())
            {
            }
            QFont during;
        };
        const QFont desktop = QApplication::font();
        Probe* probe = nullptr;
        Application->CreateForm(probe);
        QVERIFY(probe);
        QCOMPARE(probe->during, ToQFont(TFont {}));
        // The desktop font was read before the form was created; this fails if CreateForm leaves
        // its temporary font in place.
        QCOMPARE(QApplication::font(), desktop);
        delete probe;
    }

    void hiddenLabelSizes()
    {
        // A hidden label works its size out only when it is needed: read, or
        // shown. Bounds given after its caption still win over its size.
        auto* label = new TLabel(ZELVIKForm);
        label->Visible = false;
        label->Parent = ZELVIKForm;
        label->Font = TFont {"MS Sans Serif", -16, clWhite};
        label->Caption = "GAME OVER";
        // Reading the width forces the pending size to be worked out. OverLabel has the same
        // caption, so the widths must agree.
        QCOMPARE(label->Width(), ZELVIKForm->OverLabel->Width());
        QCOMPARE(label->Height(), 20);
        // This caption leaves a size pending again. SetBounds must cancel it, or showing the label
        // would replace 100 x 30 with the size of the text.
        label->Caption = "GAME OVER, TWICE";
        label->SetBounds(10, 10, 100, 30);
        label->Visible = true;
        QCOMPARE(QRect(label->Left(), label->Top(), label->Width(), label->Height()), QRect(10, 10, 100, 30));
        delete label;
    }

    // The timers have their intervals but are not enabled, and mode '\0' with zero steps means
    // that no direction has been chosen.
    void startUpState()
    {
        const auto* f = ZELVIKForm;
        QCOMPARE(f->ScoreBox->Text(), String("0"));
        QCOMPARE(f->TimeBox->Text(), String("60"));
        QCOMPARE(f->LevelBox->Text(), String(" Level 1"));
        QVERIFY(!f->BallTimer->Enabled() && !f->GameTimer->Enabled());
        QVERIFY(!f->BallTimer->Running() && !f->GameTimer->Running());
        QCOMPARE(f->BallTimer->Interval(), 500u);
        QCOMPARE(f->GameTimer->Interval(), 700u);
        QCOMPARE(f->Color(), clBtnFace);
        QCOMPARE(f->Level, 0);
        QCOMPARE(f->Mode, '\0');
        QCOMPARE(f->StepX, 0);
        QCOMPARE(f->StepY, 0);
        QCOMPARE(f->Score, 0);
        QVERIFY(!f->Paused && !f->HitTopLeft && !f->HitBottomLeft && !f->HitTopRight && !f->HitBottomRight &&
                !f->HitInner1 && !f->HitInner2);
        // The focus follows tab order 0 down the layout: MainPanel, then MovePanel, then UpButton.
        QCOMPARE(f->ActiveControl(), f->UpButton);
    }

    void instructions()
    {
        const auto lines = ZELVIKForm->InstructBox->Lines();
        // Checked first because the indexes below reach 22, the last of 23 lines.
        QCOMPARE(lines.size(), std::size_t(23));
        QCOMPARE(lines[0], String(43, ' ') + "LEVELS 1, 2 AND 3");
        QCOMPARE(lines[11], String(42, ' ') + "LEVELS 4, 5 AND 6");
        // The two trailing spaces are part of the expected text, as are the differing indents of
        // the two headings, 43 and 42.
        QCOMPARE(lines[4], String("not let your ball try to go outside the boundaries of the window or you lose.  "));
        QCOMPARE(lines[7], String());
        QCOMPARE(lines[22], String("cheat button to start at level 4."));
        // The caret waits at the start of the text, where typing and a screen
        // reader begin.
        QCOMPARE(static_cast<QPlainTextEdit*>(ZELVIKForm->InstructBox->Widget())->textCursor().position(), 0);
    }

    // InstructBox spans x 16 to 400 and y 20 to 328, and this decides which pixels of its
    // neighbours can be seen.
    void startUpPicture()
    {
        const QImage image = Grab();
        QCOMPARE(image.size(), QSize(561, 361));
        const QColor yellow(255, 255, 0), red(255, 0, 0), face = ToQColor(clBtnFace);
        // The instructions cover the ball, R1Shape and the Next Level button.
        QCOMPARE(image.pixelColor(195, 165), yellow);
        // The last pixel of NextButton: 160 + 75 - 1 = 234 and 232 + 25 - 1 = 256. Yellow here
        // means that the button is covered right to its corner.
        QCOMPARE(image.pixelColor(234, 256), yellow);
        QCOMPARE(image.pixelColor(106, 107), yellow);
        // Of TLShape only its left 12 and top 16 pixels show; BLShape is whole.
        QCOMPARE(image.pixelColor(4, 15), red);
        QCOMPARE(image.pixelColor(22, 25), yellow);
        QCOMPARE(image.pixelColor(4, 340), red);
        QCOMPARE(image.pixelColor(27, 340), red);
        // Of R2Shape only the right 17 pixels show.
        QCOMPARE(image.pixelColor(396, 255), yellow);
        QCOMPARE(image.pixelColor(417, 255), red);
        // The side panel and its boxes.
        QCOMPARE(image.pixelColor(425, 5), face);
        QCOMPARE(image.pixelColor(60, 100), yellow);
        QCOMPARE(image.pixelColor(515, 343), QColor(128, 0, 128));
    }

    // The panel and the label have colours of their own, so a new form colour must not spread to
    // them. Black and red are tried in turn, to catch a control that picks up the form's colour on
    // a later change.
    void colourChangeKeepsPanelsAndGreenLabels()
    {
        auto* f = ZELVIKForm;
        // FasterLabel lies inside the area of the instructions, so it would be hidden behind them
        // in the picture.
        f->InstructBox->Visible = false;
        f->FasterLabel->Visible = true;
        f->Color = clBlack;
        QImage image = Grab();
        QCOMPARE(image.pixelColor(10, 200), QColor(Qt::black));
        QCOMPARE(image.pixelColor(425, 5), ToQColor(clBtnFace));
        QCOMPARE(image.pixelColor(121, 145), QColor(0, 128, 0));
        f->Color = clRed;
        image = Grab();
        QCOMPARE(image.pixelColor(10, 200), QColor(Qt::red));
        QCOMPARE(image.pixelColor(425, 5), ToQColor(clBtnFace));
        QCOMPARE(image.pixelColor(121, 145), QColor(0, 128, 0));
    }

    void stacking()
    {
        // Drawn controls lie below windowed ones whatever the order of creation.
        auto* f = ZELVIKForm;
        f->InstructBox->Visible = false;
        // At left 420 the ball lies wholly under MainPanel, and its middle shows the panel's
        // colour.
        f->Ball->Top = 91;
        f->Ball->Left = 420;
        QImage image = Grab();
        QCOMPARE(image.pixelColor(435, 105), ToQColor(clBtnFace));
        // From 390 the 30 pixel wide ball ends at 419, just short of the panel at 420: its middle
        // shows teal and the panel begins untouched beside it.
        f->Ball->Left = 390;
        image = Grab();
        QCOMPARE(image.pixelColor(404, 105), QColor(0, 128, 128));
        QCOMPARE(image.pixelColor(422, 105), ToQColor(clBtnFace));
    }
};

ZELVIK_TEST_MAIN(WindowTest)
#include "tst_window.moc"
