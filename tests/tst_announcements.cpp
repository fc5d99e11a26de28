// SPDX-License-Identifier: MIT
// What a screen reader is told when messages show: every message a handler
// showed, in the order it showed them, as one announcement. Without Qt's own
// announcements (before 6.8) the window's announcer, a notification object,
// shows named with them, which screen readers speak as it shows. Qt 6.8 and
// later send their announcement to a listening assistive tool only, which
// no in-process suite has: there this suite is skipped, and atspi_check
// hears the announcements on the accessibility bus.

#include "TestMain.h"
#include "toolkit/Accessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QWidget>

using namespace toolkit;

class AnnouncementsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { NewGame(); }
    void cleanup()
    {
        QAccessible::setActive(false);
        EndGame();
    }

    void everyMessageAnnounced_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("words");
        QTest::newRow("lost") << "lost"
                              << "Oooooops You Lost   Ha Ha Ha GAME OVER";
        QTest::newRow("won at level 1") << "won"
                                        << "Yipeeeeeeeee You Won - I am impressed!!! We're gonna get faster";
        QTest::newRow("won at level 3") << "won at 3"
                                        << "Yipeeeeeeeee You Won - I am impressed!!! Now things are going to get "
                                           "a bit tricky!!";
        QTest::newRow("paused") << "paused"
                                << "Game Paused Press P or Pause button to continue";
    }

    void everyMessageAnnounced()
    {
#if ZELVIK_QT_ANNOUNCES
        QSKIP("Qt sends its announcements to a listening assistive tool only, which none is here: atspi_check "
              "hears them on the accessibility bus");
#endif
        QFETCH(QString, outcome);
        QFETCH(QString, words);
        auto* f = ZELVIKForm;
        QAccessible::setActive(true);
        f->RestartButton->Click();
        if (outcome == "won at 3")
            f->Level = 3;
        if (outcome == "lost") {
            f->TimeBox->Text = "0";
            f->GameTimer->Timer();
        } else if (outcome == "paused") {
            f->PauseButton->Click();
        } else {
            // as the player types it (the program's own change is told too)
            static_cast<QLineEdit*>(f->ScoreBox->Widget())->setText("6");
            f->BallTimer->Timer();
        }
        // The notification a screen reader speaks as it shows: the
        // announcer, named with the messages.
        QWidget* announcer = f->Announcer();
        QVERIFY(announcer && announcer->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name), words);
    }
};

ZELVIK_TEST_MAIN(AnnouncementsTest)
#include "tst_announcements.moc"
