#include "QtBridge.h"

#include "Controls.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace toolkit {

QColor ToQColor(TColor color)
{
    if ((color & clSystemColor) == clSystemColor) {
        const QPalette palette = QApplication::palette();
        switch (color) {
        case clWindow: return palette.color(QPalette::Base);
        case clWindowText: return palette.color(QPalette::WindowText);
        case clBtnShadow: return palette.color(QPalette::Dark);
        default: return palette.color(QPalette::Button);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString ToQString(const String& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

String FromQString(const QString& s)
{
    return s.toUtf8().toStdString();
}

TWinControl* ControlOf(const QWidget* widget)
{
    const auto* link = dynamic_cast<const ControlLink*>(widget);
    return link ? link->control : nullptr;
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (control)
        control->PaintSurface(painter, event->rect());
}

} // namespace toolkit
