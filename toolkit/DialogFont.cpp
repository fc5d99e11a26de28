// SPDX-License-Identifier: MIT
#include "DialogFont.h"

#include "QtBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <vector>

namespace toolkit {

static bool Substituted(const TFont& font)
{
    return font.Name == "MS Sans Serif";
}

static int PixelSize(const TFont& font)
{
    return font.Height < 0 ? -font.Height : std::max(1, font.Height);
}

void LoadShippedFaces()
{
    // By their ending, not a name filter: a filter is a regular expression,
    // which in a page takes longer to compile than the faces take to load.
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : fonts.entryList(QDir::Files, QDir::Name)) {
        if (file.endsWith(QStringLiteral(".ttf"), Qt::CaseInsensitive))
            QFontDatabase::addApplicationFont(fonts.filePath(file));
    }
}

QFont ToQFont(const TFont& font)
{
    // The classic dialog face is not free; Liberation Sans keeps its widths
    // within a few pixels, so every caption fits the places it was laid out for.
    const int pixels = PixelSize(font);
    QFont result(Substituted(font) ? QStringLiteral("Liberation Sans") : ToQString(font.Name));
    result.setPixelSize(pixels);
    // Outlines fitted to the pixel rows only, as Debian's fontconfig fits
    // them by default: FreeType on Windows would fit them across too, which
    // moves letters and narrows spaces.
    result.setHintingPreference(QFont::PreferVerticalHinting);
    // At the small dialog size the classic face's letters stand a little
    // closer than the substitute's: a tenth of a pixel less between letters
    // keeps a line of text as long as it ran in the classic face.
    if (Substituted(font) && pixels <= 12)
        result.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    return result;
}

namespace {

// The classic face's cells at the sizes the layout uses: line ascent and
// descent (the descent leaves room for the substitute's descenders), and the
// glyphs whose cell is a pixel wider or narrower than the substitute's own
// advance rounded to whole pixels.
struct Cells {
    int pixels, ascent, descent;
    std::vector<std::pair<char16_t, int>> adjust;
};
const Cells ClassicCells[] = {
    {11, 10, 3, {}},
    {16, 16, 4, {{u'f', 1}, {u'i', -1}, {u'l', -1}, {u'n', 1}}},
};

} // namespace

LaidOutCaption LayOutCaption(const TFont& font, const QString& caption)
{
    LaidOutCaption out;
    const QFont face = ToQFont(font);
    const QFontMetrics metrics(face);
    out.ascent = metrics.ascent();
    out.height = metrics.height();
    const Cells* cells = nullptr;
    for (const Cells& c : ClassicCells)
        if (Substituted(font) && c.pixels == PixelSize(font))
            cells = &c;
    if (cells) {
        out.ascent = cells->ascent;
        out.height = cells->ascent + cells->descent;
    }
    if (Substituted(font)) {
        // Cells replace the letter spacing.
        QFont plain = face;
        plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const QRawFont raw = QRawFont::fromFont(plain);
        const QList<quint32> glyphs = raw.glyphIndexesForString(caption);
        out.inCells = raw.isValid() && glyphs.size() == caption.size() &&
            std::none_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g == 0; });
        if (out.inCells) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            QList<QPointF> positions;
            int x = 0;
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                int cell = qRound(advances[i].x());
                if (cells)
                    for (const auto& [ch, delta] : cells->adjust)
                        if (caption[i] == QChar(ch))
                            cell += delta;
                // Each glyph sits in the middle of its cell, as in a bitmap face.
                positions.append(QPointF(x + (cell - advances[i].x()) / 2, 0));
                x += cell;
            }
            // A glyph wider than its cell keeps its ink inside the caption
            // at either end, so nothing is clipped.
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const QRectF ink = raw.boundingRect(glyphs[i]).translated(positions[i]);
                if (ink.left() < 0)
                    positions[i].rx() -= ink.left();
                else if (ink.right() > x)
                    positions[i].rx() -= ink.right() - x;
            }
            out.cells.setRawFont(raw);
            out.cells.setGlyphIndexes(glyphs);
            out.cells.setPositions(positions);
            out.width = x;
            return out;
        }
    }
    out.text.setText(caption);
    out.text.prepare(QTransform(), face);
    out.width = metrics.horizontalAdvance(caption);
    return out;
}

void DrawCaption(QPainter& painter, const LaidOutCaption& caption)
{
    if (caption.inCells)
        painter.drawGlyphRun(QPointF(0, caption.ascent), caption.cells);
    else
        painter.drawStaticText(0, caption.ascent - painter.fontMetrics().ascent(), caption.text);
}

} // namespace toolkit
