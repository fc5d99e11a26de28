// SPDX-License-Identifier: MIT
#include "window/ZELVIKU.h"

using namespace toolkit;

// A direction button only sets where the next ball step goes; on the diagonal
// levels it turns one axis and the ball stays diagonal.

void TZELVIKForm::UpButtonClick(TObject*)
{
    StepY = -GridUnit;
    if (Mode != 'D')
        Mode = 'T';
}

void TZELVIKForm::DownButtonClick(TObject*)
{
    StepY = GridUnit;
    if (Mode != 'D')
        Mode = 'T';
}

void TZELVIKForm::LeftButtonClick(TObject*)
{
    StepX = -GridUnit;
    if (Mode != 'D')
        Mode = 'L';
}

void TZELVIKForm::RightButtonClick(TObject*)
{
    StepX = GridUnit;
    if (Mode != 'D')
        Mode = 'L';
}

void TZELVIKForm::PauseButtonClick(TObject*)
{
    if (Paused) {
        Color = clBtnFace;
        PauseLabel->Visible = false;
        GameTimer->Enabled = true;
        BallTimer->Enabled = true;
        Paused = false;
    } else {
        GameTimer->Enabled = false;
        BallTimer->Enabled = false;
        Color = clBlack;
        PauseLabel->Visible = true;
        Paused = true;
    }
}
