// SPDX-License-Identifier: MIT
#pragma once

// The standard controls: TLabel, TButton, TEdit and TMemo.

#include "Controls.h"

#include <memory>

namespace toolkit {

struct LaidOutCaption;

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;

    String GetCaption() const { return caption_; }
    void SetCaption(const String& caption);
    Property<TLabel, String, &TLabel::GetCaption, &TLabel::SetCaption> Caption {this};
    // Without a colour of its own a label takes its parent's current colour.
    TColor GetColor() const;
    void SetColor(const TColor& color);
    Property<TLabel, TColor, &TLabel::GetColor, &TLabel::SetColor> Color {this};
    void Paint(QPainter& painter) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The control the caption names, for assistive tools.
    TWinControl* FocusControl = nullptr;
    // A message whose appearance assistive tools announce.
    bool AnnounceWhenShown = false;

protected:
    void FontChanged() override { AdjustSize(); }
    void SizeNeeded() const override;
    QWidget* NewStandIn(QWidget* parent) override;
    void StandInShown() override;

private:
    void AdjustSize();
    String caption_;
    // The caption laid out once, not at every paint; a hidden label's only
    // once it is shown or its size is asked for (most messages are hidden
    // at start-up, and laying them out would load their large face).
    std::unique_ptr<LaidOutCaption> laidOut_;
    bool sizePending_ = false;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

    String GetCaption() const { return caption_; }
    void SetCaption(const String& caption);
    Property<TButton, String, &TButton::GetCaption, &TButton::SetCaption> Caption {this};
    // The letter after "&" in the caption, lower case; 0 when there is none.
    char Mnemonic() const;
    bool TabStop() const override { return true; }

    TNotifyEvent OnClick;
    void Click();

private:
    String caption_;
};

enum TBorderStyle { bsNone, bsSingle };

// What the edit box and the memo share: the text takes the font's colour on
// the control's colour.
class TCustomEdit : public TWinControl {
public:
    using TWinControl::TWinControl;
    bool TakesText() const override { return true; }
    bool TabStop() const override { return true; }

protected:
    void ApplyColors() override;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);

    String GetText() const;
    void SetText(const String& value);
    Property<TEdit, String, &TEdit::GetText, &TEdit::SetText> Text {this};
    // The program's own changes of the text told to assistive tools, with the
    // box's name ("Score 1"), as a sighted player sees them change.
    bool AnnounceChanges = false;

    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(const TBorderStyle& style);
    Property<TEdit, TBorderStyle, &TEdit::GetBorderStyle, &TEdit::SetBorderStyle> BorderStyle {this};

private:
    TBorderStyle borderStyle_ = bsSingle;
};

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);

    std::vector<String> GetLines() const;
    void SetLines(const std::vector<String>& lines);
    Property<TMemo, std::vector<String>, &TMemo::GetLines, &TMemo::SetLines> Lines {this};
};

} // namespace toolkit
