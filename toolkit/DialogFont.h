// SPDX-License-Identifier: MIT
#pragma once

// The classic dialog font, which is not free, and the free face that stands
// in for it: the Qt font a TFont names, and captions laid out and drawn in
// the classic face's cells. Only the toolkit includes this.

#include "Graphics.h"

#include <QFont>
#include <QGlyphRun>
#include <QStaticText>

namespace toolkit {

// Makes the faces in fonts/ beside the program known to Qt, once it has
// started: on Windows, and in a browser, the free face the game draws with
// comes with it there (on Linux a package dependency brings it).
void LoadShippedFaces();

QFont ToQFont(const TFont& font);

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

} // namespace toolkit
