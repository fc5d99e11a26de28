#pragma once

// Qt side of the toolkit: the widgets behind the windowed controls and the
// conversions of colours and fonts. Only the toolkit includes this.

#include "Controls.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QStaticText>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace toolkit {

QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
QString ToQString(const String& s);

// A caption laid out once, in the cells of its face: for the substituted
// dialog face every glyph takes a whole number of pixels, without kerning,
// and the line has the classic face's ascent and descent at the sizes the
// layout uses. Other faces, and captions with a character the face lacks,
// take Qt's own layout.
struct LaidOutCaption {
    QGlyphRun cells;
    QStaticText text;
    bool inCells = false;
    int width = 0, height = 0, ascent = 0;
};
LaidOutCaption LayOutCaption(const TFont& font, const QString& caption);
void DrawCaption(QPainter& painter, const LaidOutCaption& caption);
String FromQString(const QString& s);

// Lets a Qt widget find the control it stands for.
struct ControlLink {
    TWinControl* control = nullptr;
};
TWinControl* ControlOf(const QWidget* widget);

class SurfaceWidget : public QWidget, public ControlLink {
public:
    explicit SurfaceWidget(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class ButtonWidget : public QPushButton, public ControlLink {
protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class EditWidget : public QLineEdit, public ControlLink {};

class MemoWidget : public QPlainTextEdit, public ControlLink {};

} // namespace toolkit
