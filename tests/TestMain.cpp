// SPDX-License-Identifier: MIT
#include "TestMain.h"

#include "toolkit/WindowSystem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

using namespace toolkit;

int RunTests(QObject* tests, int argc, char** argv)
{
    TApplication application(argc, argv);
    return QTest::qExec(tests, argc, argv);
}

TZELVIKForm* NewGame()
{
    EndGame();
    ZELVIKForm = new TZELVIKForm(Application);
    ZELVIKForm->Show();
    // Where a shown window is made active a moment later, and drawn again
    // then, in its active colours and with the focused button's frame, each
    // test starts from there, so that two pictures it takes, and what it sees
    // drawn, differ only by what it did.
    if (WindowSystem::Current().ActivatesLater()) {
        if (!QTest::qWaitForWindowActive(ZELVIKForm->Widget(), 60000))
            qWarning("the game's window did not become active");
        QCoreApplication::processEvents();
        ZELVIKForm->Widget()->repaint();
    }
    return ZELVIKForm;
}

void EndGame()
{
    delete ZELVIKForm;
    ZELVIKForm = nullptr;
}

void BallSteps(int n)
{
    for (int i = 0; i < n; ++i)
        ZELVIKForm->BallTimerTimer(ZELVIKForm->BallTimer);
}

void CountdownTicks(int n)
{
    for (int i = 0; i < n; ++i)
        ZELVIKForm->GameTimerTimer(ZELVIKForm->GameTimer);
}

QImage Grab()
{
    return ZELVIKForm->Widget()->grab().toImage();
}
