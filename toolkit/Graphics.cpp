// SPDX-License-Identifier: MIT
#include "Graphics.h"

#include "QtBridge.h"

#include <QPainter>

namespace toolkit {

void TCanvas::MoveTo(int X, int Y)
{
    penX_ = X;
    penY_ = Y;
}

void TCanvas::LineTo(int X, int Y)
{
    // Pixels from the pen position up to, but not including, (X, Y). Straight
    // lines are rules on the device's pixels, so they stay sharp and alike at
    // any device scale.
    const int dx = X - penX_, dy = Y - penY_;
    if (Outside(std::min(penX_, X) - 1, std::min(penY_, Y) - 1, std::max(penX_, X) + 1, std::max(penY_, Y) + 1)) {
        penX_ = X;
        penY_ = Y;
        return;
    }
    const QColor color = ToQColor(clBlack);
    if (dx == 0 || dy == 0) {
        if (dy != 0)
            FillRule(*painter_, penX_, dy > 0 ? penY_ : Y + 1, 1, std::abs(dy), color);
        else if (dx != 0)
            FillRule(*painter_, dx > 0 ? penX_ : X + 1, penY_, std::abs(dx), 1, color);
    } else {
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const double back = (steps - 1.0) / steps;
        painter_->save();
        painter_->setPen(QPen(color, 1, Qt::SolidLine, Qt::SquareCap));
        painter_->drawLine(QPointF(penX_ + 0.5, penY_ + 0.5),
                           QPointF(std::round(penX_ + dx * back) + 0.5, std::round(penY_ + dy * back) + 0.5));
        painter_->restore();
    }
    penX_ = X;
    penY_ = Y;
}

} // namespace toolkit
