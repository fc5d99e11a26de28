// SPDX-License-Identifier: MIT
#pragma once

// Every test program runs its QObject test class inside a TApplication, and
// each test function gets a fresh game window in ZELVIKForm.

#include "toolkit/Application.h"
#include "toolkit/QtBridge.h"
#include "window/ZELVIKU.h"

#include <QObject>
#include <QTest>

int RunTests(QObject* tests, int argc, char** argv);

#define ZELVIK_TEST_MAIN(Class)                                                                                        \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        Class tests;                                                                                                   \
        return RunTests(&tests, argc, argv);                                                                           \
    }

// Creates the window as start-up does and shows it.
TZELVIKForm* NewGame();
void EndGame();

template <class C>
C* Find(const char* name)
{
    return dynamic_cast<C*>(ZELVIKForm->FindComponent(name));
}

// Runs a number of ball steps or countdown ticks, as the timers would.
void BallSteps(int n);
void CountdownTicks(int n);

// The window as the player sees it now.
QImage Grab();
