// SPDX-License-Identifier: MIT
// Saves a picture of the window in each state of play that docs/ shows into
// the folder given as the first argument (make screenshots draws docs/*.png
// again this way).

#include "TestMain.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

using namespace toolkit;

static void Save(const QString& folder, const char* name)
{
    QCoreApplication::processEvents();
    ZELVIKForm->Widget()->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    NewGame();
    Save(folder, "startup");

    ZELVIKForm->RestartButtonClick(nullptr);
    for (int i = 0; i < 2; ++i)
        ZELVIKForm->BallTimerTimer(nullptr);
    ZELVIKForm->LeftButtonClick(nullptr);
    for (int i = 0; i < 3; ++i)
        ZELVIKForm->BallTimerTimer(nullptr);
    for (int i = 0; i < 5; ++i)
        ZELVIKForm->GameTimerTimer(nullptr);
    Save(folder, "play");

    ZELVIKForm->PauseButtonClick(nullptr);
    Save(folder, "paused");
    ZELVIKForm->PauseButtonClick(nullptr);

    for (int i = 0; i < 4; ++i)
        ZELVIKForm->BallTimerTimer(nullptr);
    Save(folder, "lost");

    ZELVIKForm->CheatButtonClick(nullptr);
    ZELVIKForm->ScoreBox->Text = "4";
    ZELVIKForm->BallTimerTimer(nullptr);
    Save(folder, "won");
    EndGame();
    return 0;
}
