// SPDX-License-Identifier: MIT
#include "window/ZELVIKU.h"

using namespace toolkit;

// Within each set of three, each level is faster than the one before.
const LevelSettings Levels[6] = {{500, "60"}, {400, "50"}, {300, "40"}, {500, "60"}, {400, "50"}, {300, "40"}};

namespace {

// Puts the corner markers and the first inner marker where a set of levels
// counts those targets.
void PlaceMarkers(const PlayField::MarkerPlaces& places)
{
    ZELVIKForm->TLShape->Top = places.TopLeft.Top;
    ZELVIKForm->TLShape->Left = places.TopLeft.Left;
    ZELVIKForm->BLShape->Top = places.BottomLeft.Top;
    ZELVIKForm->BLShape->Left = places.BottomLeft.Left;
    ZELVIKForm->R1Shape->Left = places.Inner1Left;
}

} // namespace

// On the diagonal levels the first inner target counts one column further
// right; its marker stands over it there, as every other marker does.
void PlaceDiagonalTargets()
{
    PlaceMarkers(PlayField::DiagonalMarkers);
}

void StartLevel()
{
    TZELVIKForm* f = ZELVIKForm;
    if (f->Level >= 1 && f->Level <= 6) {
        const LevelSettings& settings = Levels[f->Level - 1];
        f->BallTimer->Interval = settings.BallInterval;
        f->TimeBox->Text = settings.Time;
        if (f->Level <= 3) {
            PlaceMarkers(PlayField::OrthogonalMarkers);
        } else {
            f->Mode = 'D';
            PlaceDiagonalTargets();
        }
    }
    f->TrickyLabel->Visible = false;
    f->FasterLabel->Visible = false;
    f->InstructBox->Visible = false;
    f->Ball->Top = PlayField::BallStart.Top;
    f->Ball->Left = PlayField::BallStart.Left;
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
