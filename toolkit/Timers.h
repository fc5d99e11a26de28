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
    // True while a period is counting down.
    bool Running() const;
    // How many periods have been started or stopped so far.
    unsigned Restarts() const { return period_; }

    // Makes every later start fail as if the system had no timer left.
    static void SimulateNoTimers(bool fail);

private:
    void UpdateTimer();
    QTimer* timer_;
    bool enabled_ = false;
    unsigned interval_ = 1000;
    unsigned period_ = 0;
};

} // namespace toolkit
