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
    // Pixels from the pen position up to, but not including, (X, Y).
    const int dx = X - penX_, dy = Y - penY_;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps > 0) {
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setPen(QPen(ToQColor(Pen.Color), Pen.Width, Qt::SolidLine, Qt::SquareCap));
        const double back = (steps - 1.0) / steps;
        const QPointF last(penX_ + dx * back, penY_ + dy * back);
        if (steps == 1)
            painter_->drawPoint(penX_, penY_);
        else
            painter_->drawLine(QPointF(penX_, penY_), QPointF(std::round(last.x()), std::round(last.y())));
        painter_->restore();
    }
    penX_ = X;
    penY_ = Y;
}

} // namespace toolkit
