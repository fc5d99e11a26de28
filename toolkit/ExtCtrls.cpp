// SPDX-License-Identifier: MIT
#include "ExtCtrls.h"

#include "Accessible.h"
#include "QtBridge.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include <algorithm>

namespace toolkit {

// --- TShape

static QImage DiagCrossTile(const QColor& color)
{
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    for (int i = 0; i < 8; ++i) {
        tile.setPixelColor(i, i, color);
        tile.setPixelColor(7 - i, i, color);
    }
    return tile;
}

struct TShape::Drawn {
    QPixmap pixmap;
    TShapeType shape;
    TColor brush, pen;
    int penWidth, width, height;
    qreal ratio;
};

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner)
{
}

QWidget* TShape::NewStandIn(QWidget* parent)
{
    return new StandInWidget(parent, QAccessible::Graphic, [this](QAccessible::Text t) {
        if (t == QAccessible::Name)
            return ToQString(AccessibleName);
        if (t == QAccessible::Description && AccessibleDescription)
            return ToQString(AccessibleDescription());
        return QString();
    });
}

TShape::~TShape() = default;

void TShape::Paint(QPainter& painter)
{
    // Hatching is laid from the parent's origin, so it depends on where the
    // shape stands: hatched shapes are drawn afresh each time.
    if (Brush.Style == bsDiagCross) {
        Draw(painter);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const bool same = drawn_ && drawn_->shape == Shape &&
        drawn_->brush == (Brush.Style == bsClear ? -1 : Brush.Color) && drawn_->pen == Pen.Color &&
        drawn_->penWidth == Pen.Width && drawn_->width == width_ && drawn_->height == height_ && drawn_->ratio == ratio;
    if (!same) {
        drawn_ = std::make_unique<Drawn>(Drawn {QPixmap(qCeil(width_ * ratio), qCeil(height_ * ratio)), Shape,
                                                Brush.Style == bsClear ? -1 : Brush.Color, Pen.Color, Pen.Width, width_,
                                                height_, ratio});
        drawn_->pixmap.setDevicePixelRatio(ratio);
        drawn_->pixmap.fill(Qt::transparent);
        QPainter offscreen(&drawn_->pixmap);
        Draw(offscreen);
    }
    painter.drawPixmap(0, 0, drawn_->pixmap);
}

void TShape::Draw(QPainter& painter) const
{
    // The outline runs along the inside of the control; circles keep to the
    // square on the shorter side, at the left or top. Outlines are centred on
    // pixel centres so that they cover whole pixels at any device scale.
    const int side = std::min(width_, height_);
    const QColor color = ToQColor(Brush.Color);
    if (Brush.Style == bsDiagCross) {
        // The hatch is an 8 x 8 tile laid from the parent's origin; as a
        // texture it scales with the device as whole pixels.
        painter.setBrush(QBrush(DiagCrossTile(color)));
        painter.setBrushOrigin(-left_, -top_);
    } else {
        painter.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(color));
    }
    painter.setPen(QPen(ToQColor(Pen.Color), Pen.Width));
    switch (Shape) {
    case stCircle:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
        break;
    case stRoundRect: painter.drawRoundedRect(QRectF(0.5, 0.5, width_ - 1, height_ - 1), side / 8.0, side / 8.0); break;
    case stRectangle: painter.drawRect(QRectF(0.5, 0.5, width_ - 1, height_ - 1)); break;
    }
}

// --- TPanel

TPanel::TPanel(TComponent* AOwner)
    : TWinControl(AOwner, new SurfaceWidget)
{
    // A panel paints every pixel it covers: what lies beneath it is not
    // drawn first.
    widget_->setAttribute(Qt::WA_OpaquePaintEvent);
    widget_->setFocusPolicy(Qt::NoFocus);
}

void TPanel::PaintOwn(QPainter& painter, const QRect&)
{
    // A raised bevel one pixel wide: light above and to the left, dark below
    // and to the right.
    const QPalette palette = QApplication::palette();
    const int r = width_ - 1, b = height_ - 1;
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(0, 0, r - 1, 0);
    painter.drawLine(0, 0, 0, b - 1);
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r, 0, r, b);
    painter.drawLine(0, b, r, b);
}

} // namespace toolkit
