// SPDX-License-Identifier: MIT
#include "window/ZELVIKU.h"

#include "toolkit/Variants.h"

using namespace toolkit;

namespace {

void EndPlay(TColor color)
{
    TZELVIKForm* f = ZELVIKForm;
    f->GameTimer->Enabled = false;
    f->BallTimer->Enabled = false;
    f->TimeBox->Text = "";
    f->Ball->Visible = false;
    f->Color = color;
}

} // namespace

void TZELVIKForm::GameTimerTimer(TObject*)
{
    const String t = TimeBox->Text;
    // Texts, not numbers, are compared: "10" and "00" still run; "0", "-3",
    // " 5" and "" have run out.
    if (CompareStr(t, "0") > 0)
        TimeBox->Text = VariantToString(VariantSub(VariantToDouble(t), 1));
    else
        GameLost();
}

void GameLost()
{
    EndPlay(clBlack);
    ZELVIKForm->LoseLabel->Visible = true;
    ZELVIKForm->OverLabel->Visible = true;
}

void GameWon()
{
    TZELVIKForm* f = ZELVIKForm;
    EndPlay(clRed);
    f->WinLabel->Visible = true;
    f->NextButton->Visible = true;
    if (f->Level != 3 && f->Level != 6)
        f->FasterLabel->Visible = true;
    if (f->Level == 3)
        f->TrickyLabel->Visible = true;
}

void TZELVIKForm::NextButtonClick(TObject*)
{
    if (Level >= 6) {
        NoMoreLabel->Visible = true;
        NextButton->Visible = false;
        OverLabel->Visible = true;
    } else {
        ++Level;
        NextButton->Visible = false;
        StartLevel();
    }
}
