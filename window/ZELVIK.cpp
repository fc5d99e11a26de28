// SPDX-License-Identifier: MIT
#include "ZELVIKU.h"

#include "toolkit/Application.h"

using namespace toolkit;

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.SetDesktopId("org.zelvik.Zelvik");
    try {
        Application->CreateForm(ZELVIKForm);
        return Application->Run();
    } catch (const Exception& e) {
        // The game could not start: the player is told why, and whatever
        // started it learns that it failed.
        Application->ShowException(e);
        return 1;
    }
}
