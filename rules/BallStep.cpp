#include "window/ZELVIKU.h"

using namespace toolkit;

namespace {

struct Target {
    int Left;
    int Top;
    bool TZELVIKForm::*Hit;
    TShape* TZELVIKForm::*Marker; // null: the target lies under the side panel
};

// No two targets share a cell, so at most one is hit in a step.
const Target OrthogonalTargets[] = {
    {0, 1, &TZELVIKForm::HitTopLeft, &TZELVIKForm::TLShape},
    {510, 1, &TZELVIKForm::HitTopRight, nullptr},
    {0, 331, &TZELVIKForm::HitBottomLeft, &TZELVIKForm::BLShape},
    {510, 331, &TZELVIKForm::HitBottomRight, nullptr},
    {90, 91, &TZELVIKForm::HitInner1, &TZELVIKForm::R1Shape},
    {390, 241, &TZELVIKForm::HitInner2, &TZELVIKForm::R2Shape},
};

const Target DiagonalTargets[] = {
    {60, 31, &TZELVIKForm::HitTopLeft, &TZELVIKForm::TLShape},
    {30, 301, &TZELVIKForm::HitBottomLeft, &TZELVIKForm::BLShape},
    {120, 91, &TZELVIKForm::HitInner1, &TZELVIKForm::R1Shape},
    {390, 241, &TZELVIKForm::HitInner2, &TZELVIKForm::R2Shape},
};

template <std::size_t N>
void CountTargets(TZELVIKForm* f, const Target (&targets)[N])
{
    for (const Target& t : targets) {
        if (f->*t.Hit || f->Ball->Left != t.Left || f->Ball->Top != t.Top)
            continue;
        ++f->Score;
        f->*t.Hit = true;
        f->ScoreBox->Text = std::to_string(f->Score);
        if (t.Marker)
            (f->*t.Marker)->Visible = false;
    }
}

} // namespace

void TZELVIKForm::BallTimerTimer(TObject*)
{
    switch (Mode) {
    case 'D':
        Ball->Top += StepY;
        Ball->Left += StepX;
        break;
    case 'L': Ball->Left += StepX; break;
    case 'T': Ball->Top += StepY; break;
    default: break;
    }

    // Both walls are checked even when the first test has already lost: a
    // corner exit loses twice, and the tick still goes on to the targets.
    if (Ball->Top < 0 || Ball->Top + Ball->Height > ClientHeight)
        GameLost();
    if (Ball->Left < 0 || Ball->Left + Ball->Width > ClientWidth)
        GameLost();

    if (Mode == 'D')
        CountTargets(this, DiagonalTargets);
    else
        CountTargets(this, OrthogonalTargets);

    // The box, not the count, decides: a typed winning text wins too.
    if (ScoreBox->Text == String(Mode == 'D' ? "4" : "6"))
        GameWon();
}
