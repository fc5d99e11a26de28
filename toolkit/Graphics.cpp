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
    // lines fill whole logical pixels, so they stay sharp at any device scale.
    const int dx = X - penX_, dy = Y - penY_;
    const int reach = std::max(1, Pen.Width);
    if (Outside(std::min(penX_, X) - reach, std::min(penY_, Y) - reach, std::max(penX_, X) + reach,
                std::max(penY_, Y) + reach)) {
        penX_ = X;
        penY_ = Y;
        return;
    }
    const QColor color = ToQColor(Pen.Color);
    if (dx == 0 || dy == 0) {
        const int width = std::max(1, Pen.Width);
        if (dy != 0)
            painter_->fillRect(penX_ - (width - 1) / 2, dy > 0 ? penY_ : Y + 1, width, std::abs(dy), color);
        else if (dx != 0)
            painter_->fillRect(dx > 0 ? penX_ : X + 1, penY_ - (width - 1) / 2, std::abs(dx), width, color);
    } else {
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const double back = (steps - 1.0) / steps;
        painter_->save();
        painter_->setPen(QPen(color, std::max(1, Pen.Width), Qt::SolidLine, Qt::SquareCap));
        painter_->drawLine(QPointF(penX_ + 0.5, penY_ + 0.5),
                           QPointF(std::round(penX_ + dx * back) + 0.5, std::round(penY_ + dy * back) + 0.5));
        painter_->restore();
    }
    penX_ = X;
    penY_ = Y;
}

} // namespace toolkit
