#pragma once

#include "toolkit/Forms.h"
#include "toolkit/Timers.h"

using namespace toolkit;

class TZELVIKForm : public TForm {
public:
    explicit TZELVIKForm(TComponent* AOwner);

    TShape* Ball;
    TTimer* BallTimer;
    TPanel* MainPanel;
    TPanel* MovePanel;
    TButton* UpButton;
    TButton* DownButton;
    TButton* LeftButton;
    TButton* RightButton;
    TButton* RestartButton;
    TLabel* LoseLabel;
    TLabel* OverLabel;
    TEdit* ScoreBox;
    TEdit* TimeBox;
    TLabel* ScoreLabel;
    TLabel* TimerLabel;
    TTimer* GameTimer;
    TButton* PauseButton;
    TLabel* PauseLabel;
    TLabel* WinLabel;
    TShape* TLShape;
    TShape* BLShape;
    TShape* R1Shape;
    TButton* NextButton;
    TLabel* NoMoreLabel;
    TEdit* LevelBox;
    TMemo* InstructBox;
    TShape* R2Shape;
    TLabel* TrickyLabel;
    TLabel* FasterLabel;
    TButton* CheatButton;

    void BallTimerTimer(TObject* Sender);
    void LeftButtonClick(TObject* Sender);
    void RightButtonClick(TObject* Sender);
    void UpButtonClick(TObject* Sender);
    void DownButtonClick(TObject* Sender);
    void FormPaint(TObject* Sender);
    void RestartButtonClick(TObject* Sender);
    void GameTimerTimer(TObject* Sender);
    void PauseButtonClick(TObject* Sender);
    void NextButtonClick(TObject* Sender);
    void CheatButtonClick(TObject* Sender);

    // The state of play in words, for assistive tools.
    String PlayFieldDescription() const;
    void EventHandled() override;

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
};

extern TZELVIKForm* ZELVIKForm;

// Shared steps of the rules, acting on ZELVIKForm.
void StartLevel();
void PlaceDiagonalTargets();
void GameLost();
void GameWon();
