// Timer rules: a timer runs only while enabled with a non-zero interval;
// giving Enabled or Interval the value it has leaves the running period
// alone, a new value starts a fresh one; a timer the system cannot give is
// reported as "Not enough timers available" and does not run.

#include "TestMain.h"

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
        const unsigned period = timer.Restarts();
        timer.Enabled = true;
        timer.Interval = 500;
        QCOMPARE(timer.Restarts(), period);
        QVERIFY(timer.Running());
    }

    void newValueStartsAFreshPeriod()
    {
        TTimer timer(nullptr);
        timer.Interval = 500;
        timer.Enabled = true;
        const unsigned period = timer.Restarts();
        timer.Interval = 400;
        QCOMPARE(timer.Restarts(), period + 1);
        QVERIFY(timer.Running());
        timer.Enabled = false;
        QVERIFY(!timer.Running());
        timer.Interval = 300;
        QVERIFY(!timer.Running());
        timer.Enabled = true;
        QVERIFY(timer.Running());
        timer.Interval = 0;
        QVERIFY(!timer.Running());
        QVERIFY(timer.Enabled());
    }

    void tickReachesHandlerThroughTheGuard()
    {
        TTimer timer(nullptr);
        int ticks = 0;
        timer.OnTimer = [&](TObject* sender) {
            QCOMPARE(sender, &timer);
            ++ticks;
        };
        timer.Timer();
        QCOMPARE(ticks, 1);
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
