// What a screen reader reads: every windowed control's name and role, and the
// play field's description following the state of play.

#include "TestMain.h"

#include <QAccessible>
#include <QWidget>

class AccessibilityTest : public QObject {
    Q_OBJECT

    static QAccessibleInterface* Of(TWinControl* control)
    {
        return QAccessible::queryAccessibleInterface(control->Widget());
    }

private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }

    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        const int button = QAccessible::Button, text = QAccessible::EditableText, group = QAccessible::Grouping;
        QTest::newRow("window") << "ZELVIKForm" << "Hobrenne ~ Quenlar" << int(QAccessible::Window);
        QTest::newRow("Start") << "RestartButton" << "Start" << button;
        QTest::newRow("Cheat") << "CheatButton" << "Cheat" << button;
        QTest::newRow("Pause") << "PauseButton" << "Pause" << button;
        QTest::newRow("Up") << "UpButton" << "Up" << button;
        QTest::newRow("Down") << "DownButton" << "Down" << button;
        QTest::newRow("Left") << "LeftButton" << "Left" << button;
        QTest::newRow("Right") << "RightButton" << "Right" << button;
        QTest::newRow("Next Level") << "NextButton" << "Next Level?" << button;
        QTest::newRow("score") << "ScoreBox" << "Score" << text;
        QTest::newRow("time") << "TimeBox" << "Time left" << text;
        QTest::newRow("level") << "LevelBox" << "Level" << text;
        QTest::newRow("instructions") << "InstructBox" << "Instructions" << text;
        QTest::newRow("side panel") << "MainPanel" << "Side panel" << group;
        QTest::newRow("direction buttons") << "MovePanel" << "Direction buttons" << group;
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
