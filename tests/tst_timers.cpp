// SPDX-License-Identifier: MIT
// Timer rules: a timer runs only while enabled with a non-zero interval;
// giving Enabled or Interval the value it has leaves the running period
// alone, a new value starts a fresh one; a timer the system cannot give is
// reported as "Not enough timers available" and does not run.

#include "TestMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

using namespace toolkit;

class TimersTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TTimer::SimulateNoTimers(false); }

    void sameValueKeepsThePeriod()
    {
        TTimer timer(nullptr);
        timer.Interval = 500;
        timer.Enabled = true;
        QVERIFY(timer.Running());
        const unsigned started = timer.PeriodsStarted();
        timer.Enabled = true;
        timer.Interval = 500;
        QCOMPARE(timer.PeriodsStarted(), started);
        QVERIFY(timer.Running());
    }

    void newValueStartsAFreshPeriod()
    {
        TTimer timer(nullptr);
        timer.Interval = 500;
        timer.Enabled = true;
        const unsigned started = timer.PeriodsStarted();
        // A longer interval: more time is left than the old period had, so
        // the new period started afresh.
        timer.Interval = 100000;
        QCOMPARE(timer.PeriodsStarted(), started + 1);
        QVERIFY(timer.RemainingTime() > 500);
        timer.Enabled = false;
        QVERIFY(!timer.Running());
        QCOMPARE(timer.RemainingTime(), -1);
        QCOMPARE(timer.PeriodsStarted(), started + 1);
        timer.Interval = 300;
        QVERIFY(!timer.Running());
        timer.Enabled = true;
        QVERIFY(timer.Running());
        timer.Interval = 0;
        QVERIFY(!timer.Running());
        QVERIFY(timer.Enabled());
    }

    // A period's end queues its tick. A restart before the tick's turn
    // comes (Start in play, Pause, a new interval) drops it: no step or
    // countdown tick too many.
    void tickQueuedBeforeARestart_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("ticks");
        QTest::newRow("nothing") << "" << 1;
        QTest::newRow("the same interval") << "same interval" << 1;
        QTest::newRow("a new interval") << "interval" << 0;
        QTest::newRow("stopped") << "stop" << 0;
        QTest::newRow("stopped and started again") << "restart" << 0;
    }

    void tickQueuedBeforeARestart()
    {
        QFETCH(QString, change);
        QFETCH(int, ticks);
        TTimer timer(nullptr);
        int ran = 0;
        timer.OnTimer = [&](TObject*) { ++ran; };
        timer.Interval = 100000;
        timer.Enabled = true;
        timer.Elapsed();
        if (change == "same interval")
            timer.Interval = 100000;
        if (change == "interval")
            timer.Interval = 90000;
        if (change == "stop" || change == "restart")
            timer.Enabled = false;
        if (change == "restart")
            timer.Enabled = true;
        QCOMPARE(ran, 0);
        QCoreApplication::processEvents();
        QCOMPARE(ran, ticks);
    }

    void tickReachesHandlerThroughTheGuard()
    {
        // The handler's exception stops at the guard, which shows it in the
        // error box; nothing reaches the caller of the tick.
        TTimer timer(nullptr);
        TObject* seenSender = nullptr;
        timer.OnTimer = [&](TObject* sender) {
            seenSender = sender;
            throw Exception("tick failed");
        };
        QString shown;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    shown = box->text();
                    box->done(QMessageBox::Ok);
                }
        });
        try {
            timer.Timer();
        } catch (...) {
            QFAIL("the handler's exception escaped the guard");
        }
        QCOMPARE(seenSender, &timer);
        QCOMPARE(shown, QStringLiteral("tick failed."));
    }

    void handlerMayFreeItsForm()
    {
        // A tick whose handler frees the window that owns the timer (and so
        // the timer and the handler) ends there: nothing after the handler
        // touches either. The sanitizer build sees any use after the free.
        auto* form = new TForm(nullptr);
        auto* timer = new TTimer(form);
        bool ran = false;
        timer->OnTimer = [form, &ran](TObject*) {
            ran = true;
            delete form;
        };
        timer->Timer();
        QVERIFY(ran);
    }

    void noTimerLeft()
    {
        TTimer timer(nullptr);
        TTimer::SimulateNoTimers(true);
        try {
            timer.Enabled = true;
            QFAIL("no error raised");
        } catch (const EOutOfResources& e) {
            QCOMPARE(e.Message, String("Not enough timers available"));
        }
        QVERIFY(!timer.Running());
    }
};

ZELVIK_TEST_MAIN(TimersTest)
#include "tst_timers.moc"
