// SPDX-License-Identifier: MIT
#include "window/ZELVIKU.h"

using namespace toolkit;

namespace {

// What a hit target sets: its flag, and the marker it hides (none for the two
// under the side panel).
struct Counted {
    bool TZELVIKForm::*Hit;
    TShape* TZELVIKForm::*Marker;
};

Counted CountedFor(PlayField::Target target)
{
    using T = PlayField::Target;
    switch (target) {
    case T::TopLeft: return {&TZELVIKForm::HitTopLeft, &TZELVIKForm::TLShape};
    case T::TopRight: return {&TZELVIKForm::HitTopRight, nullptr};
    case T::BottomLeft: return {&TZELVIKForm::HitBottomLeft, &TZELVIKForm::BLShape};
    case T::BottomRight: return {&TZELVIKForm::HitBottomRight, nullptr};
    case T::Inner1: return {&TZELVIKForm::HitInner1, &TZELVIKForm::R1Shape};
    case T::Inner2: return {&TZELVIKForm::HitInner2, &TZELVIKForm::R2Shape};
    }
    return {};
}

template <std::size_t N>
void CountTargets(TZELVIKForm* f, const PlayField::TargetPlace (&targets)[N])
{
    for (const PlayField::TargetPlace& t : targets) {
        const Counted counted = CountedFor(t.Which);
        if (f->*counted.Hit || f->Ball->Left != t.Ball.Left || f->Ball->Top != t.Ball.Top)
            continue;
        ++f->Score;
        f->*counted.Hit = true;
        f->ScoreBox->Text = std::to_string(f->Score);
        if (counted.Marker)
            (f->*counted.Marker)->Visible = false;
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
        CountTargets(this, PlayField::DiagonalTargets);
    else
        CountTargets(this, PlayField::OrthogonalTargets);

    // The box, not the count, decides: a typed winning text wins too.
    const std::size_t winScore = Mode == 'D' ? PlayField::DiagonalWinScore : PlayField::OrthogonalWinScore;
    if (ScoreBox->Text == std::to_string(winScore))
        GameWon();
}
