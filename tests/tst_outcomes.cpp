// SPDX-License-Identifier: MIT
// The end of play: lost, won and finished, what each shows, and every way
// between them; a whole game steered through all six levels to the closing
// message, with both timers run on one clock as they run in play.

#include "TestMain.h"

#include <sstream>

using namespace toolkit;

namespace {

// Plays the game without waiting for real time: Play() presses a route's buttons and calls both
// timers in the order they fall due, with Clock holding milliseconds since the route began.
// wholeGame() wins the six levels in turn this way. Other tests reach the end of play by calling
// GameLost() or GameWon() or by writing the score box, then check what is shown and what Next or
// Pause does from there.
struct Clock {
    int now = 0, nextBall = 0, nextGame = 700;
};

// Where play stands, in words, for a route that went wrong.
std::string Where()
{
    auto* f = ZELVIKForm;
    return "ball at (" + std::to_string(f->Ball->Left) + ", " + std::to_string(f->Ball->Top) + "), score box \"" +
        f->ScoreBox->Text() + "\", time box \"" + f->TimeBox->Text() + "\"" + (f->LoseLabel->Visible ? ", lost" : "") +
        (f->WinLabel->Visible ? ", won" : "");
}

// A route is a list of "BUTTONS*N": press those buttons (U, D, L, R; "-" for
// none), then let N ball steps pass, with the countdown ticking in between.
// Returns how it went: where play ended, if it ended before the route did.
std::string Play(const std::string& route)
{
    auto* f = ZELVIKForm;
    Clock clock;
    clock.nextBall = static_cast<int>(f->BallTimer->Interval());
    std::istringstream in(route);
    std::string token;
    while (in >> token) {
        // In "UL*4" the star is at 2, so U and L are both pressed before the first of four steps.
        // A token without a star makes star + 1 wrap to 0, and stoi() throws on the letters.
        const auto star = token.find('*');
        for (char c : token.substr(0, star)) {
            TButton* button = c == 'U' ? f->UpButton
                : c == 'D'             ? f->DownButton
                : c == 'L'             ? f->LeftButton
                : c == 'R'             ? f->RightButton
                                       : nullptr;
            if (button)
                button->Click();
        }
        const int steps = std::stoi(token.substr(star + 1));
        for (int n = 0; n < steps; ++n) {
            // A win part way through the route returns here too, so the text is no verdict:
            // wholeGame() goes by the labels and prints it when they are wrong.
            if (!f->BallTimer->Enabled)
                return "play ended before step " + std::to_string(n + 1) + " of \"" + token + "\" at " +
                    std::to_string(clock.now) + " ms: " + Where();
            // A tick due together with a ball step goes first: at 500 ms a step, the fifth tick
            // and the seventh step meet at 3500 ms.
            while (clock.nextGame <= clock.nextBall && f->GameTimer->Enabled) {
                f->GameTimer->Timer();
                clock.nextGame += 700;
            }
            clock.now = clock.nextBall;
            f->BallTimer->Timer();
            clock.nextBall += static_cast<int>(f->BallTimer->Interval);
        }
    }
    return "the route ended at " + std::to_string(clock.now) + " ms: " + Where();
}

// From (180, 151), at 30 a step, the ball passes (90, 91), (0, 1), (510, 1), (510, 331), (0, 331)
// and (390, 241) for its six hits. The 72 steps take 36000 ms at level 1, with 51 countdown ticks
// among them.
const char* OrthogonalRoute = "U*2 L*6 U*3 R*17 D*11 L*17 U*3 R*13";
// A button turns one axis and the other goes on: UL*4 passes (120, 91) to (60, 31), R and L zigzag
// down to (30, 301), and D and U zigzag across to (390, 241).
const char* DiagonalRoute = "UL*4 DL*1 R*1 L*1 R*1 L*1 R*1 L*1 R*1 L*1 RU*2 D*1 U*1 D*1 U*1 D*1 U*1 D*1 U*1 D*1 U*1";

} // namespace

class OutcomesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    void wholeGame()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        for (int level = 1; level <= 6; ++level) {
            QCOMPARE(f->Level, level);
            QCOMPARE(f->LevelBox->Text(), " Level " + std::to_string(level));
            const std::string how = Play(level <= 3 ? OrthogonalRoute : DiagonalRoute);
            QVERIFY2(f->WinLabel->Visible && !f->LoseLabel->Visible,
                     qPrintable(QString("level %1 not won: %2").arg(level).arg(QString::fromStdString(how))));
            QCOMPARE(f->Score, level <= 3 ? 6 : 4);
            QCOMPARE(f->Color(), clRed);
            QCOMPARE(f->TimeBox->Text(), String());
            QVERIFY(!f->Ball->Visible && f->NextButton->Visible);
            // Levels 1, 2, 4 and 5 lead to a faster level with the same markers, 3 leads to the
            // first diagonal one, and 6 to none.
            QCOMPARE(f->FasterLabel->Visible(), level != 3 && level != 6);
            QCOMPARE(f->TrickyLabel->Visible(), level == 3);
            QVERIFY(!f->BallTimer->Enabled() && !f->GameTimer->Enabled());
            f->NextButton->Click();
        }
        QVERIFY(f->NoMoreLabel->Visible() && f->OverLabel->Visible() && f->WinLabel->Visible());
        QVERIFY(!f->NextButton->Visible());
        QCOMPARE(f->Color(), clRed);
        QCOMPARE(f->Level, 6);
    }

    void lostState()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        GameLost();
        QVERIFY(!f->GameTimer->Enabled() && !f->BallTimer->Enabled());
        QCOMPARE(f->TimeBox->Text(), String());
        QVERIFY(!f->Ball->Visible() && f->LoseLabel->Visible() && f->OverLabel->Visible());
        QCOMPARE(f->Color(), clBlack);
        QVERIFY(!f->NextButton->Visible() && !f->WinLabel->Visible());
    }

    void nextLevelKeepsTheMode()
    {
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        f->LeftButton->Click();
        GameWon();
        f->NextButton->Click();
        QCOMPARE(f->Level, 2);
        QCOMPARE(f->Mode, 'L');
        // Levels counts from 0, so index 1 is level 2.
        QCOMPARE(f->BallTimer->Interval(), Levels[1].BallInterval);
        BallSteps(1);
        // The mode is still 'L', but the new level has set StepX back to 30, so the ball goes
        // right although Left was pressed last.
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(210, 151));
    }

    void nextLevelBeforeAnyGame()
    {
        auto* f = ZELVIKForm;
        f->NextButton->Click();
        QCOMPARE(f->Level, 1);
        QCOMPARE(f->Mode, '\0');
        QVERIFY(!f->InstructBox->Visible() && f->BallTimer->Enabled());
        // With mode '\0' the timer runs but its steps leave the ball in place, until Down gives it
        // a direction.
        BallSteps(3);
        QCOMPARE(QPoint(f->Ball->Left, f->Ball->Top), QPoint(180, 151));
        f->DownButton->Click();
        BallSteps(1);
        QCOMPARE(f->Ball->Top(), 181);
    }

    void resumeAfterTheEnd_data()
    {
        QTest::addColumn<bool>("won");
        QTest::addColumn<bool>("ballFirst");
        QTest::newRow("lost, countdown ends it") << false << false;
        QTest::newRow("won, countdown ends it") << true << false;
        QTest::newRow("won, ball step wins again") << true << true;
    }

    void resumeAfterTheEnd()
    {
        QFETCH(bool, won);
        QFETCH(bool, ballFirst);
        auto* f = ZELVIKForm;
        f->RestartButton->Click();
        if (won) {
            // Six is the full score at level 1, and the ball step goes by the box, so one step
            // wins without steering. A step after resuming can win again in the same way.
            f->ScoreBox->Text = "6";
            BallSteps(1);
        } else {
            GameLost();
        }
        f->PauseButton->Click();
        QCOMPARE(f->Color(), clBlack);
        f->PauseButton->Click();
        QCOMPARE(f->Color(), clBtnFace);
        QVERIFY(f->BallTimer->Enabled() && f->GameTimer->Enabled());
        if (ballFirst)
            BallSteps(1);
        else
            CountdownTicks(1);
        // The latest ending sets the colour: a game won earlier turns black when the countdown
        // ends it after resuming.
        QCOMPARE(f->Color(), ballFirst ? clRed : clBlack);
        QVERIFY(!f->BallTimer->Enabled() && !f->GameTimer->Enabled());
    }
};

ZELVIK_TEST_MAIN(OutcomesTest)
#include "tst_outcomes.moc"
