// A long random game: every button, Pause, Start, Cheat and Next Level pressed
// at random, ball and countdown ticks interleaved at random, and random texts
// typed into the three boxes. After every event the window must agree with a
// model of the rules kept here, and hold the invariants of every reachable
// state. Seeded and bounded: each run takes a new seed and prints it;
// ZELVIK_SOAK_SEED replays one, and ZELVIK_SOAK_EVENTS sets the length
// (20,000 events unless told).

#include "TestMain.h"

#include "toolkit/Variants.h"

#include <QCoreApplication>

#include <fstream>
#include <random>
#ifdef _WIN32
#include <malloc.h>
#else
#include <unistd.h>
#endif

using namespace toolkit;

namespace {

// The rules restated on their own: the level's step and targets, the score
// and the countdown, pause and the messages, kept apart from the code under
// test.
struct Model {
    // These starting values are the window as NewGame leaves it, before any Start: level 0, no
    // step, the ball in its starting cell. The first events of a run are checked against them.
    int level = 0, stepX = 0, stepY = 0, score = 0, left = 180, top = 151;
    // 'L' moves the ball sideways, 'T' up and down, 'D' both at once. With 0 the ball stays where
    // it is, even while the game runs.
    char mode = 0;
    bool paused = false, running = false, ball = true, instructions = true, next = true;
    bool lose = false, over = false, pause = false, win = false, noMore = false, tricky = false, faster = false;
    bool hit[6] = {}; // top-left, top-right, bottom-left, bottom-right, inner 1, inner 2
    bool marker[4] = {true, true, true, true}; // TL, BL, R1, R2
    // Kept as text beside the numbers because the boxes can be typed into: typing changes
    // scoreText and leaves score alone, and both the win and the countdown are decided by the
    // text.
    String time = "60", scoreText = "0", levelText = " Level 1";
    TColor color = clBtnFace;
    // Differs from color once Pause is used: after a win, pausing makes color black and resuming
    // makes it clBtnFace, while this stays clRed until the next win or loss.
    TColor outcome = clBtnFace; // the colour of the latest win or loss
    unsigned interval = 500;

    // Callers set level first, since the interval and time come from it. Below level 4 the mode is
    // left as it was: a Next from level 0 with no turn made starts level 1 in mode 0, and the ball
    // waits for a steering button.
    void StartLevel()
    {
        // The model's own table, level by level.
        static const struct {
            unsigned interval;
            const char* time;
        } levels[6] = {{500, "60"}, {400, "50"}, {300, "40"}, {500, "60"}, {400, "50"}, {300, "40"}};
        if (level >= 1 && level <= 6) {
            interval = levels[level - 1].interval;
            time = levels[level - 1].time;
            if (level >= 4)
                mode = 'D';
        }
        instructions = tricky = faster = false;
        left = 180, top = 151, stepX = stepY = 30;
        lose = over = pause = win = noMore = next = false;
        color = clBtnFace;
        std::fill(std::begin(marker), std::end(marker), true);
        ball = true;
        score = 0, scoreText = "0";
        running = true, paused = false;
        std::fill(std::begin(hit), std::end(hit), false);
        levelText = " Level " + std::to_string(level);
    }
    // The time text becomes empty, which matters if play is resumed by pressing Pause twice: an
    // empty text does not compare above "0", so the next countdown tick is a loss.
    void End(TColor c) { running = false, time = "", ball = false, color = outcome = c; }
    void Lost()
    {
        End(clBlack);
        lose = over = true;
    }
    void Won()
    {
        End(clRed);
        win = next = true;
        // Level 3 gets the tricky message instead, and level 6 gets neither. A message once raised
        // stays until StartLevel clears it.
        faster = faster || (level != 3 && level != 6);
        tricky = tricky || level == 3;
    }
    // Just one of dx and dy is non-zero, and the other axis keeps its step. In mode 'D' that bends
    // the path: with steps (30, 30), Up gives (30, -30). In the other modes the turn also picks
    // the axis to move along.
    void Turn(int dx, int dy)
    {
        if (dx)
            stepX = dx;
        if (dy)
            stepY = dy;
        if (mode != 'D')
            mode = dx ? 'L' : 'T';
    }
    // Works in any state, even after a win or loss. The second press sets the timers running again
    // but brings back neither the ball nor the outcome's colour, and leaves the win and lose
    // messages as they were.
    void Pause()
    {
        paused = !paused;
        running = !paused;
        color = paused ? clBlack : clBtnFace;
        pause = paused;
    }
    void Next()
    {
        // After the last level nothing restarts: level, score and colour stay, and just the
        // messages and the button change.
        if (level >= 6) {
            noMore = over = true, next = false;
        } else {
            ++level, next = false;
            StartLevel();
        }
    }
    // The order is move, edges, targets, win. A loss at an edge does not end the step, so a step
    // that leaves the field with the winning text in the score box sets both messages and ends
    // red.
    void BallStep()
    {
        if (mode == 'D')
            top += stepY, left += stepX;
        else if (mode == 'L')
            left += stepX;
        else if (mode == 'T')
            top += stepY;
        // The lowest cell has top 331, and 331 + 29 = 360 still fits. One step more gives 361 + 29
        // = 390, a loss. Sideways the last cell is left 510, as 540 + 30 = 570 is past 561.
        if (top < 0 || top + 29 > 361)
            Lost();
        if (left < 0 || left + 30 > 561)
            Lost();
        // flag indexes hit, and marker indexes the marker array, with -1 for the two right-hand
        // corners, which have no marker to hide.
        struct T {
            int x, y, flag, marker;
        };
        static const T orthogonal[] = {{0, 1, 0, 0},      {510, 1, 1, -1}, {0, 331, 2, 1},
                                       {510, 331, 3, -1}, {90, 91, 4, 2},  {390, 241, 5, 3}};
        // A diagonal step changes column and row by one each, so their sum stays odd or stays
        // even. The start (180, 151) is column 6, row 5, an odd sum, and so is each cell here:
        // (60, 31) is 2 + 1. The corner (0, 1), 0 + 0, could not be reached.
        static const T diagonal[] = {{60, 31, 0, 0}, {30, 301, 2, 1}, {120, 91, 4, 2}, {390, 241, 5, 3}};
        const T* begin = mode == 'D' ? diagonal : orthogonal;
        const T* end = mode == 'D' ? std::end(diagonal) : std::end(orthogonal);
        for (const T* t = begin; t != end; ++t)
            if (!hit[t->flag] && left == t->x && top == t->y) {
                // Set on the first visit so that a target counts once. The score text is then
                // rewritten from the counter, replacing whatever was typed into the box.
                hit[t->flag] = true;
                scoreText = std::to_string(++score);
                if (t->marker >= 0)
                    marker[t->marker] = false;
            }
        // Compared as text on each step, not just after a hit: a typed "6" wins an orthogonal
        // level at the next step, while "06" does not.
        if (scoreText == (mode == 'D' ? "4" : "6"))
            Won();
    }
    // False when the time text is no number: the tick raised.
    bool Countdown()
    {
        // A comparison of texts, not numbers. "1" becomes "0", and the tick after that loses, so
        // "60" takes 61 ticks. "abc" compares above "0" and fails in the conversion instead.
        if (CompareStr(time, "0") > 0) {
            try {
                time = VariantToString(VariantSub(VariantToDouble(time), 1));
            } catch (const EVariantTypeCastError&) {
                // The exception comes before the assignment, so time keeps its text and later
                // ticks fail the same way until the text is replaced or a level starts.
                return false;
            }
        } else {
            Lost();
        }
        return true;
    }
};

String RandomText(std::mt19937& random)
{
    // Chosen around the rules: the winning texts "4" and "6", a near miss in "06", signs, blanks,
    // decimals, words, and characters of several bytes.
    static const std::vector<String> pieces = {"",         "0",
                                               "1",        "6",
                                               "4",        "06",
                                               "60",       "-3",
                                               "+2",       " 5",
                                               "5 ",       "7.5",
                                               "7,5",      "1e3",
                                               "abc",      "inf",
                                               "nan",      "\xc3\xa9t\xc3\xa9",
                                               "\xd0\x96", "\xf0\x9f\x8e\xb1",
                                               "  ",       "99",
                                               "0.5",      "100"};
    switch (random() % 8) {
    // One text in eight is a single digit repeated 32767 times, one is two pieces joined, and the
    // other six are one piece, which may be empty.
    case 0: return String(32767, static_cast<char>('0' + random() % 10));
    case 1: return pieces[random() % pieces.size()] + pieces[random() % pieces.size()];
    default: return pieces[random() % pieces.size()];
    }
}

// The memory a leak would grow: on Linux the pages resident, on Windows the
// bytes in use on the C runtime's heap, which every allocation of the game
// and of Qt comes from (Wine's working set of a process is not kept up to
// date while it runs).
long MemoryInUseKiB()
{
#ifdef _WIN32
    // The zeroed entry makes the walk begin at the start of the heap. It stops at the first result
    // other than _HEAPOK, the end of the heap included.
    _HEAPINFO entry {};
    long long used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += static_cast<long long>(entry._size);
    return static_cast<long>(used / 1024);
#else
    // The first two fields are the total and the resident size, both in pages. With pages of 4096
    // bytes, 5000 resident pages give 5000 * 4 = 20000 KiB.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

} // namespace

// Agree compares the window with the model. Invariants looks at the window alone, but for the
// latest outcome's colour, so it can also catch a mistake that the model shares.
class SoakTest : public QObject {
    Q_OBJECT

    static void Agree(const Model& m, int event)
    {
        auto* f = ZELVIKForm;
        const QByteArray where = "after event " + QByteArray::number(event);
        QVERIFY2(f->Level == m.level && f->Mode == m.mode && f->StepX == m.stepX && f->StepY == m.stepY, where);
        QVERIFY2(f->Score == m.score && f->Paused == m.paused, where);
        QVERIFY2(f->Ball->Left == m.left && f->Ball->Top == m.top && f->Ball->Visible == m.ball, where);
        QVERIFY2(f->BallTimer->Enabled == m.running && f->GameTimer->Enabled == m.running, where);
        QVERIFY2(f->BallTimer->Interval == m.interval, where);
        QVERIFY2(f->Color == m.color, where);
        QVERIFY2(f->TimeBox->Text == m.time && f->ScoreBox->Text == m.scoreText && f->LevelBox->Text == m.levelText,
                 where);
        QVERIFY2(f->InstructBox->Visible == m.instructions && f->NextButton->Visible == m.next, where);
        QVERIFY2(f->LoseLabel->Visible == m.lose && f->OverLabel->Visible == m.over &&
                     f->PauseLabel->Visible == m.pause && f->WinLabel->Visible == m.win &&
                     f->NoMoreLabel->Visible == m.noMore && f->TrickyLabel->Visible == m.tricky &&
                     f->FasterLabel->Visible == m.faster,
                 where);
        // Must list the flags in the order of Model::hit, as the markers below must follow
        // Model::marker.
        const bool hits[] = {f->HitTopLeft,     f->HitTopRight, f->HitBottomLeft,
                             f->HitBottomRight, f->HitInner1,   f->HitInner2};
        QVERIFY2(std::equal(std::begin(hits), std::end(hits), std::begin(m.hit)), where);
        const bool markers[] = {f->TLShape->Visible, f->BLShape->Visible, f->R1Shape->Visible, f->R2Shape->Visible};
        QVERIFY2(std::equal(std::begin(markers), std::end(markers), std::begin(m.marker)), where);
    }

    // latestOutcome: red after a win, black after a loss. After a win, Pause
    // twice lets the hidden ball run on, so a loss can follow while the win
    // message still shows, and a win can follow that loss.
    static void Invariants(int event, TColor latestOutcome)
    {
        auto* f = ZELVIKForm;
        const QByteArray where = "after event " + QByteArray::number(event);
        // Holds outside the field too: a ball lost over the top has top 1 - 30 = -29, and -30 % 30
        // is 0.
        QVERIFY2(f->Ball->Left % 30 == 0 && (f->Ball->Top - 1) % 30 == 0, where);
        QVERIFY2(f->BallTimer->Enabled == f->GameTimer->Enabled, where);
        // The order of the cases matters: a game paused after a win still shows the win message
        // but is black, so Paused has to be asked before the outcome's colour.
        if (f->BallTimer->Enabled())
            QVERIFY2(f->Color == clBtnFace && !f->Paused, where);
        else if (f->Paused)
            QVERIFY2(f->Color == clBlack, where);
        else if (f->LoseLabel->Visible() || f->WinLabel->Visible())
            QVERIFY2(f->Color == latestOutcome, where);
        // True in this direction only: the win message can stand on black or clBtnFace after Pause
        // or a later loss.
        if (f->Color == clRed)
            QVERIFY2(f->WinLabel->Visible(), where);
        QVERIFY2(f->Score <= (f->Mode == 'D' ? 4 : 6), where);
        // A hit target's marker must be hidden. The right-hand corners are left out, having no
        // marker.
        QVERIFY2(!(f->HitTopLeft && f->TLShape->Visible()) && !(f->HitBottomLeft && f->BLShape->Visible()) &&
                     !(f->HitInner1 && f->R1Shape->Visible()) && !(f->HitInner2 && f->R2Shape->Visible()),
                 where);
        QVERIFY2(Application->OpenErrorBoxes() <= TApplication::MaxErrorBoxes, where);
    }

private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    void randomPlay()
    {
        const unsigned seed = qEnvironmentVariableIsSet("ZELVIK_SOAK_SEED")
            ? static_cast<unsigned>(qEnvironmentVariableIntValue("ZELVIK_SOAK_SEED"))
            : std::random_device()() % 1000000;
        // Printed before the first event, so that the seed is known even if the run crashes.
        qInfo("seed %u; replay with ZELVIK_SOAK_SEED=%u", seed, seed);
        const int events = qEnvironmentVariableIsSet("ZELVIK_SOAK_EVENTS")
            ? qEnvironmentVariableIntValue("ZELVIK_SOAK_EVENTS")
            : 20000;
        std::mt19937 random(seed);
        auto* f = ZELVIKForm;
        Model m;
        int failedTicks = 0;
        for (int event = 0; event < events; ++event) {
            // Of 100 events about 35 are ball steps, 20 countdown ticks, 30 buttons and 15 typed
            // texts. A tick drawn while the game stands still does nothing.
            const unsigned kind = random() % 100;
            if (kind < 35) {
                if (m.running) {
                    f->BallTimerTimer(f->BallTimer);
                    m.BallStep();
                }
            } else if (kind < 55) {
                if (m.running) {
                    bool raised = false;
                    try {
                        f->GameTimerTimer(f->GameTimer);
                    } catch (const EVariantTypeCastError&) {
                        raised = true;
                    }
                    // The model's own tick happens inside this comparison, so it cannot be dropped
                    // without the two drifting apart.
                    QCOMPARE(raised, !m.Countdown());
                    failedTicks += raised;
                }
            } else if (kind < 85) {
                // Steering is pressed more often than the rest, as in play.
                static const char* buttons[] = {"UpButton",    "DownButton", "LeftButton",  "RightButton",
                                                "UpButton",    "LeftButton", "PauseButton", "RestartButton",
                                                "CheatButton", "NextButton"};
                const char* name = buttons[random() % std::size(buttons)];
                auto* button = Find<TButton>(name);
                // A button that is not showing cannot be pressed, so the model must not move
                // either. The event still counts towards the length.
                if (!button->Showing())
                    continue;
                button->Click();
                const String n = name;
                if (n == "UpButton")
                    m.Turn(0, -30);
                if (n == "DownButton")
                    m.Turn(0, 30);
                if (n == "LeftButton")
                    m.Turn(-30, 0);
                if (n == "RightButton")
                    m.Turn(30, 0);
                if (n == "PauseButton")
                    m.Pause();
                // Level and mode come before StartLevel, which reads the level and leaves mode 'T'
                // in place at level 1.
                if (n == "RestartButton")
                    m.level = 1, m.mode = 'T', m.StartLevel();
                if (n == "CheatButton")
                    m.level = 4, m.mode = 'D', m.StartLevel();
                if (n == "NextButton")
                    m.Next();
            } else {
                const String text = RandomText(random);
                const unsigned box = random() % 3;
                TEdit* edit = box == 0 ? f->ScoreBox : box == 1 ? f->TimeBox : f->LevelBox;
                // The model takes the text read back from the box, not the one typed, so whatever
                // the box does to it is no disagreement.
                edit->Text = text;
                (box == 0 ? m.scoreText : box == 1 ? m.time : m.levelText) = edit->Text;
            }
            Agree(m, event);
            Invariants(event, m.outcome);
            // A failed check in Agree or Invariants returns from that function only, so the loop
            // has to ask before going on.
            if (QTest::currentTestFailed())
                return;
            if (event % 500 == 0)
                QCoreApplication::processEvents();
        }
        qInfo("%d events, %d failing countdown ticks, final level %d", events, failedTicks, m.level);
    }

    void memoryStaysFlat()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine; measured in the plain build");
#endif
        // By the model's rules each game is a straight fall: from top 151, six steps reach 331 and
        // the seventh loses, which stops the timer and ends the inner loop.
        auto games = [](int n) {
            for (int i = 0; i < n; ++i) {
                ZELVIKForm->RestartButton->Click();
                while (ZELVIKForm->BallTimer->Enabled())
                    ZELVIKForm->BallTimer->Timer();
                QCoreApplication::processEvents();
            }
        };
        // The first ten games let one-time allocations happen before the first measurement.
        games(10);
        const long after10 = MemoryInUseKiB();
        games(990);
        const long after1000 = MemoryInUseKiB();
        // 1024 KiB over 990 games is little more than 1 KiB a game: a leak of 2 KiB in each would
        // add 1980 KiB and fail.
        QVERIFY2(after1000 - after10 <= 1024, qPrintable(QString("grew by %1 KiB").arg(after1000 - after10)));
    }
};

ZELVIK_TEST_MAIN(SoakTest)
#include "tst_soak.moc"
