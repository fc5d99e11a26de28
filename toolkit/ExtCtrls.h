// SPDX-License-Identifier: MIT
#pragma once

// The extra controls: TShape and TPanel.

#include "Controls.h"

#include <memory>

namespace toolkit {

enum TShapeType { stRectangle, stCircle, stRoundRect };

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;

    TShapeType Shape = stRectangle;
    TBrush Brush;
    TPen Pen;
    void Paint(QPainter& painter) override;

protected:
    QWidget* NewStandIn(QWidget* parent) override;

private:
    void Draw(QPainter& painter) const;
    // A solid shape is drawn once and then copied: the ball moves every tick.
    struct Drawn;
    std::unique_ptr<Drawn> drawn_;
};

// A panel with a raised bevel, one pixel wide.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);

protected:
    void PaintOwn(QPainter& painter, const QRect& area) override;
};

} // namespace toolkit
