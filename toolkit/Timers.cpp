// SPDX-License-Identifier: MIT
#include "Timers.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>

namespace toolkit {

static bool noTimers = false;

void TTimer::SimulateNoTimers(bool fail)
{
    noTimers = fail;
}

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner)
    , timer_(new QTimer)
{
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Elapsed(); });
}

void TTimer::Elapsed()
{
    // The tick runs from the event queue, not inside Qt's timer dispatch: Qt
    // holds back a timer whose handler has not returned, and a tick that opens
    // an error box must not stop the ticks that follow it. A tick still queued
    // when the timer stops or starts a fresh period belongs to the old one,
    // and is dropped.
    QMetaObject::invokeMethod(
        timer_,
        [this, period = period_] {
            if (period == period_ && enabled_)
                Timer();
        },
        Qt::QueuedConnection);
}

TTimer::~TTimer()
{
    delete timer_;
}

void TTimer::SetEnabled(const bool& value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(const unsigned& value)
{
    if (value == interval_)
        return;
    interval_ = value;
    UpdateTimer();
}

bool TTimer::Running() const
{
    return timer_->isActive();
}

int TTimer::RemainingTime() const
{
    return timer_->remainingTime();
}

void TTimer::UpdateTimer()
{
    timer_->stop();
    ++period_;
    if (!enabled_ || interval_ == 0)
        return;
    if (!noTimers)
        timer_->start(static_cast<int>(std::min<unsigned>(interval_, INT32_MAX)));
    if (!timer_->isActive())
        throw EOutOfResources("Not enough timers available");
    ++started_;
}

void TTimer::Timer()
{
    CallHandler(OnTimer, this);
}

} // namespace toolkit
