// SPDX-License-Identifier: MIT
// What a screen reader reads: every windowed control's name and role, and the
// play field's description following the state of play. Drawn controls get
// their stand-ins only once an assistive tool listens, and a diagonal ball
// step, which moves the ball twice, moves its stand-in once. (What a screen
// reader finds over the bus is checked by atspi_check.)

#include "TestMain.h"
#include "toolkit/Accessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

using namespace toolkit;

class AccessibilityTest : public QObject {
    Q_OBJECT

    static QAccessibleInterface* Of(TWinControl* control)
    {
        return QAccessible::queryAccessibleInterface(control->Widget());
    }

private slots:
    void init() { NewGame(); }
    // Accessibility is switched off again even when a test fails half-way,
    // so the next test starts as a program nobody listens to does.
    void cleanup()
    {
        QAccessible::setActive(false);
        EndGame();
    }

    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        const int button = QAccessible::Button, text = QAccessible::EditableText, group = QAccessible::Grouping;
        QTest::newRow("window") << "ZELVIKForm"
                                << "Hobrenne ~ Quenlar" << int(QAccessible::Window);
        QTest::newRow("Start") << "RestartButton"
                               << "Start" << button;
        QTest::newRow("Cheat") << "CheatButton"
                               << "Cheat" << button;
        QTest::newRow("Pause") << "PauseButton"
                               << "Pause" << button;
        QTest::newRow("Up") << "UpButton"
                            << "Up" << button;
        QTest::newRow("Down") << "DownButton"
                              << "Down" << button;
        QTest::newRow("Left") << "LeftButton"
                              << "Left" << button;
        QTest::newRow("Right") << "RightButton"
                               << "Right" << button;
        QTest::newRow("Next Level") << "NextButton"
                                    << "Next Level?" << button;
        QTest::newRow("score") << "ScoreBox"
                               << "Score" << text;
        QTest::newRow("time") << "TimeBox"
                              << "Time Left" << text;
        QTest::newRow("level") << "LevelBox"
                               << "Level" << text;
        QTest::newRow("instructions") << "InstructBox"
                                      << "Instructions" << text;
        QTest::newRow("side panel") << "MainPanel"
                                    << "Side panel" << group;
        QTest::newRow("direction buttons") << "MovePanel"
                                           << "Direction buttons" << group;
    }

    void namesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        auto* c = control == "ZELVIKForm" ? ZELVIKForm : Find<TWinControl>(qPrintable(control));
        QAccessibleInterface* face = Of(c);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(int(face->role()), role);
    }

    void standInsOnlyWhileAToolListens()
    {
        QVERIFY(!QAccessible::isActive());
        QVERIFY(!ZELVIKForm->Ball->StandIn() && !ZELVIKForm->ScoreLabel->StandIn() && !ZELVIKForm->Announcer());
        QAccessible::setActive(true);
        QVERIFY(ZELVIKForm->Ball->StandIn() && ZELVIKForm->ScoreLabel->StandIn());
        // Where Qt announces messages itself (6.8), no object stands in for that.
        QCOMPARE(ZELVIKForm->Announcer() != nullptr, !ZELVIK_QT_ANNOUNCES);
        QAccessible::setActive(false);
    }

    // Stand-ins draw nothing: the window looks the same with them, in play
    // and with messages showing.
    void standInsChangeNothingSeen()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        BallSteps(2);
        GameWon();
        QCoreApplication::processEvents();
        const QImage without = Grab();
        QAccessible::setActive(true);
        QCoreApplication::processEvents();
        QVERIFY(f->WinLabel->StandIn() && f->WinLabel->StandIn()->isVisible());
        const QImage with = Grab();
        QAccessible::setActive(false);
        QCOMPARE(with, without);
    }

    // The ball's two moves of a diagonal step reach its stand-in as one, after
    // the handler.
    void diagonalStepMovesTheStandInOnce()
    {
        QAccessible::setActive(true);
        ZELVIKForm->CheatButton->Click();
        QCoreApplication::processEvents();
        QWidget* standIn = ZELVIKForm->Ball->StandIn();
        BallSteps(1);
        QCOMPARE(standIn->geometry(), QRect(180, 151, 30, 29));
        QCoreApplication::processEvents();
        QCOMPARE(standIn->geometry(), QRect(210, 181, 30, 29));
        QAccessible::setActive(false);
    }

    // Where each shape is, as a screen reader reads it: the grid cell that
    // holds its middle, counted from 1 as a player counts, after a step too.
    void shapesHeardByTheirCell_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("diagonal");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("cell");
        QTest::newRow("the ball at the start") << "Ball" << false << 0 << "column 7, row 6";
        QTest::newRow("the ball a step down") << "Ball" << false << 1 << "column 7, row 7";
        QTest::newRow("the ball a diagonal step") << "Ball" << true << 1 << "column 8, row 7";
        QTest::newRow("top-left target") << "TLShape" << false << 0 << "column 1, row 1";
        QTest::newRow("bottom-left target") << "BLShape" << false << 0 << "column 1, row 12";
        QTest::newRow("first inner target") << "R1Shape" << false << 0 << "column 4, row 4";
        QTest::newRow("second inner target") << "R2Shape" << false << 0 << "column 14, row 9";
        QTest::newRow("diagonal top-left target") << "TLShape" << true << 0 << "column 3, row 2";
        QTest::newRow("diagonal first inner target") << "R1Shape" << true << 0 << "column 5, row 4";
    }

    void shapesHeardByTheirCell()
    {
        QFETCH(QString, shape);
        QFETCH(bool, diagonal);
        QFETCH(int, steps);
        QFETCH(QString, cell);
        QAccessible::setActive(true);
        (diagonal ? ZELVIKForm->CheatButton : ZELVIKForm->RestartButton)->Click();
        BallSteps(steps);
        QCoreApplication::processEvents();
        QWidget* standIn = Find<TShape>(qPrintable(shape))->StandIn();
        QVERIFY(standIn);
        QCOMPARE(QAccessible::queryAccessibleInterface(standIn)->text(QAccessible::Description), cell);
    }

    void playFieldFollowsTheGame()
    {
        auto* f = ZELVIKForm;
        auto description = [f] { return Of(f)->text(QAccessible::Description); };
        QCOMPARE(description(), QStringLiteral("Play field, before the first game"));
        f->RestartButton->Click();
        QCOMPARE(description(), QStringLiteral("Play field, level 1, in play"));
        f->PauseButton->Click();
        QCOMPARE(description(), QStringLiteral("Play field, level 1, paused"));
        f->PauseButton->Click();
        f->ScoreBox->Text = "6";
        f->BallTimer->Timer();
        QCOMPARE(description(), QStringLiteral("Play field, level 1, won"));
        // Two pauses after a win run the clock again, and it can run out: the
        // loss came last, though the win's message still shows beside it.
        f->PauseButton->Click();
        f->PauseButton->Click();
        f->TimeBox->Text = "0";
        f->GameTimer->Timer();
        QVERIFY(f->WinLabel->Visible && f->LoseLabel->Visible);
        QCOMPARE(description(), QStringLiteral("Play field, level 1, lost, game over"));
        f->RestartButton->Click();
        f->ScoreBox->Text = "6";
        f->BallTimer->Timer();
        f->Level = 6;
        f->NextButton->Click();
        QCOMPARE(description(), QStringLiteral("Play field, level 6, finished, there are no more levels"));
        f->CheatButton->Click();
        f->TimeBox->Text = "0";
        f->GameTimer->Timer();
        f->GameTimer->Timer();
        QCOMPARE(description(), QStringLiteral("Play field, level 4, lost, game over"));
    }
};

ZELVIK_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
