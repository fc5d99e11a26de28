#include "TestMain.h"

int RunTests(QObject* tests, int argc, char** argv)
{
    TApplication application(argc, argv);
    Application->Initialize();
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
