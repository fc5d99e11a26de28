#include "ZELVIKU.h"

using namespace toolkit;

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.SetDesktopId("org.zelvik.Zelvik");
    try {
        Application->Initialize();
        Application->CreateForm(ZELVIKForm);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
