// SPDX-License-Identifier: MIT
// Steering and pause: a direction button sets one step and, off the diagonal
// levels, the mode, acting from the next ball step; Pause freezes the ball and
// the time and resumes them where they were, in any state.

#include "TestMain.h"

using namespace toolkit;

// Plays the form through its own buttons and checks where the ball goes and what Pause holds
// still. Functions that need a game in play click Start themselves, then let BallSteps and
// CountdownTicks advance the ball and the clock by a set number of ticks. The state lives in the
// global ZELVIKForm, so init and cleanup bracket each function and each data row. Expected
// positions count from the ball's start at 180, 151.
class SteeringTest : public QObject {
    Q_OBJECT
private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    // The axis a button does not steer is expected at 30, so Left from T gives -30, 30. On 'D' the
    // letter stays and only the sign of a step changes.
    void directions_data()
    {
        QTest::addColumn<char>("modeBefore");
        QTest::addColumn<QString>("button");
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::newRow("Up from L") << 'L' << "UpButton" << 'T' << 30 << -30;
        QTest::newRow("Down from T") << 'T' << "DownButton" << 'T' << 30 << 30;
        QTest::newRow("Left from T") << 'T' << "LeftButton" << 'L' << -30 << 30;
        QTest::newRow("Right from 0") << '\0' << "RightButton" << 'L' << 30 << 30;
        QTest::newRow("Up on a diagonal") << 'D' << "UpButton" << 'D' << 30 << -30;
        QTest::newRow("Left on a diagonal") << 'D' << "LeftButton" << 'D' << -30 << 30;
    }

    void directions()
    {
        QFETCH(char, modeBefore);
        QFETCH(QString, button);
        QFETCH(char, mode);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        // Set after Start, so that the button meets the row's mode and not the one Start leaves.
        f->Mode = modeBefore;
        Find<TButton>(qPrintable(button))->Click();
        QCOMPARE(f->Mode, mode);
        QCOMPARE(f->StepX, stepX);
        QCOMPARE(f->StepY, stepY);
        // Nothing moves until the next step.
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 151));
    }

    // Up leaves StepY at -30, but mode 'L' moves the ball by StepX alone: 151 - 30 = 121, then 180
    // - 30 = 150 with the top still 121.
    void upThenLeftTurnsBackToHorizontal()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        f->RightButton->Click();
        f->UpButton->Click();
        BallSteps(1);
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 121));
        f->LeftButton->Click();
        BallSteps(1);
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(150, 121));
    }

    void pauseAndResume()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        BallSteps(2);
        CountdownTicks(3);
        f->PauseButton->Click();
        QVERIFY(f->Paused);
        QCOMPARE(f->Color(), clBlack);
        QVERIFY(f->PauseLabel->Visible());
        QVERIFY(!f->BallTimer->Enabled() && !f->GameTimer->Enabled());
        QVERIFY(!f->BallTimer->Running() && !f->GameTimer->Running());
        // Steering while paused takes effect after the resume.
        f->LeftButton->Click();
        // Read just before the resume: exactly one more period may start, so a resume that
        // restarted the ball timer twice would fail.
        const unsigned ballPeriods = f->BallTimer->PeriodsStarted();
        f->PauseButton->Click();
        QVERIFY(!f->Paused);
        QCOMPARE(f->Color(), clBtnFace);
        QVERIFY(!f->PauseLabel->Visible());
        QVERIFY(f->BallTimer->Running() && f->GameTimer->Running());
        QCOMPARE(f->BallTimer->PeriodsStarted(), ballPeriods + 1);
        QCOMPARE(f->TimeBox->Text(), String("57"));
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 211));
        BallSteps(1);
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(150, 211));
    }

    // Two presses pause and resume an idle form, which leaves both timers enabled at level 0. With
    // no mode set the ball steps move nothing until Down is clicked.
    void pauseBeforeTheFirstGame()
    {
        auto* f = ZELVIKForm;
        f->PauseButton->Click();
        f->PauseButton->Click();
        QCOMPARE(f->Level, 0);
        QVERIFY(f->BallTimer->Enabled() && f->GameTimer->Enabled());
        QVERIFY(f->InstructBox->Visible());
        BallSteps(2);
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 151));
        f->DownButton->Click();
        BallSteps(1);
        QCOMPARE(f->Ball->Top(), 181);
        // Sixty ticks take the time from 60 to 0 without a loss; the tick after that loses.
        CountdownTicks(60);
        QCOMPARE(f->TimeBox->Text(), String("0"));
        CountdownTicks(1);
        QVERIFY(f->LoseLabel->Visible());
        QVERIFY(f->InstructBox->Visible());
    }

    void startWhilePaused()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        f->PauseButton->Click();
        f->RestartButton->Click();
        QVERIFY(!f->Paused && !f->PauseLabel->Visible());
        QCOMPARE(f->Color(), clBtnFace);
        QVERIFY(f->BallTimer->Running() && f->GameTimer->Running());
    }
};

ZELVIK_TEST_MAIN(SteeringTest)
#include "tst_steering.moc"
