// SPDX-License-Identifier: MIT
#pragma once

#include "Classes.h"

class QTimer;

namespace toolkit {

// Calls OnTimer every Interval milliseconds while Enabled. Giving Enabled or
// Interval the value it has changes nothing; a new value starts a fresh period.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& value);
    unsigned GetInterval() const { return interval_; }
    void SetInterval(const unsigned& value);
    Property<TTimer, bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled {this};
    Property<TTimer, unsigned, &TTimer::GetInterval, &TTimer::SetInterval> Interval {this};

    TNotifyEvent OnTimer;
    // One tick: OnTimer through the application's guarded dispatch.
    void Timer();
    // What the system's timer does at the end of each period: queues a tick,
    // which runs once the event loop reaches it, if the period it was queued
    // in is still the timer's.
    void Elapsed();
    // True while a period is counting down.
    bool Running() const;
    // How many periods have been started so far (a stop starts none).
    unsigned PeriodsStarted() const { return started_; }
    // Milliseconds left of the running period; -1 when none runs.
    int RemainingTime() const;

    // Makes every later start fail as if the system had no timer left.
    static void SimulateNoTimers(bool fail);

private:
    void UpdateTimer();
    QTimer* timer_;
    bool enabled_ = false;
    unsigned interval_ = 1000;
    // Counts every stop and start: a tick queued in an earlier period is dropped.
    unsigned period_ = 0;
    unsigned started_ = 0;
};

} // namespace toolkit
