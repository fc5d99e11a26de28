// SPDX-License-Identifier: MIT
#include "QtBridge.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace toolkit {

void FillRule(QPainter& painter, int x, int y, int w, int h, const QColor& color)
{
    // A painter with no device counts as scale 1, which takes the plain fill below.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (ratio == std::floor(ratio)) {
        painter.fillRect(x, y, w, h, color);
        return;
    }
    const QTransform toDevice = painter.deviceTransform();
    const QPointF from = toDevice.map(QPointF(x, y)), to = toDevice.map(QPointF(x + w, y + h));
    const int thick = std::max(1, static_cast<int>(ratio));
    const int left = qRound(from.x()), top = qRound(from.y());
    // Rounding both edges of the thin side would make thickness depend on position: at 1.5, x = 0
    // would span 0 to 2 but x = 1 only 2 to 3. The long side does round both ends, so rules that
    // share an end point meet.
    const int right = w == 1 ? left + thick : qRound(to.x()), bottom = h == 1 ? top + thick : qRound(to.y());
    // Drawn in device pixels: the painter's own scale undone.
    painter.save();
    // This replaces the world transform, translation included; left and top already carry it from
    // deviceTransform.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(left, top, right - left, bottom - top), color);
    painter.restore();
}

QColor ToQColor(TColor color)
{
    // System colours are looked up at each call, so they follow the current palette; those not
    // listed take the button colour.
    if ((color & clSystemColor) == clSystemColor) {
        const QPalette palette = QApplication::palette();
        switch (color) {
        case clWindow: return palette.color(QPalette::Base);
        case clWindowText: return palette.color(QPalette::WindowText);
        case clBtnShadow: return palette.color(QPalette::Dark);
        default: return palette.color(QPalette::Button);
        }
    }
    // Red is the lowest byte: 0xFF0000 gives pure blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString ToQString(const String& s)
{
    // The explicit size keeps embedded null characters.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

String FromQString(const QString& s)
{
    return s.toUtf8().toStdString();
}

// --- SurfaceWidget

void (*SurfaceWidget::Paint)(TWinControl*, QPainter&, const QRect&) = nullptr;

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Until both the control and the hook are set, nothing is drawn here.
    if (control && Paint)
        Paint(control, painter, event->rect());
}

} // namespace toolkit
