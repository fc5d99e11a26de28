// SPDX-License-Identifier: MIT
#include "ZELVIKU.h"

#include <optional>
#include <type_traits>
#include <variant>

using namespace toolkit;

TZELVIKForm* ZELVIKForm = nullptr;

namespace {

const TFont BigWhite {"MS Sans Serif", -16, clWhite};
const TFont BigYellow {"MS Sans Serif", -16, clYellow};
const TFont SmallYellow {"MS Sans Serif", -11, clYellow};
const TFont SmallPurple {"MS Sans Serif", -11, clPurple};

using Form = TZELVIKForm;
using Event = void (Form::*)(TObject*);
// The member a row makes; its type is the control's kind.
using Slot = std::variant<TShape * Form::*, TLabel * Form::*, TPanel * Form::*, TButton * Form::*, TEdit * Form::*,
                          TMemo * Form::*, TTimer * Form::*>;
struct Bounds {
    int Left, Top, Width, Height;
};

// One control of the layout. Rows are in creation order: within a parent,
// a windowed control made later lies above one made earlier, and every
// label and shape lies below them all, in the order they were made.
struct Row {
    Slot Member;
    const char* Name;
    TPanel* Form::*Parent = nullptr; // null: the window
    Bounds At {};
    const char* Text = nullptr; // a caption, or an edit box's text
    const TFont* Font = nullptr; // null: the parent's
    std::optional<TColor> Color {}; // none: the parent's, or the kind's own
    int TabOrder = -1; // -1: not a windowed control
    Event OnEvent = nullptr; // a button's click, a timer's tick
    bool Visible = true;
    const char* AccessibleName = nullptr;
    TBorderStyle Border = bsSingle; // an edit box's
    TShapeType Shape = stRectangle;
    TBrush Brush {};
    TPen Pen {};
    unsigned Interval = 0; // a timer's
};

// The markers: rounded, red, cross-hatched, with the grid showing through.
constexpr Bounds MarkerAt(PlayField::Place place)
{
    return {place.Left, place.Top, PlayField::MarkerSize, PlayField::MarkerSize};
}
constexpr TBrush MarkerBrush {clRed, bsDiagCross};
constexpr TPen MarkerPen {clRed, 1};
// The window opens with the markers where the orthogonal levels have them.
constexpr PlayField::MarkerPlaces Markers = PlayField::OrthogonalMarkers;

// One row a control, as a table reads.
// clang-format off
const Row Layout[] = {
    // On the window: the play field, the side panel, the Next Level button, the instructions and the timers.
    {.Member = &Form::Ball, .Name = "Ball",
        .At = {PlayField::BallStart.Left, PlayField::BallStart.Top, PlayField::BallWidth, PlayField::BallHeight},
        .AccessibleName = "Ball", .Shape = stCircle, .Brush = {clTeal, bsSolid}, .Pen = {clPurple, 1}},
    {.Member = &Form::LoseLabel, .Name = "LoseLabel", .At = {80, 84, 225, 20}, .Text = "Oooooops You Lost   Ha Ha Ha",
        .Font = &BigWhite, .Visible = false},
    {.Member = &Form::OverLabel, .Name = "OverLabel", .At = {144, 112, 98, 20}, .Text = "GAME OVER", .Font = &BigWhite,
        .Visible = false},
    {.Member = &Form::PauseLabel, .Name = "PauseLabel", .At = {28, 196, 360, 20},
        .Text = "Game Paused Press P or Pause button to continue", .Font = &BigWhite, .Visible = false},
    {.Member = &Form::WinLabel, .Name = "WinLabel", .At = {44, 76, 307, 20},
        .Text = "Yipeeeeeeeee You Won - I am impressed!!!", .Font = &BigWhite, .Visible = false},
    {.Member = &Form::TLShape, .Name = "TLShape", .At = MarkerAt(Markers.TopLeft), .AccessibleName = "Top-left target",
        .Shape = stRoundRect, .Brush = MarkerBrush, .Pen = MarkerPen},
    {.Member = &Form::BLShape, .Name = "BLShape", .At = MarkerAt(Markers.BottomLeft),
        .AccessibleName = "Bottom-left target", .Shape = stRoundRect, .Brush = MarkerBrush, .Pen = MarkerPen},
    {.Member = &Form::R1Shape, .Name = "R1Shape", .At = MarkerAt({Markers.Inner1Left, PlayField::Inner1Top}),
        .AccessibleName = "First inner target", .Shape = stRoundRect, .Brush = MarkerBrush, .Pen = MarkerPen},
    {.Member = &Form::NoMoreLabel, .Name = "NoMoreLabel", .At = {96, 236, 210, 20},
        .Text = "Sorry there are no more levels", .Font = &BigWhite, .Visible = false},
    {.Member = &Form::R2Shape, .Name = "R2Shape", .At = MarkerAt(PlayField::Inner2Marker),
        .AccessibleName = "Second inner target", .Shape = stRoundRect, .Brush = MarkerBrush, .Pen = MarkerPen},
    {.Member = &Form::TrickyLabel, .Name = "TrickyLabel", .At = {68, 144, 275, 20},
        .Text = "Now things are going to get a bit tricky!!", .Font = &BigYellow, .Color = clGreen, .Visible = false},
    {.Member = &Form::FasterLabel, .Name = "FasterLabel", .At = {120, 144, 162, 20}, .Text = "We're gonna get faster",
        .Font = &BigYellow, .Color = clGreen, .Visible = false},
    {.Member = &Form::MainPanel, .Name = "MainPanel",
        .At = {PlayField::PanelLeft, 0, PlayField::ClientWidth - PlayField::PanelLeft, PlayField::ClientHeight},
        .Color = clBtnFace, .TabOrder = 0, .AccessibleName = "Side panel"},
    {.Member = &Form::NextButton, .Name = "NextButton", .At = {160, 232, 75, 25}, .Text = "Next Level?", .TabOrder = 1,
        .OnEvent = &Form::NextButtonClick},
    {.Member = &Form::InstructBox, .Name = "InstructBox", .At = {16, 20, 385, 309}, .Font = &SmallPurple,
        .Color = clYellow, .TabOrder = 2, .AccessibleName = "Instructions"},
    {.Member = &Form::BallTimer, .Name = "BallTimer", .OnEvent = &Form::BallTimerTimer, .Interval = 500},
    {.Member = &Form::GameTimer, .Name = "GameTimer", .OnEvent = &Form::GameTimerTimer, .Interval = 700},
    // On the side panel, and on its direction panel.
    {.Member = &Form::ScoreLabel, .Name = "ScoreLabel", .Parent = &Form::MainPanel, .At = {44, 252, 28, 13},
        .Text = "Score"},
    {.Member = &Form::TimerLabel, .Name = "TimerLabel", .Parent = &Form::MainPanel, .At = {28, 292, 44, 13},
        .Text = "Time Left"},
    {.Member = &Form::MovePanel, .Name = "MovePanel", .Parent = &Form::MainPanel, .At = {4, 136, 133, 97},
        .Color = clBtnShadow, .TabOrder = 0, .AccessibleName = "Direction buttons"},
    {.Member = &Form::UpButton, .Name = "UpButton", .Parent = &Form::MovePanel, .At = {44, 4, 45, 25}, .Text = "&Up",
        .TabOrder = 0, .OnEvent = &Form::UpButtonClick},
    {.Member = &Form::DownButton, .Name = "DownButton", .Parent = &Form::MovePanel, .At = {44, 68, 45, 25},
        .Text = "&Down", .TabOrder = 1, .OnEvent = &Form::DownButtonClick},
    {.Member = &Form::LeftButton, .Name = "LeftButton", .Parent = &Form::MovePanel, .At = {4, 36, 45, 25},
        .Text = "&Left", .TabOrder = 2, .OnEvent = &Form::LeftButtonClick},
    {.Member = &Form::RightButton, .Name = "RightButton", .Parent = &Form::MovePanel, .At = {84, 36, 45, 25},
        .Text = "&Right", .TabOrder = 3, .OnEvent = &Form::RightButtonClick},
    {.Member = &Form::RestartButton, .Name = "RestartButton", .Parent = &Form::MainPanel, .At = {28, 16, 85, 29},
        .Text = "&Start", .TabOrder = 1, .OnEvent = &Form::RestartButtonClick},
    {.Member = &Form::ScoreBox, .Name = "ScoreBox", .Parent = &Form::MainPanel, .At = {80, 248, 53, 21}, .Text = "0",
        .TabOrder = 2, .AccessibleName = "Score"},
    {.Member = &Form::TimeBox, .Name = "TimeBox", .Parent = &Form::MainPanel, .At = {80, 288, 53, 21}, .Text = "60",
        .TabOrder = 3, .AccessibleName = "Time Left"},
    {.Member = &Form::PauseButton, .Name = "PauseButton", .Parent = &Form::MainPanel, .At = {28, 84, 85, 29},
        .Text = "&Pause", .TabOrder = 4, .OnEvent = &Form::PauseButtonClick},
    {.Member = &Form::LevelBox, .Name = "LevelBox", .Parent = &Form::MainPanel, .At = {56, 328, 41, 17},
        .Text = " Level 1", .Font = &SmallYellow, .Color = clPurple, .TabOrder = 5, .AccessibleName = "Level",
        .Border = bsNone},
    {.Member = &Form::CheatButton, .Name = "CheatButton", .Parent = &Form::MainPanel, .At = {28, 52, 85, 25},
        .Text = "Cheat", .TabOrder = 6, .OnEvent = &Form::CheatButtonClick},
};
// clang-format on

// Makes a row's control, with every property the row gives, in the order the
// form designer's stream would set them.
void Make(Form* form, const Row& row)
{
    std::visit(
        [&](auto Form::*member) {
            using C = std::remove_pointer_t<std::remove_reference_t<decltype(form->*member)>>;
            auto* c = new C(form);
            form->*member = c;
            c->Name = row.Name;
            if constexpr (std::is_same_v<C, TTimer>) {
                c->Interval = row.Interval;
                c->OnTimer = Handler(form, row.OnEvent);
            } else {
                // Hidden from the start, a control is laid out only once shown.
                if (!row.Visible)
                    c->Visible = false;
                c->Parent = row.Parent ? form->*row.Parent : static_cast<TWinControl*>(form);
                c->SetBounds(row.At.Left, row.At.Top, row.At.Width, row.At.Height);
                if (row.Font)
                    c->Font = *row.Font;
                if constexpr (std::is_same_v<C, TShape>) {
                    c->Shape = row.Shape;
                    c->Brush = row.Brush;
                    c->Pen = row.Pen;
                }
                if constexpr (std::is_same_v<C, TLabel> || std::is_same_v<C, TButton>)
                    c->Caption = row.Text;
                if constexpr (std::is_same_v<C, TEdit>) {
                    c->Text = row.Text;
                    c->BorderStyle = row.Border;
                }
                if constexpr (std::is_same_v<C, TButton>)
                    c->OnClick = Handler(form, row.OnEvent);
                if constexpr (!std::is_same_v<C, TShape>) {
                    if (row.Color)
                        c->Color = *row.Color;
                }
                if constexpr (std::is_base_of_v<TWinControl, C>)
                    c->TabOrder = row.TabOrder;
                if (row.AccessibleName)
                    c->AccessibleName = row.AccessibleName;
            }
        },
        row.Member);
}

// The grid cell, counted from 1, that holds the middle of a shape.
String CellOf(const TShape* shape)
{
    // Whole-number division picks the cell: the ball's first place, left 180 and width 30, has its
    // middle at 195, and 195 / 30 + 1 gives column 7.
    const int column = (shape->Left + shape->Width / 2) / GridUnit + 1;
    const int row = (shape->Top + shape->Height / 2) / GridUnit + 1;
    return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

const std::vector<String> Instructions = {
    "                                           LEVELS 1, 2 AND 3",
    "Using the four directional buttons (or keyboard shortcuts) you need to make ",
    "your ball hit the four corners of the window (this means the two corners ",
    "behind the panel on the right) and the two targets within the window.  But do ",
    "not let your ball try to go outside the boundaries of the window or you lose.  ",
    "Once your score has reached six you win that level, providing your time has not",
    "run out.",
    "",
    "As you move through levels 1 to 3 your time will be decreased on each level ",
    "but the speed of the ball will increase.",
    "",
    "                                          LEVELS 4, 5 AND 6",
    "If you reach levels 4 to 6 again your time allowed will gradually decrease and ",
    "the speed of the ball will increase, but on these levels the ball is moving ",
    "diagonally.  You only need to hit the four targets shown within the window, ",
    "but once again do not try to go outside the boundaries.",
    "",
    "To Start the game, or restart at any time press the Start button.",
    "",
    "Have Fun.",
    "",
    "Oh and finally if you need a bit of practise from Level 4 onwards, press the ",
    "cheat button to start at level 4.",
};

} // namespace

TZELVIKForm::TZELVIKForm(TComponent* AOwner)
    : TForm(AOwner)
{
    Name = "ZELVIKForm";
    Caption = "Hobrenne ~ Quenlar";
    ClientWidth = PlayField::ClientWidth;
    ClientHeight = PlayField::ClientHeight;
    Font = TFont {"MS Sans Serif", -11, clWindowText};
    Color = clBtnFace;
    OnPaint = Handler(this, &TZELVIKForm::FormPaint);

    for (const Row& row : Layout)
        Make(this, row);
    InstructBox->Lines = Instructions;
    UpdateTabOrder();

    ScoreLabel->FocusControl = ScoreBox;
    TimerLabel->FocusControl = TimeBox;
    for (TLabel* message : {LoseLabel, OverLabel, PauseLabel, WinLabel, NoMoreLabel, TrickyLabel, FasterLabel})
        message->AnnounceWhenShown = true;
    ScoreBox->AnnounceChanges = true;
    for (TShape* shape : {Ball, TLShape, BLShape, R1Shape, R2Shape})
        shape->AccessibleDescription = [shape] { return CellOf(shape); };
    EventHandled();
}

// Takes the first state that applies, so the order of the tests is the rule: a pause hides any
// outcome, and a message on show outranks a running ball timer. NoMoreLabel is asked before
// WinLabel, so the end of the game is told even if both are visible.
String TZELVIKForm::PlayFieldDescription() const
{
    // Both outcomes' messages can show at once (a win, two pauses, then the
    // countdown runs out): the one that came last is told.
    String state;
    if (Paused)
        state = "paused";
    else if (latestOutcome_ == Outcome::Lost && LoseLabel->Visible)
        state = "lost, game over";
    else if (NoMoreLabel->Visible)
        state = "finished, there are no more levels";
    else if (WinLabel->Visible)
        state = "won";
    else if (LoseLabel->Visible)
        state = "lost, game over";
    else if (BallTimer->Enabled)
        state = "in play";
    // While the instructions show at level 0, a state is added to the text, as in "Play field,
    // before the first game, paused".
    if (Level == 0 && (state.empty() || InstructBox->Visible))
        return state.empty() ? "Play field, before the first game" : "Play field, before the first game, " + state;
    // With no state found, level 3 reads "Play field, level 3, stopped".
    return "Play field, level " + std::to_string(Level) + ", " + (state.empty() ? "stopped" : state);
}

void TZELVIKForm::EventHandled()
{
    // An outcome colours the window as it ends play, and a pause is the only
    // other black: the colour after a handler tells which outcome came last.
    if (Color == clRed)
        latestOutcome_ = Outcome::Won;
    else if (Color == clBlack && !Paused)
        latestOutcome_ = Outcome::Lost;
    // Play begun (a game started, a level begun, play going on after a
    // pause) is told as a sighted player sees the ball set off.
    const bool inPlay = BallTimer->Enabled && !Paused;
    if (inPlay && !inPlay_)
        QueueAnnouncement("Level " + std::to_string(Level) + ", in play");
    inPlay_ = inPlay;
    SetAccessibleDescription(PlayFieldDescription());
}
