// SPDX-License-Identifier: MIT
// The ball step: one 30-pixel move by mode, the walls of the window (each
// tested on its own, neither ending the tick), exact target positions counted
// once each in their mode's table, and the win test that reads the score box.

#include "TestMain.h"

using namespace toolkit;

// Puts the ball on a chosen place with a chosen mode and step, runs ticks and compares place,
// flags, score and messages with values worked out by hand. Aim does the placing, BallSteps the
// ticks, and Lost sums up a defeat; all of them act on the one global form. Qt Test calls init and
// cleanup around each data row, so a row starts from a new game. A slot ending in _data fills the
// table that its namesake reads with QFETCH, so column names and types must agree between the two.
class BallStepTest : public QObject {
    Q_OBJECT

    static void Aim(char mode, int left, int top, int stepX, int stepY)
    {
        auto* f = ZELVIKForm;
        // Mode D gets level 4 and anything else level 1, including the '\0' that
        // modeZeroStandsStillButTests passes.
        f->Level = mode == 'D' ? 4 : 1;
        f->Mode = mode;
        StartLevel();
        // Place and step are written after StartLevel, so the caller's values are the ones the
        // next tick uses, whatever starting a level sets.
        f->Ball->Left = left;
        f->Ball->Top = top;
        f->StepX = stepX;
        f->StepY = stepY;
    }

    // Needs both signs of a loss: a message shown while the ball timer still runs does not count.
    static bool Lost() { return ZELVIKForm->LoseLabel->Visible() && !ZELVIKForm->BallTimer->Enabled(); }

private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    void walls_data()
    {
        // T moves the ball by stepY alone, L by stepX alone, and D by both, which is why the rows
        // carry both steps even where one has no effect.
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::addColumn<int>("safeSteps");
        QTest::addColumn<QPoint>("lastInside");
        // From the start place, 180, 151.
        QTest::newRow("down, no button pressed") << 'T' << 30 << 30 << 6 << QPoint(180, 331);
        // 151 less five steps of 30 is 1, still inside; the sixth step would reach -29.
        QTest::newRow("up") << 'T' << 30 << -30 << 5 << QPoint(180, 1);
        QTest::newRow("left") << 'L' << -30 << 30 << 6 << QPoint(0, 151);
        // 180 plus eleven steps of 30 is 510, the last column inside; the twelfth step reaches 540
        // and loses.
        QTest::newRow("right, under the panel") << 'L' << 30 << 30 << 11 << QPoint(510, 151);
        QTest::newRow("diagonal, bottom") << 'D' << 30 << 30 << 6 << QPoint(360, 331);
        QTest::newRow("diagonal, top") << 'D' << -30 << -30 << 5 << QPoint(30, 1);
        QTest::newRow("diagonal, left") << 'D' << -30 << 30 << 6 << QPoint(0, 331);
    }

    void walls()
    {
        QFETCH(char, mode);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        QFETCH(int, safeSteps);
        QFETCH(QPoint, lastInside);
        Aim(mode, 180, 151, stepX, stepY);
        BallSteps(safeSteps);
        QCOMPARE(QPoint(ZELVIKForm->Ball->Left, ZELVIKForm->Ball->Top), lastInside);
        // Checked before the extra step, so a wall that stands one step too near fails here and
        // one that stands too far fails after it.
        QVERIFY(!Lost());
        BallSteps(1);
        QVERIFY(Lost());
        QCOMPARE(ZELVIKForm->Color(), clBlack);
    }

    void cornerExitStillCountsAndTestsTheWin()
    {
        // Out through the bottom-right corner: both walls lose, and the same
        // tick still runs the target and win tests.
        Aim('T', 510, 331, 30, 30);
        // Aim has started level 1 in mode T; changing the mode afterwards makes the coming step
        // diagonal, from 510, 331 to 540, 361, and makes 4 the winning text.
        ZELVIKForm->Mode = 'D';
        ZELVIKForm->ScoreBox->Text = "4";
        BallSteps(1);
        QVERIFY(ZELVIKForm->LoseLabel->Visible());
        QVERIFY(ZELVIKForm->WinLabel->Visible());
        // Losing paints the window black, as walls() checks, so red at the end shows that the win
        // was handled after the loss within the same tick.
        QCOMPARE(ZELVIKForm->Color(), clRed);
    }

    void modeZeroStandsStillButTests()
    {
        Aim('\0', 180, 151, 30, 30);
        BallSteps(5);
        QCOMPARE(QPoint(ZELVIKForm->Ball->Left, ZELVIKForm->Ball->Top), QPoint(180, 151));
        QVERIFY(!Lost());
        // With no mode set the winning text is 6, as on the orthogonal levels.
        ZELVIKForm->ScoreBox->Text = "6";
        BallSteps(1);
        QVERIFY(ZELVIKForm->WinLabel->Visible());
    }

    void targets_data()
    {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("marker");
        // The ball starts one step short of the target: 0, 31 with a vertical step of -30 lands on
        // 0, 1. An empty marker means that none of the four shapes checked below may vanish.
        QTest::newRow("top-left corner") << 'T' << QPoint(0, 31) << 30 << -30 << "HitTopLeft"
                                         << "TLShape";
        QTest::newRow("top-right corner") << 'T' << QPoint(510, 31) << 30 << -30 << "HitTopRight"
                                          << "";
        QTest::newRow("bottom-left corner") << 'T' << QPoint(0, 301) << 30 << 30 << "HitBottomLeft"
                                            << "BLShape";
        QTest::newRow("bottom-right corner") << 'L' << QPoint(480, 331) << 30 << 30 << "HitBottomRight"
                                             << "";
        QTest::newRow("first inner") << 'L' << QPoint(60, 91) << 30 << 30 << "HitInner1"
                                     << "R1Shape";
        QTest::newRow("second inner") << 'T' << QPoint(390, 211) << 30 << 30 << "HitInner2"
                                      << "R2Shape";
        QTest::newRow("diagonal top-left") << 'D' << QPoint(30, 1) << 30 << 30 << "HitTopLeft"
                                           << "TLShape";
        QTest::newRow("diagonal bottom-left") << 'D' << QPoint(0, 271) << 30 << 30 << "HitBottomLeft"
                                              << "BLShape";
        QTest::newRow("diagonal first inner") << 'D' << QPoint(90, 61) << 30 << 30 << "HitInner1"
                                              << "R1Shape";
        // The second inner target is the same place in both kinds of level: 360, 211 plus a
        // diagonal step is 390, 241, just as 390, 211 plus a downward one is.
        QTest::newRow("diagonal second inner") << 'D' << QPoint(360, 211) << 30 << 30 << "HitInner2"
                                               << "R2Shape";
    }

    void targets()
    {
        QFETCH(char, mode);
        QFETCH(QPoint, from);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        QFETCH(QString, flag);
        QFETCH(QString, marker);
        auto* f = ZELVIKForm;
        // Holds pointers to the form's flags rather than copies, so the loop after the step reads
        // what the tick has just set.
        const std::map<QString, bool*> flags = {
            {"HitTopLeft", &f->HitTopLeft},       {"HitTopRight", &f->HitTopRight},
            {"HitBottomLeft", &f->HitBottomLeft}, {"HitBottomRight", &f->HitBottomRight},
            {"HitInner1", &f->HitInner1},         {"HitInner2", &f->HitInner2}};
        Aim(mode, from.x(), from.y(), stepX, stepY);
        BallSteps(1);
        QCOMPARE(f->Score, 1);
        QCOMPARE(f->ScoreBox->Text(), String("1"));
        // Checks all six flags, so a hit that also marks a second target fails.
        for (const auto& [name, hit] : flags)
            QCOMPARE(*hit, name == flag);
        for (const char* m : {"TLShape", "BLShape", "R1Shape", "R2Shape"})
            QCOMPARE(Find<TShape>(m)->Visible(), marker != m);
        // Away and back again: it does not count twice.
        f->StepX = -stepX;
        // Both signs are turned whatever the mode, so one tick undoes the last move: the top-left
        // row goes from 0, 1 back to 0, 31, and the next tick returns it to 0, 1.
        f->StepY = -stepY;
        BallSteps(1);
        f->StepX = stepX;
        f->StepY = stepY;
        BallSteps(1);
        QCOMPARE(f->Score, 1);
        QCOMPARE(f->ScoreBox->Text(), String("1"));
        QVERIFY(!Lost());
    }

    void onlyTheModesTargetsCount_data()
    {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("diagonal at top-right corner") << 'D' << QPoint(510, 1);
        QTest::newRow("diagonal at bottom-right corner") << 'D' << QPoint(510, 331);
        // 90, 91 is the first inner target for T and L, while D has its own at 120, 91; the last
        // row but one tests the reverse.
        QTest::newRow("diagonal at the orthogonal inner") << 'D' << QPoint(90, 91);
        QTest::newRow("orthogonal at the diagonal top-left") << 'T' << QPoint(60, 31);
        QTest::newRow("orthogonal at the diagonal inner") << 'L' << QPoint(120, 91);
        QTest::newRow("next to a target") << 'T' << QPoint(390, 271);
    }

    void onlyTheModesTargetsCount()
    {
        QFETCH(char, mode);
        QFETCH(QPoint, at);
        // Reach the place by one step from a neighbour.
        Aim(mode, at.x() - 30, at.y() + 30, 30, -30);
        // The start is a diagonal neighbour, which only mode D can leave for the wanted place in
        // one step. T does not move sideways, so its column must be right already; L likewise
        // needs its row.
        if (mode == 'T')
            ZELVIKForm->Ball->Left = at.x();
        if (mode == 'L')
            ZELVIKForm->Ball->Top = at.y();
        BallSteps(1);
        // Makes sure the ball did arrive, since a score of 0 would prove nothing about a place it
        // never reached.
        QCOMPARE(QPoint(ZELVIKForm->Ball->Left, ZELVIKForm->Ball->Top), at);
        QCOMPARE(ZELVIKForm->Score, 0);
        QCOMPARE(ZELVIKForm->ScoreBox->Text(), String("0"));
    }

    void winTestReadsTheBox_data()
    {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wins");
        QTest::newRow("6 on an orthogonal level") << 'T' << "6" << true;
        // The box is compared as text, not as a number, so a leading zero or a trailing blank
        // spoils the win.
        QTest::newRow("06 never") << 'T' << "06" << false;
        QTest::newRow("6 with a blank") << 'L' << "6 " << false;
        QTest::newRow("4 on an orthogonal level") << 'T' << "4" << false;
        QTest::newRow("4 on a diagonal level") << 'D' << "4" << true;
        QTest::newRow("6 on a diagonal level") << 'D' << "6" << false;
    }

    void winTestReadsTheBox()
    {
        QFETCH(char, mode);
        QFETCH(QString, typed);
        QFETCH(bool, wins);
        // One step from 180, 151 reaches no target in either mode used here, so the tick does not
        // count a hit and the typed text is what the win test sees.
        Aim(mode, 180, 151, 30, 30);
        ZELVIKForm->ScoreBox->Text = typed.toStdString();
        BallSteps(1);
        QCOMPARE(ZELVIKForm->WinLabel->Visible(), wins);
        QCOMPARE(ZELVIKForm->BallTimer->Enabled(), !wins);
        // The score itself is still 0 even in the winning rows, so the win came from the box
        // alone.
        QCOMPARE(ZELVIKForm->Score, 0);
    }
};

ZELVIK_TEST_MAIN(BallStepTest)
#include "tst_ballstep.moc"
