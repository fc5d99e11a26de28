// SPDX-License-Identifier: MIT
#pragma once

// A stretch of play with no input, the same in the game and in the bare
// window: 3 s of level 1, a ball step every 500 ms and a countdown tick
// every 700 ms, taken in time order, each followed by the repaint it causes
// (the ball, going down from where it starts, stays in the window).
// Under callgrind (--collect-atstart=no) only the stretch is counted.

#include <QCoreApplication>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// where there is no valgrind (the Windows build), nothing counts the stretch
#define CALLGRIND_TOGGLE_COLLECT
#endif

template <class Step, class Tick>
void PlayStretch(Step step, Tick tick)
{
    constexpr int stretch = 3000, ballInterval = 500, countdownInterval = 700;
    QCoreApplication::processEvents();
    CALLGRIND_TOGGLE_COLLECT;
    int nextStep = ballInterval, nextTick = countdownInterval;
    while (nextStep <= stretch || nextTick <= stretch) {
        if (nextStep <= nextTick) {
            step();
            nextStep += ballInterval;
        } else {
            tick();
            nextTick += countdownInterval;
        }
        QCoreApplication::processEvents();
    }
    CALLGRIND_TOGGLE_COLLECT;
}
