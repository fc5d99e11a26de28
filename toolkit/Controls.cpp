// SPDX-License-Identifier: MIT
#include "Controls.h"

#include "Accessible.h"
#include "DialogFont.h"
#include "QtBridge.h"

#include <QPainter>

#include <algorithm>

namespace toolkit {

// --- TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TControl::~TControl()
{
    // A parent destroyed first has already set parent_ to null, so its list is not touched here.
    if (parent_)
        std::erase(parent_->controls_, this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    // All four are stored before Changed runs, so the redraw and the widget see one complete
    // rectangle.
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    Changed(true);
}

void TControl::SetVisible(const bool& value)
{
    if (value == visible_)
        return;
    visible_ = value;
    if (visible_)
        SizeNeeded();
    Changed(false);
}

// The order matters: LeavingParent still needs the old parent_, and ParentChanged the new one.
// Changed comes last because Qt hides a widget that is given another parent, and Changed sets its
// place and visibility again.
void TControl::SetParent(TWinControl* const& value)
{
    if (value == parent_)
        return;
    if (parent_) {
        LeavingParent();
        std::erase(parent_->controls_, this);
    }
    parent_ = value;
    if (parent_) {
        parent_->controls_.push_back(this);
        if (parentFont_)
            InheritFont(parent_->font_);
    }
    ParentChanged();
    Changed(true);
}

// A visible control inside a hidden panel does not count as showing: each control up to the
// topmost must be visible.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

TCustomForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    // Null where the topmost control is not a form, as for a control that has no parent yet.
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// Turns layout coordinates into those of the parent's widget: with left_ 10 and the parent's
// originX_ 40, the rectangle starts at 50.
QRect TControl::PlacedRect() const
{
    SizeNeeded();
    const QRect bounds(left_, top_, width_, height_);
    return parent_ ? bounds.translated(parent_->originX_, parent_->originY_) : bounds;
}

void TControl::SetFont(const TFont& font)
{
    // A font of its own ends inheritance: later changes of the parent's font pass this control by.
    parentFont_ = false;
    font_ = font;
    FontChanged();
}

void TControl::InheritFont(const TFont& font)
{
    if (!parentFont_ || font_ == font)
        return;
    font_ = font;
    FontChanged();
}

void TControl::Changed(bool) { }

// --- TGraphicControl

TGraphicControl::~TGraphicControl()
{
    DropStandIn();
}

void TGraphicControl::Changed(bool geometry)
{
    Invalidate();
    if (!standIn_)
        return;
    // A ball step may move it twice (down, then across): its stand-in moves
    // once, after the handler, so a tool hears of one move.
    if (geometry && !placePending_) {
        placePending_ = true;
        QMetaObject::invokeMethod(
            standIn_,
            [this] {
                // PlacedRect is read only now, so several moves made since the call was queued end
                // in the last position.
                placePending_ = false;
                if (standIn_->geometry() != PlacedRect()) {
                    standIn_->setGeometry(PlacedRect());
                    PlaceChanged();
                }
            },
            Qt::QueuedConnection);
    }
    if (standIn_->isHidden() == visible_) {
        standIn_->setVisible(visible_);
        // A shape that is hidden leaves the tree, and comes back when shown.
        if (dynamic_cast<StandInWidget*>(standIn_)) {
            QAccessibleEvent event(standIn_, visible_ ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&event);
        }
        if (visible_)
            StandInShown();
    }
}

void TGraphicControl::LeavingParent()
{
    // The old parent draws again where the control was; the new one is asked
    // for the control's whole area once it is there.
    parent_->InvalidateRect(paintedLeft_, paintedTop_, paintedWidth_, paintedHeight_);
    // With an empty painted area, the next Invalidate does not ask the new parent to redraw a
    // place that belonged to the old one.
    paintedWidth_ = paintedHeight_ = 0;
}

void TGraphicControl::ParentChanged()
{
    if (standIn_) {
        DropStandIn();
        CreateStandIn();
    }
}

void TGraphicControl::CreateStandIn()
{
    if (standIn_ || !parent_)
        return;
    standIn_ = NewStandIn(parent_->Widget());
    standIn_->setGeometry(PlacedRect());
    standIn_->setVisible(visible_);
}

void TGraphicControl::DropStandIn()
{
    // A move still queued for it goes with it.
    delete standIn_;
    standIn_ = nullptr;
    placePending_ = false;
}

void TGraphicControl::PlaceChanged()
{
    if (!standIn_)
        return;
    QAccessibleEvent event(standIn_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void TGraphicControl::Invalidate()
{
    // Only the area it covered and the area it covers now need drawing again.
    if (parent_) {
        // The old area must be asked for before the fields below take the new one. A control 20
        // wide that moves from 10 to 14 has 10 to 30 and 14 to 34 redrawn.
        parent_->InvalidateRect(paintedLeft_, paintedTop_, paintedWidth_, paintedHeight_);
        parent_->InvalidateRect(left_, top_, width_, height_);
    }
    paintedLeft_ = left_;
    paintedTop_ = top_;
    paintedWidth_ = width_;
    paintedHeight_ = height_;
}

// --- TWinControl

// Forms' and panels' surfaces draw through their control.
static void PaintThroughControl(TWinControl* control, QPainter& painter, const QRect& area)
{
    control->PaintSurface(painter, area);
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget)
    : TControl(AOwner)
    , widget_(widget)
{
    SurfaceWidget::Paint = PaintThroughControl;
    if (auto* link = dynamic_cast<ControlLink*>(widget_))
        link->control = this;
    // The control deletes its widget itself, so Qt must not delete it when the window closes.
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

TWinControl::~TWinControl()
{
    for (TControl* child : controls_) {
        if (auto* graphic = dynamic_cast<TGraphicControl*>(child))
            graphic->DropStandIn();
        child->parent_ = nullptr;
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            windowed->widget_->setParent(nullptr);
    }
    controls_.clear();
    delete widget_;
}

void TWinControl::Changed(bool geometry)
{
    if (geometry)
        widget_->setGeometry(PlacedRect());
    // Without a parent the widget is a window of its own, and setVisible here would open or close
    // it.
    if (parent_)
        widget_->setVisible(visible_);
}

void TWinControl::ParentChanged()
{
    widget_->setParent(parent_ ? parent_->widget_ : nullptr);
}

void TWinControl::FontChanged()
{
    widget_->setFont(ToQFont(font_));
    ApplyColors();
    // The font runs down the tree through each child's own FontChanged and stops at a control that
    // has set its own.
    for (TControl* child : controls_)
        child->InheritFont(font_);
}

void TWinControl::SetColor(const TColor& value)
{
    if (value == color_)
        return;
    color_ = value;
    ApplyColors();
    widget_->update();
}

void TWinControl::ApplyColors() { }

void TWinControl::SetTabOrder(const int& order)
{
    tabOrder_ = order;
}

std::vector<TWinControl*> TWinControl::TabChain() const
{
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
    // Equal tab orders keep the order in which the controls joined the parent: orders 1, 0, 1 give
    // the second, the first, then the third.
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    std::vector<TWinControl*> chain;
    for (TWinControl* child : children) {
        if (child->TabStop())
            chain.push_back(child);
        // The inner controls follow their container directly, even where the container itself is
        // no tab stop.
        const auto inner = child->TabChain();
        chain.insert(chain.end(), inner.begin(), inner.end());
    }
    return chain;
}

String TWinControl::GetAccessibleName() const
{
    return FromQString(widget_->accessibleName());
}

void TWinControl::SetAccessibleName(const String& name)
{
    widget_->setAccessibleName(ToQString(name));
}

void TWinControl::SetAccessibleDescription(const String& description)
{
    const QString text = ToQString(description);
    if (widget_->accessibleDescription() != text)
        widget_->setAccessibleDescription(text);
}

void TWinControl::InvalidateRect(int x, int y, int w, int h)
{
    // Takes layout coordinates, as the controls hold them; an empty area asks for nothing.
    if (w > 0 && h > 0)
        widget_->update(x + originX_, y + originY_, w, h);
}

void TWinControl::SetLayoutOrigin(int x, int y)
{
    if (x == originX_ && y == originY_)
        return;
    originX_ = x;
    originY_ = y;
    for (TControl* c : controls_)
        c->Changed(true);
    widget_->update();
}

void TWinControl::PaintOwn(QPainter&, const QRect&) { }

void TWinControl::PaintSurface(QPainter& painter, const QRect& dirty)
{
    // The background fills the whole window, around the layout too.
    painter.fillRect(dirty, ToQColor(color_));
    painter.translate(originX_, originY_);
    // dirty is in the widget's coordinates, the controls' bounds in the layout's: with the origin
    // at 40, 30, a dirty corner at 50, 50 becomes 10, 20.
    const QRect area = dirty.translated(-originX_, -originY_);
    PaintOwn(painter, area);
    // Drawn in list order, so a later control covers an earlier one. Windowed children are
    // skipped, as Qt paints their widgets.
    for (TControl* c : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(c);
        const QRect bounds(c->left_, c->top_, c->width_, c->height_);
        if (!graphic || !c->visible_ || !bounds.intersects(area))
            continue;
        painter.save();
        painter.translate(bounds.topLeft());
        // Each control draws from its own 0, 0 and cannot draw outside its bounds; intersecting
        // keeps a clip already set on the painter, and restore undoes both for the next control.
        painter.setClipRect(0, 0, bounds.width(), bounds.height(), Qt::IntersectClip);
        graphic->Paint(painter);
        painter.restore();
    }
}

} // namespace toolkit
