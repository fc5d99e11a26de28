// SPDX-License-Identifier: MIT
// A long random game: every button, Pause, Start, Cheat and Next Level pressed
// at random, ball and countdown ticks interleaved at random, and random texts
// typed into the three boxes. After every event the window must agree with a
// model of the rules kept here, and hold the invariants of every reachable
// state. Seeded and bounded: each run takes a new seed and prints it;
// ZELVIK_SOAK_SEED replays one, and ZELVIK_SOAK_EVENTS sets the length
// (20,000 events unless told).

#include "MemoryInUse.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <random>

using namespace toolkit;

namespace {

// The rules restated on their own: the level's step and targets, the score
// and the countdown, pause and the messages, kept apart from the code under
// test. Its comparison of texts, its numbers read from text and written back
// are its own too; only the play field's geometry is shared (tst_window and
// tst_levelsetup hold it to the layout).
namespace PF = PlayField;

// The byte-wise order of two texts, each byte unsigned.
int Order(const String& a, const String& b)
{
    const auto less = [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less))
        return -1;
    return a == b ? 0 : 1;
}

// The separator of the locale the test runs in.
String Separator()
{
    return QLocale().decimalPoint().toStdString();
}

// A number as the countdown reads it: blanks around it, a sign, digits with
// an optional decimal part, an optional exponent; finite.
std::optional<double> ReadNumber(String text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    // Scanned by hand: std::regex recurses once a character, and the texts
    // typed run to 32,767 of them.
    String plain = text;
    if (const auto at = plain.find(Separator()); at != String::npos)
        plain.replace(at, Separator().size(), ".");
    std::size_t i = plain.empty() || (plain[0] != '+' && plain[0] != '-') ? 0 : 1;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9')
            ++i;
        return i > from;
    };
    bool ok = digits();
    if (ok && i < plain.size() && plain[i] == '.')
        ++i, ok = digits();
    if (ok && i < plain.size() && (plain[i] == 'e' || plain[i] == 'E')) {
        ++i;
        if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
            ++i;
        ok = digits();
    }
    if (!ok || i != plain.size())
        return std::nullopt;
    String pattern = plain[0] == '+' ? plain.substr(1) : plain;
    double value = 0;
    const auto [end, error] = std::from_chars(pattern.data(), pattern.data() + pattern.size(), value);
    if (error != std::errc() || end != pattern.data() + pattern.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Fifteen significant digits, no trailing zeros; plain from 1E-5 up to below
// 1E+15, else with an exponent of its own digits only.
String WriteNumber(double value)
{
    if (value == 0)
        return "0";
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    String out(buffer, written.ptr);
    if (const auto e = out.find('e'); e != String::npos) {
        const int exponent = std::stoi(out.substr(e + 1));
        if (exponent == -5) {
            String digits = out.substr(0, e);
            const bool negative = digits[0] == '-';
            digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c == '-' || c == '.'; }),
                         digits.end());
            out = String(negative ? "-" : "") + "0.0000" + digits;
        } else {
            out = out.substr(0, e) + (exponent < 0 ? "E-" : "E+") + std::to_string(std::abs(exponent));
        }
    }
    if (const auto point = out.find('.'); point != String::npos)
        out.replace(point, 1, Separator());
    return out;
}

struct Model {
    int level = 0, stepX = 0, stepY = 0, score = 0, left = PF::BallStart.Left, top = PF::BallStart.Top;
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
        left = PF::BallStart.Left, top = PF::BallStart.Top, stepX = stepY = PF::GridUnit;
        lose = over = pause = win = noMore = next = false;
        color = clBtnFace;
        std::fill(std::begin(marker), std::end(marker), true);
        ball = true;
        score = 0, scoreText = "0";
        running = true, paused = false;
        std::fill(std::begin(hit), std::end(hit), false);
        levelText = " Level " + std::to_string(level);
    }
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
        faster = faster || (level != 3 && level != 6);
        tricky = tricky || level == 3;
    }
    void Turn(int dx, int dy)
    {
        if (dx)
            stepX = dx;
        if (dy)
            stepY = dy;
        if (mode != 'D')
            mode = dx ? 'L' : 'T';
    }
    void Pause()
    {
        paused = !paused;
        running = !paused;
        color = paused ? clBlack : clBtnFace;
        pause = paused;
    }
    void Next()
    {
        if (level >= 6) {
            noMore = over = true, next = false;
        } else {
            ++level, next = false;
            StartLevel();
        }
    }
    void BallStep()
    {
        if (mode == 'D')
            top += stepY, left += stepX;
        else if (mode == 'L')
            left += stepX;
        else if (mode == 'T')
            top += stepY;
        if (top < 0 || top + PF::BallHeight > PF::ClientHeight)
            Lost();
        if (left < 0 || left + PF::BallWidth > PF::ClientWidth)
            Lost();
        // The flag and the marker (-1: none) of each target, in the order of
        // the model's arrays.
        static const std::map<PF::Target, std::pair<int, int>> counted = {
            {PF::Target::TopLeft, {0, 0}},      {PF::Target::TopRight, {1, -1}}, {PF::Target::BottomLeft, {2, 1}},
            {PF::Target::BottomRight, {3, -1}}, {PF::Target::Inner1, {4, 2}},    {PF::Target::Inner2, {5, 3}}};
        const auto count = [&](const auto& targets) {
            for (const PF::TargetPlace& t : targets) {
                const auto [flag, shape] = counted.at(t.Which);
                if (!hit[flag] && left == t.Ball.Left && top == t.Ball.Top) {
                    hit[flag] = true;
                    scoreText = std::to_string(++score);
                    if (shape >= 0)
                        marker[shape] = false;
                }
            }
        };
        if (mode == 'D')
            count(PF::DiagonalTargets);
        else
            count(PF::OrthogonalTargets);
        // Every target of the level hit: four diagonal, six orthogonal.
        if (scoreText == (mode == 'D' ? "4" : "6"))
            Won();
    }
    // False when the time text is no number: the tick raised.
    bool Countdown()
    {
        if (Order(time, "0") > 0) {
            const std::optional<double> value = ReadNumber(time);
            if (!value)
                return false;
            time = WriteNumber(*value - 1);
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
