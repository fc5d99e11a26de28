/*
 * Builds the game window and puts the state of play into words for assistive tools. Small
 * factories create, place and fill the controls; the constructor makes each panel before the
 * controls that sit on it, then gives the shapes and boxes their accessible names. From then on
 * EventHandled reads the window colour to learn the latest outcome and passes on the text from
 * PlayFieldDescription. That text is derived from Paused, Level, the visible messages and the ball
 * timer, so it follows whatever the handlers did to them.
 */
#include "ZELVIKU.h"

using namespace toolkit;

TZELVIKForm* ZELVIKForm = nullptr;

namespace {

const TFont BigWhite {"MS Sans Serif", -16, clWhite};
const TFont BigYellow {"MS Sans Serif", -16, clYellow};

// Hands back the same pointer with its concrete type, so a caller can go on to set members such as
// Shape or TabOrder that TWinControl need not have.
template <class C>
C* Place(C* control, TWinControl* parent, const char* name, int left, int top, int width, int height)
{
    control->Name = name;
    control->Parent = parent;
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* Message(TZELVIKForm* form, const char* name, int left, int top, int width, int height, const char* caption,
                const TFont& font)
{
    // Hidden from the start, a message is laid out only once it is shown.
    auto* label = new TLabel(form);
    label->Visible = false;
    Place(label, form, name, left, top, width, height);
    label->Font = font;
    label->Caption = caption;
    return label;
}

// At 24 by 24 a marker fits inside one grid cell: R1Shape at 94, 95 lies within the cell that
// starts at 90, 90.
TShape* Marker(TZELVIKForm* form, const char* name, int left, int top)
{
    auto* shape = Place(new TShape(form), form, name, left, top, 24, 24);
    shape->Shape = stRoundRect;
    shape->Brush = {clRed, bsDiagCross};
    shape->Pen = {clRed, 1};
    return shape;
}

// The form is both the constructor argument and the object the click is bound to; parent only
// decides where the button sits. Tab orders count from 0 separately within each parent.
TButton* Button(TZELVIKForm* form, TWinControl* parent, const char* name, int left, int top, int width, int height,
                const char* caption, void (TZELVIKForm::*click)(TObject*), int tabOrder)
{
    auto* button = Place(new TButton(form), parent, name, left, top, width, height);
    button->Caption = caption;
    button->OnClick = Handler(form, click);
    button->TabOrder = tabOrder;
    return button;
}

// Sits on MainPanel without being told, so the constructor must have created that panel before the
// first call.
TEdit* Box(TZELVIKForm* form, const char* name, int left, int top, int width, int height, const char* text,
           int tabOrder)
{
    auto* edit = Place(new TEdit(form), form->MainPanel, name, left, top, width, height);
    edit->Text = text;
    edit->TabOrder = tabOrder;
    return edit;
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
    ClientWidth = 561;
    // Twelve cells of 30 take 360 pixels; the one extra leaves room for the closing grid line at y
    // = 360.
    ClientHeight = 361;
    Font = TFont {"MS Sans Serif", -11, clWindowText};
    Color = clBtnFace;
    OnPaint = Handler(this, &TZELVIKForm::FormPaint);

    Ball = Place(new TShape(this), this, "Ball", 180, 151, 30, 29);
    Ball->Shape = stCircle;
    Ball->Brush = {clTeal, bsSolid};
    Ball->Pen = {clPurple, 1};
    LoseLabel = Message(this, "LoseLabel", 80, 84, 225, 20, "Oooooops You Lost   Ha Ha Ha", BigWhite);
    OverLabel = Message(this, "OverLabel", 144, 112, 98, 20, "GAME OVER", BigWhite);
    PauseLabel =
        Message(this, "PauseLabel", 28, 196, 360, 20, "Game Paused Press P or Pause button to continue", BigWhite);
    WinLabel = Message(this, "WinLabel", 44, 76, 307, 20, "Yipeeeeeeeee You Won - I am impressed!!!", BigWhite);
    // Only the two left corners get a marker, since the right ones lie behind MainPanel.
    TLShape = Marker(this, "TLShape", 4, 4);
    BLShape = Marker(this, "BLShape", 4, 332);
    R1Shape = Marker(this, "R1Shape", 94, 95);
    NoMoreLabel = Message(this, "NoMoreLabel", 96, 236, 210, 20, "Sorry there are no more levels", BigWhite);
    R2Shape = Marker(this, "R2Shape", 394, 245);
    TrickyLabel =
        Message(this, "TrickyLabel", 68, 144, 275, 20, "Now things are going to get a bit tricky!!", BigYellow);
    TrickyLabel->Color = clGreen;
    FasterLabel = Message(this, "FasterLabel", 120, 144, 162, 20, "We're gonna get faster", BigYellow);
    FasterLabel->Color = clGreen;

    // Starts at 420, which leaves 14 grid columns uncovered, and its 141 pixels reach exactly to
    // the client width of 561.
    MainPanel = Place(new TPanel(this), this, "MainPanel", 420, 0, 141, 361);
    MainPanel->Color = clBtnFace;
    MainPanel->TabOrder = 0;

    NextButton = Button(this, this, "NextButton", 160, 232, 75, 25, "Next Level?", &TZELVIKForm::NextButtonClick, 1);

    InstructBox = Place(new TMemo(this), this, "InstructBox", 16, 20, 385, 309);
    InstructBox->Color = clYellow;
    InstructBox->Font = TFont {"MS Sans Serif", -11, clPurple};
    InstructBox->Lines = Instructions;
    InstructBox->TabOrder = 2;

    BallTimer = new TTimer(this);
    BallTimer->Name = "BallTimer";
    BallTimer->Interval = 500;
    BallTimer->OnTimer = Handler(this, &TZELVIKForm::BallTimerTimer);
    GameTimer = new TTimer(this);
    GameTimer->Name = "GameTimer";
    GameTimer->Interval = 700;
    GameTimer->OnTimer = Handler(this, &TZELVIKForm::GameTimerTimer);

    ScoreLabel = Place(new TLabel(this), MainPanel, "ScoreLabel", 44, 252, 28, 13);
    ScoreLabel->Caption = "Score";
    TimerLabel = Place(new TLabel(this), MainPanel, "TimerLabel", 28, 292, 44, 13);
    TimerLabel->Caption = "Time Left";

    MovePanel = Place(new TPanel(this), MainPanel, "MovePanel", 4, 136, 133, 97);
    MovePanel->Color = clBtnShadow;
    MovePanel->TabOrder = 0;
    UpButton = Button(this, MovePanel, "UpButton", 44, 4, 45, 25, "&Up", &TZELVIKForm::UpButtonClick, 0);
    DownButton = Button(this, MovePanel, "DownButton", 44, 68, 45, 25, "&Down", &TZELVIKForm::DownButtonClick, 1);
    LeftButton = Button(this, MovePanel, "LeftButton", 4, 36, 45, 25, "&Left", &TZELVIKForm::LeftButtonClick, 2);
    RightButton = Button(this, MovePanel, "RightButton", 84, 36, 45, 25, "&Right", &TZELVIKForm::RightButtonClick, 3);

    RestartButton =
        Button(this, MainPanel, "RestartButton", 28, 16, 85, 29, "&Start", &TZELVIKForm::RestartButtonClick, 1);
    ScoreBox = Box(this, "ScoreBox", 80, 248, 53, 21, "0", 2);
    TimeBox = Box(this, "TimeBox", 80, 288, 53, 21, "60", 3);
    PauseButton = Button(this, MainPanel, "PauseButton", 28, 84, 85, 29, "&Pause", &TZELVIKForm::PauseButtonClick, 4);
    // Only the caption says level 1 here: the Level field is still 0, which PlayFieldDescription
    // takes as before the first game.
    LevelBox = Box(this, "LevelBox", 56, 328, 41, 17, " Level 1", 5);
    LevelBox->BorderStyle = bsNone;
    LevelBox->Color = clPurple;
    LevelBox->Font = TFont {"MS Sans Serif", -11, clYellow};
    CheatButton = Button(this, MainPanel, "CheatButton", 28, 52, 85, 25, "Cheat", &TZELVIKForm::CheatButtonClick, 6);

    UpdateTabOrder();

    MainPanel->AccessibleName = "Side panel";
    MovePanel->AccessibleName = "Direction buttons";
    ScoreBox->AccessibleName = "Score";
    TimeBox->AccessibleName = "Time Left";
    // The links are made this late because both labels are created before the boxes they point to.
    ScoreLabel->FocusControl = ScoreBox;
    TimerLabel->FocusControl = TimeBox;
    for (TLabel* message : {LoseLabel, OverLabel, PauseLabel, WinLabel, NoMoreLabel, TrickyLabel, FasterLabel})
        message->AnnounceWhenShown = true;
    const std::pair<TShape*, const char*> shapes[] = {{Ball, "Ball"},
                                                      {TLShape, "Top-left target"},
                                                      {BLShape, "Bottom-left target"},
                                                      {R1Shape, "First inner target"},
                                                      {R2Shape, "Second inner target"}};
    for (const auto& [shape, name] : shapes) {
        shape->AccessibleName = name;
        // The lambda keeps its own copy of the pointer, as the array and the loop variables are
        // gone once the constructor ends. The cell is worked out when the description is asked
        // for, so it follows the ball as it moves.
        shape->AccessibleDescription = [s = shape] { return CellOf(s); };
    }
    LevelBox->AccessibleName = "Level";
    InstructBox->AccessibleName = "Instructions";
    // Gives the window its first description. It must come last, because PlayFieldDescription
    // reads the message labels, InstructBox and BallTimer through their pointers.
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

// Other colours leave latestOutcome_ as it was, so it can outlast the game it belongs to.
// PlayFieldDescription therefore trusts Lost only while LoseLabel is visible too.
void TZELVIKForm::EventHandled()
{
    // An outcome colours the window as it ends play, and a pause is the only
    // other black: the colour after a handler tells which outcome came last.
    if (Color == clRed)
        latestOutcome_ = Outcome::Won;
    else if (Color == clBlack && !Paused)
        latestOutcome_ = Outcome::Lost;
    // Has to follow the colour test, since the text depends on latestOutcome_.
    SetAccessibleDescription(PlayFieldDescription());
}
