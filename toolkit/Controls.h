// SPDX-License-Identifier: MIT
#pragma once

// The base classes of every control: TControl (anything placed on a parent),
// TGraphicControl (drawn by its parent) and TWinControl (a control with a
// window of its own, the parent of others). The controls themselves are in
// StdCtrls (label, button, edit, memo) and ExtCtrls (shape, panel).

#include "Graphics.h"

class QWidget;
class QPainter;
class QRect;

#include <functional>
#include <vector>

namespace toolkit {

class TWinControl;
class TCustomForm;
class TLabel;

// Anything placed on a parent: a drawn control (label, shape) or a windowed one.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const
    {
        SizeNeeded();
        return width_;
    }
    int GetHeight() const
    {
        SizeNeeded();
        return height_;
    }
    bool GetVisible() const { return visible_; }
    TWinControl* GetParent() const { return parent_; }
    void SetLeft(const int& value) { SetBounds(value, top_, GetWidth(), GetHeight()); }
    void SetTop(const int& value) { SetBounds(left_, value, GetWidth(), GetHeight()); }
    void SetWidth(const int& value) { SetBounds(left_, top_, value, GetHeight()); }
    void SetHeight(const int& value) { SetBounds(left_, top_, GetWidth(), value); }
    void SetVisible(const bool& value);
    void SetParent(TWinControl* const& value);

    Property<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left {this};
    Property<TControl, int, &TControl::GetTop, &TControl::SetTop> Top {this};
    Property<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width {this};
    Property<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height {this};
    Property<TControl, bool, &TControl::GetVisible, &TControl::SetVisible> Visible {this};
    Property<TControl, TWinControl*, &TControl::GetParent, &TControl::SetParent> Parent {this};

    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // Visible, and so are all its parents.
    bool Showing() const;
    // The window it lies on; null while it lies on none.
    TCustomForm* ParentForm() const;
    // Where the control lies in its parent's window: its bounds, moved by
    // where the parent's layout lies in that window.
    QRect PlacedRect() const;

    // The font is the parent's until one of its own is given.
    const TFont& GetFont() const { return font_; }
    void SetFont(const TFont& font);
    Property<TControl, TFont, &TControl::GetFont, &TControl::SetFont> Font {this};

protected:
    virtual void Changed(bool geometry);
    virtual void FontChanged() { }
    // A control that works its size out only once it is needed (a hidden
    // label) does so here: before its size is read, and as it is shown.
    virtual void SizeNeeded() const { }
    // Called while the control still lies on the parent it is leaving.
    virtual void LeavingParent() { }
    virtual void ParentChanged() { }
    void InheritFont(const TFont& font);

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    TWinControl* parent_ = nullptr;
    TFont font_;
    bool parentFont_ = true;

    friend class TWinControl;
};

// Drawn by its parent, over the parent's background and below all windowed controls.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    ~TGraphicControl() override;
    virtual void Paint(QPainter& painter) = 0;

    // What assistive tools call it and say of it (a label's name is its
    // caption); the description is asked for only when a tool reads it.
    String AccessibleName;
    std::function<String()> AccessibleDescription;
    // Assistive tools see a drawn control through a stand-in: a widget in its
    // place that draws nothing and takes no input, made only once a tool is
    // listening. Null until then.
    QWidget* StandIn() const { return standIn_; }
    void CreateStandIn();
    // What a tool is told when the control has moved: its description.
    void PlaceChanged();

protected:
    void Changed(bool geometry) override;
    void LeavingParent() override;
    void ParentChanged() override;
    void Invalidate();
    virtual QWidget* NewStandIn(QWidget* parent) = 0;
    virtual void StandInShown() { }

private:
    friend class TWinControl;
    void DropStandIn();
    int paintedLeft_ = 0, paintedTop_ = 0, paintedWidth_ = 0, paintedHeight_ = 0;
    QWidget* standIn_ = nullptr;
    bool placePending_ = false;
};

// A control with its own window; the parent of other controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner, QWidget* widget);
    ~TWinControl() override;

    int GetTabOrder() const { return tabOrder_; }
    void SetTabOrder(const int& order);
    Property<TWinControl, int, &TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder {this};

    TColor GetColor() const { return color_; }
    virtual void SetColor(const TColor& value);
    Property<TWinControl, TColor, &TWinControl::GetColor, &TWinControl::SetColor> Color {this};

    const std::vector<TControl*>& Controls() const { return controls_; }
    QWidget* Widget() const { return widget_; }
    // The windowed controls that tab reaches inside this one, in tab order.
    std::vector<TWinControl*> TabChain() const;
    virtual bool TakesText() const { return false; }
    virtual bool TabStop() const { return false; }

    // What a screen reader says of the control.
    String GetAccessibleName() const;
    void SetAccessibleName(const String& name);
    Property<TWinControl, String, &TWinControl::GetAccessibleName, &TWinControl::SetAccessibleName> AccessibleName {
        this};
    void SetAccessibleDescription(const String& description);

    void InvalidateRect(int x, int y, int w, int h);
    // Background, then what the control draws itself, then the drawn
    // controls in creation order.
    void PaintSurface(QPainter& painter, const QRect& area);

protected:
    void Changed(bool geometry) override;
    void FontChanged() override;
    void ParentChanged() override;
    virtual void ApplyColors();
    // What a surface draws over its background (a panel's bevel, a form's
    // OnPaint); nothing by default.
    virtual void PaintOwn(QPainter& painter, const QRect& area);
    // Moves the layout, the controls and what is drawn, to lie at x, y in
    // the control's window (a form larger than its fixed size centres it).
    void SetLayoutOrigin(int x, int y);
    int LayoutX() const { return originX_; }
    int LayoutY() const { return originY_; }

    QWidget* widget_;
    TColor color_ = clBtnFace;

private:
    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
    int originX_ = 0;
    int originY_ = 0;
    friend class TControl;
};

// What a control asks of the window it lies on (Forms.h has the window).
class TCustomForm : public TWinControl {
public:
    using TWinControl::TWinControl;

    // Tells assistive tools, once the event being handled is over, that the
    // label has been shown.
    virtual void QueueAnnouncement(TLabel* label) = 0;
    // Tells assistive tools text, once the event being handled is over, in
    // its place among the labels shown.
    virtual void QueueAnnouncement(const String& text) = 0;
    // The focus moves to the previous or next control inside the parent of
    // current.
    virtual void SelectNext(TWinControl* current, bool forward) = 0;
};

} // namespace toolkit
