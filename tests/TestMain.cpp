#include "TestMain.h"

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
