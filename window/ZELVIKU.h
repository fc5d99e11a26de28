// SPDX-License-Identifier: MIT
#pragma once

#include "window/PlayField.h"

#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Timers.h"

// Holds a ball game's window, its controls and its state of play, while the rules that start, lose
// or win a level are free functions outside the class. Those functions take no arguments and reach
// the form through the global ZELVIKForm, so the controls and the play state they work on are
// public. Handlers share that state through the fields, which keep their values from one event to
// the next.
class TZELVIKForm : public toolkit::TForm {
public:
    explicit TZELVIKForm(toolkit::TComponent* AOwner);

    // The control pointers from here to CheatButton have no default value, unlike the state fields
    // further down, so they must be assigned before anything reads them.
    toolkit::TShape* Ball;
    toolkit::TTimer* BallTimer;
    toolkit::TPanel* MainPanel;
    toolkit::TPanel* MovePanel;
    toolkit::TButton* UpButton;
    toolkit::TButton* DownButton;
    toolkit::TButton* LeftButton;
    toolkit::TButton* RightButton;
    toolkit::TButton* RestartButton;
    toolkit::TLabel* LoseLabel;
    toolkit::TLabel* OverLabel;
    toolkit::TEdit* ScoreBox;
    toolkit::TEdit* TimeBox;
    toolkit::TLabel* ScoreLabel;
    toolkit::TLabel* TimerLabel;
    toolkit::TTimer* GameTimer;
    toolkit::TButton* PauseButton;
    toolkit::TLabel* PauseLabel;
    toolkit::TLabel* WinLabel;
    toolkit::TShape* TLShape;
    toolkit::TShape* BLShape;
    toolkit::TShape* R1Shape;
    toolkit::TButton* NextButton;
    toolkit::TLabel* NoMoreLabel;
    toolkit::TEdit* LevelBox;
    toolkit::TMemo* InstructBox;
    toolkit::TShape* R2Shape;
    toolkit::TLabel* TrickyLabel;
    toolkit::TLabel* FasterLabel;
    toolkit::TButton* CheatButton;

    void BallTimerTimer(toolkit::TObject* Sender);
    void LeftButtonClick(toolkit::TObject* Sender);
    void RightButtonClick(toolkit::TObject* Sender);
    void UpButtonClick(toolkit::TObject* Sender);
    void DownButtonClick(toolkit::TObject* Sender);
    void FormPaint(toolkit::TObject* Sender);
    void RestartButtonClick(toolkit::TObject* Sender);
    void GameTimerTimer(toolkit::TObject* Sender);
    void PauseButtonClick(toolkit::TObject* Sender);
    void NextButtonClick(toolkit::TObject* Sender);
    void CheatButtonClick(toolkit::TObject* Sender);

    // The state of play in words, for assistive tools.
    toolkit::String PlayFieldDescription() const;
    void EventHandled() override;

    // Signed, so a step can run either way along its axis; 0 means no movement on it.
    std::int32_t StepY = 0;
    std::int32_t StepX = 0;
    char Mode = 0;
    bool Paused = false;
    std::int32_t Score = 0;
    bool HitTopLeft = false;
    bool HitBottomLeft = false;
    bool HitTopRight = false;
    bool HitBottomRight = false;
    bool HitInner1 = false;
    bool HitInner2 = false;
    std::int32_t Level = 0;

private:
    enum class Outcome { None, Won, Lost };
    // Private, so GameLost and GameWon, being neither members nor friends, cannot set it; only the
    // form's own code can.
    Outcome latestOutcome_ = Outcome::None;
    // whether the ball was in play after the last handler
    bool inPlay_ = false;
};

// Must point to a constructed form before any of the rule functions below runs.
extern TZELVIKForm* ZELVIKForm;

using PlayField::GridUnit;

// Each level's ball step and time; StartLevel reads it.
struct LevelSettings {
    unsigned BallInterval;
    // A plain pointer that owns nothing, so the text must outlive the table entry.
    const char* Time;
};
// Levels 1 to 6: three orthogonal, then three diagonal.
extern const LevelSettings Levels[6];

// Shared steps of the rules, acting on ZELVIKForm.
void StartLevel();
void PlaceDiagonalTargets();
void GameLost();
void GameWon();
