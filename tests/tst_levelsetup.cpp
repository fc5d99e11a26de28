// SPDX-License-Identifier: MIT
// Level set-up: each level's ball speed, time and target places; what every
// new level clears and shows; Start and Cheat from before the first game, in
// play, paused, lost, won and finished.

#include "TestMain.h"

using namespace toolkit;

// Checks the state in which a level starts. startLevel() spoils the form's fields, calls
// StartLevel() directly and compares the result with its row, while startAndCheat() brings play
// into one of six states and then calls the handler of Start or Cheat. Both rely on init() to set
// up a game before every row, so nothing carries over. The last test counts timer periods across a
// second Start.
class LevelSetupTest : public QObject {
    Q_OBJECT
private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    // Levels 4 to 6 end in mode 'D' whatever modeBefore was, while 1 to 3 keep what they are
    // given. R2Shape has no column, as startLevel() expects it at (394, 245) in every row.
    void startLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<char>("modeBefore");
        QTest::addColumn<unsigned>("interval");
        QTest::addColumn<QString>("time");
        QTest::addColumn<char>("mode");
        QTest::addColumn<QPoint>("topLeftMarker");
        QTest::addColumn<QPoint>("bottomLeftMarker");
        QTest::addColumn<QPoint>("innerMarker");
        const QPoint tl(4, 4), bl(4, 332), r1(94, 95), dtl(64, 34), dbl(34, 302), dr1(124, 95);
        // Each level's ball step and time: the level table is held to them
        // here. (The soak suite's model writes them once more, as its own:
        // a model that read the table could not catch a fault in it.)
        const auto row = [&](const char* name, int level, char before, char mode, unsigned interval, const char* time,
                             bool diagonal) {
            QTest::newRow(name) << level << before << interval << QString(time) << mode << (diagonal ? dtl : tl)
                                << (diagonal ? dbl : bl) << (diagonal ? dr1 : r1);
        };
        row("1", 1, 'T', 'T', 500, "60", false);
        row("2 keeps L", 2, 'L', 'L', 400, "50", false);
        row("3 keeps T", 3, 'T', 'T', 300, "40", false);
        row("4", 4, 'T', 'D', 500, "60", true);
        row("5", 5, 'L', 'D', 400, "50", true);
        row("6", 6, 'D', 'D', 300, "40", true);
        // Out of range: speed, time and markers stay as the window began.
        QTest::newRow("0") << 0 << '\0' << 500u << "60" << '\0' << tl << bl << r1;
        // The interval is written 500u because Qt Test checks a value's type against its column's,
        // and a plain 500 is an int. Level 7 still has to pass the checks on ball, labels, flags
        // and timers, and its box reads " Level 7".
        QTest::newRow("7") << 7 << 'L' << 500u << "60" << 'L' << tl << bl << r1;
    }

    void startLevel()
    {
        QFETCH(int, level);
        QFETCH(char, modeBefore);
        QFETCH(unsigned, interval);
        QFETCH(QString, time);
        QFETCH(char, mode);
        QFETCH(QPoint, topLeftMarker);
        QFETCH(QPoint, bottomLeftMarker);
        QFETCH(QPoint, innerMarker);
        auto* f = ZELVIKForm;
        // Leave the window in a played state to see what the set-up clears.
        f->Ball->Left = 0;
        f->Ball->Top = 1;
        f->Ball->Visible = false;
        f->TLShape->Visible = f->BLShape->Visible = f->R1Shape->Visible = f->R2Shape->Visible = false;
        // The spoilt values differ from those expected later: steps of -30 against 30, a score of
        // 3 against 0, flags true against false. A field the set-up left out would keep its value
        // and fail.
        f->StepX = f->StepY = -30;
        f->Score = 3;
        f->HitTopLeft = f->HitBottomLeft = f->HitTopRight = f->HitBottomRight = f->HitInner1 = f->HitInner2 = true;
        f->Paused = true;
        f->Color = clRed;
        f->WinLabel->Visible = f->FasterLabel->Visible = f->NextButton->Visible = f->NoMoreLabel->Visible = true;
        f->LoseLabel->Visible = f->OverLabel->Visible = f->PauseLabel->Visible = f->InstructBox->Visible =
            f->TrickyLabel->Visible = true;
        // StartLevel() takes no argument, so the row's level and mode reach it through the form.
        f->Level = level;
        f->Mode = modeBefore;

        StartLevel();

        QCOMPARE(f->BallTimer->Interval(), interval);
        QCOMPARE(QString::fromStdString(f->TimeBox->Text()), time);
        QCOMPARE(f->Mode, mode);
        QCOMPARE(QPoint(f->TLShape->Left, f->TLShape->Top), topLeftMarker);
        QCOMPARE(QPoint(f->BLShape->Left, f->BLShape->Top), bottomLeftMarker);
        QCOMPARE(QPoint(f->R1Shape->Left, f->R1Shape->Top), innerMarker);
        QCOMPARE(QPoint(f->R2Shape->Left, f->R2Shape->Top), QPoint(394, 245));
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 151));
        QCOMPARE(f->StepX, 30);
        QCOMPARE(f->StepY, 30);
        QVERIFY(f->Ball->Visible() && f->TLShape->Visible() && f->BLShape->Visible() && f->R1Shape->Visible() &&
                f->R2Shape->Visible());
        QVERIFY(!f->InstructBox->Visible() && !f->TrickyLabel->Visible() && !f->FasterLabel->Visible());
        QVERIFY(!f->LoseLabel->Visible() && !f->OverLabel->Visible() && !f->PauseLabel->Visible() &&
                !f->WinLabel->Visible() && !f->NoMoreLabel->Visible() && !f->NextButton->Visible());
        QCOMPARE(f->Color(), clBtnFace);
        QCOMPARE(f->Score, 0);
        QCOMPARE(f->ScoreBox->Text(), String("0"));
        QVERIFY(f->BallTimer->Enabled() && f->GameTimer->Enabled());
        QVERIFY(!f->Paused);
        QVERIFY(!f->HitTopLeft && !f->HitBottomLeft && !f->HitTopRight && !f->HitBottomRight && !f->HitInner1 &&
                !f->HitInner2);
        QCOMPARE(f->LevelBox->Text(), " Level " + std::to_string(level));
    }

    void startAndCheat_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("cheat");
        // Six states with two buttons make twelve rows. startAndCheat() branches on these very
        // words, and a name it does not know would quietly run as "in play".
        for (const char* state : {"first game", "in play", "paused", "lost", "won", "finished"}) {
            QTest::newRow(qPrintable(QString("Start, ") + state)) << state << false;
            QTest::newRow(qPrintable(QString("Cheat, ") + state)) << state << true;
        }
    }

    void startAndCheat()
    {
        QFETCH(QString, before);
        QFETCH(bool, cheat);
        auto* f = ZELVIKForm;
        // Play begins with Cheat so that Start has something to undo: level 4 must go back to 1,
        // mode 'D' to 'T' and the top left marker from 64 to 4.
        if (before != "first game") {
            f->CheatButtonClick(nullptr);
            BallSteps(2);
        }
        if (before == "paused")
            f->PauseButtonClick(nullptr);
        if (before == "lost")
            GameLost();
        // Level 6 is the last, so in the "finished" state the press of Next finds no level to
        // start and brings up the closing message instead.
        if (before == "won" || before == "finished") {
            f->Level = 6;
            GameWon();
        }
        if (before == "finished")
            f->NextButtonClick(nullptr);

        if (cheat)
            f->CheatButtonClick(nullptr);
        else
            f->RestartButtonClick(nullptr);

        QCOMPARE(f->Level, cheat ? 4 : 1);
        QCOMPARE(f->Mode, cheat ? 'D' : 'T');
        QCOMPARE(f->LevelBox->Text(), String(cheat ? " Level 4" : " Level 1"));
        QCOMPARE(f->TimeBox->Text(), String("60"));
        QCOMPARE(f->ScoreBox->Text(), String("0"));
        QCOMPARE(f->TLShape->Left(), cheat ? 64 : 4);
        QCOMPARE(f->Color(), clBtnFace);
        QVERIFY(!f->Paused && f->BallTimer->Running() && f->GameTimer->Running());
        QVERIFY(!f->PauseLabel->Visible() && !f->NoMoreLabel->Visible() && !f->OverLabel->Visible() &&
                !f->WinLabel->Visible() && !f->LoseLabel->Visible());
    }

    void startInPlayKeepsTheRunningPeriods()
    {
        auto* f = ZELVIKForm;
        f->RestartButtonClick(nullptr);
        // Both starts are of level 1, so the ball's interval does not change. The counts show
        // whether the second Start began a period anew, which would put off the tick already due;
        // Running() would be true either way.
        const unsigned ball = f->BallTimer->PeriodsStarted(), game = f->GameTimer->PeriodsStarted();
        f->RestartButtonClick(nullptr);
        QCOMPARE(f->BallTimer->PeriodsStarted(), ball);
        QCOMPARE(f->GameTimer->PeriodsStarted(), game);
        QVERIFY(f->BallTimer->Running() && f->GameTimer->Running());
    }
};

ZELVIK_TEST_MAIN(LevelSetupTest)
#include "tst_levelsetup.moc"
