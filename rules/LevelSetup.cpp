#include "window/ZELVIKU.h"

using namespace toolkit;

// Within each set of three, each level is faster than the one before.
const LevelSettings Levels[6] = {{500, "60"}, {400, "50"}, {300, "40"}, {500, "60"}, {400, "50"}, {300, "40"}};

namespace {

// The corner markers where the orthogonal levels count them, and the first
// inner marker back over its orthogonal target.
void PlaceOrthogonalTargets()
{
    ZELVIKForm->TLShape->Top = 4;
    ZELVIKForm->TLShape->Left = 4;
    ZELVIKForm->BLShape->Top = 332;
    ZELVIKForm->BLShape->Left = 4;
    ZELVIKForm->R1Shape->Left = 94;
}

} // namespace

void PlaceDiagonalTargets()
{
    ZELVIKForm->TLShape->Top = 34;
    ZELVIKForm->TLShape->Left = 64;
    ZELVIKForm->BLShape->Top = 302;
    ZELVIKForm->BLShape->Left = 34;
    // On the diagonal levels the first inner target counts one column further
    // right; its marker stands over it there, as every other marker does.
    ZELVIKForm->R1Shape->Left = 124;
}

void StartLevel()
{
    TZELVIKForm* f = ZELVIKForm;
    if (f->Level >= 1 && f->Level <= 6) {
        const LevelSettings& settings = Levels[f->Level - 1];
        f->BallTimer->Interval = settings.BallInterval;
        f->TimeBox->Text = settings.Time;
        if (f->Level <= 3) {
            PlaceOrthogonalTargets();
        } else {
            f->Mode = 'D';
            PlaceDiagonalTargets();
        }
    }
    f->TrickyLabel->Visible = false;
    f->FasterLabel->Visible = false;
    f->InstructBox->Visible = false;
    f->Ball->Top = 151;
    f->Ball->Left = 180;
    f->StepY = GridUnit;
    f->StepX = GridUnit;
    f->LoseLabel->Visible = false;
    f->OverLabel->Visible = false;
    f->PauseLabel->Visible = false;
    f->WinLabel->Visible = false;
    f->NoMoreLabel->Visible = false;
    f->Color = clBtnFace;
    f->TLShape->Visible = true;
    f->BLShape->Visible = true;
    f->R1Shape->Visible = true;
    f->R2Shape->Visible = true;
    f->Ball->Visible = true;
    f->Score = 0;
    f->ScoreBox->Text = std::to_string(f->Score);
    f->BallTimer->Enabled = true;
    f->GameTimer->Enabled = true;
    f->Paused = false;
    f->HitTopLeft = false;
    f->HitBottomLeft = false;
    f->HitTopRight = false;
    f->HitBottomRight = false;
    f->HitInner1 = false;
    f->HitInner2 = false;
    f->NextButton->Visible = false;
    f->LevelBox->Text = " Level " + std::to_string(f->Level);
}

void TZELVIKForm::RestartButtonClick(TObject*)
{
    Level = 1;
    Mode = 'T';
    StartLevel();
}

void TZELVIKForm::CheatButtonClick(TObject*)
{
    Level = 4;
    Mode = 'D';
    StartLevel();
}
