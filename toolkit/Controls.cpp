#include "Controls.h"

#include "Accessible.h"
#include "Forms.h"
#include "QtBridge.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QtMath>
#include <QRawFont>
#include <QPaintEvent>

#include <algorithm>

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

static bool Substituted(const TFont& font) { return font.Name == "MS Sans Serif"; }

static int PixelSize(const TFont& font) { return font.Height < 0 ? -font.Height : std::max(1, font.Height); }

QFont ToQFont(const TFont& font)
{
    // The classic dialog face is not free; Liberation Sans keeps its widths
    // within a few pixels, so every caption fits the places it was laid out for.
    const int pixels = PixelSize(font);
    QFont result(Substituted(font) ? QStringLiteral("Liberation Sans") : ToQString(font.Name));
    result.setPixelSize(pixels);
    // At the small dialog size the classic face ran a little narrower still;
    // a tenth of a pixel less between letters keeps the longest instruction
    // line on one line, as it was laid out.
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

QString ToQString(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

String FromQString(const QString& s) { return s.toUtf8().toStdString(); }

TWinControl* ControlOf(const QWidget* widget)
{
    const auto* link = dynamic_cast<const ControlLink*>(widget);
    return link ? link->control : nullptr;
}

// --- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    if (parent_)
        std::erase(parent_->controls_, this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    Changed(true);
}

void TControl::SetVisible(const bool& value)
{
    if (value == visible_)
        return;
    visible_ = value;
    Changed(false);
}

void TControl::SetParent(TWinControl* const& value)
{
    if (value == parent_)
        return;
    if (parent_)
        std::erase(parent_->controls_, this);
    parent_ = value;
    if (parent_) {
        parent_->controls_.push_back(this);
        if (parentFont_)
            InheritFont(parent_->font_);
    }
    ParentChanged();
    Changed(true);
}

bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

TForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetFont(const TFont& font)
{
    parentFont_ = false;
    font_ = font;
    FontChanged();
}

void TControl::InheritFont(const TFont& font)
{
    if (!parentFont_ || font_ == font)
        return;
    font_ = font;
    FontChanged();
}

void TControl::Changed(bool) {}

// --- TGraphicControl

TGraphicControl::~TGraphicControl()
{
    DropStandIn();
}

void TGraphicControl::Changed(bool geometry)
{
    Invalidate();
    if (!standIn_)
        return;
    // A ball step may move it twice (down, then across): its stand-in moves
    // once, after the handler, so a tool hears of one move.
    if (geometry && !placePending_) {
        placePending_ = true;
        QMetaObject::invokeMethod(
            standIn_,
            [this] {
                placePending_ = false;
                if (standIn_->geometry() != QRect(left_, top_, width_, height_)) {
                    standIn_->setGeometry(left_, top_, width_, height_);
                    PlaceChanged();
                }
            },
            Qt::QueuedConnection);
    }
    if (standIn_->isHidden() == visible_) {
        standIn_->setVisible(visible_);
        // A shape that is hidden leaves the tree, and comes back when shown.
        if (dynamic_cast<StandInWidget*>(standIn_)) {
            QAccessibleEvent event(standIn_, visible_ ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&event);
        }
        if (visible_)
            StandInShown();
    }
}

void TGraphicControl::ParentChanged()
{
    if (standIn_) {
        DropStandIn();
        CreateStandIn();
    }
}

void TGraphicControl::CreateStandIn()
{
    if (standIn_ || !parent_)
        return;
    standIn_ = NewStandIn(parent_->Widget());
    standIn_->setGeometry(left_, top_, width_, height_);
    standIn_->setVisible(visible_);
}

void TGraphicControl::DropStandIn()
{
    // A move still queued for it goes with it.
    delete standIn_;
    standIn_ = nullptr;
    placePending_ = false;
}

void TGraphicControl::PlaceChanged()
{
    if (!standIn_)
        return;
    QAccessibleEvent event(standIn_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void TGraphicControl::Invalidate()
{
    // Only the area it covered and the area it covers now need drawing again.
    if (parent_) {
        parent_->InvalidateRect(paintedLeft_, paintedTop_, paintedWidth_, paintedHeight_);
        parent_->InvalidateRect(left_, top_, width_, height_);
    }
    paintedLeft_ = left_;
    paintedTop_ = top_;
    paintedWidth_ = width_;
    paintedHeight_ = height_;
}

// --- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner), laidOut_(std::make_unique<LaidOutCaption>()) {}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const String& caption)
{
    caption_ = caption;
    if (auto* standIn = static_cast<QLabel*>(StandIn()))
        standIn->setText(ToQString(caption_));
    AdjustSize();
    Invalidate();
}

void TLabel::SetColor(TColor color)
{
    color_ = color;
    parentColor_ = false;
    Invalidate();
}

TColor TLabel::Color() const
{
    return parentColor_ && parent_ ? parent_->GetColor() : color_;
}

QWidget* TLabel::NewStandIn(QWidget* parent)
{
    auto* label = new StandInLabel(parent);
    label->setText(ToQString(caption_));
    if (FocusControl)
        label->setBuddy(FocusControl->Widget());
    return label;
}

void TLabel::StandInShown()
{
    if (AnnounceWhenShown)
        if (TForm* form = ParentForm())
            form->QueueAnnouncement(this);
}

void TLabel::AdjustSize()
{
    *laidOut_ = LayOutCaption(font_, ToQString(caption_));
    SetBounds(left_, top_, laidOut_->width, laidOut_->height);
}

void TLabel::Paint(QPainter& painter)
{
    painter.fillRect(0, 0, width_, height_, ToQColor(Color()));
    painter.setFont(ToQFont(font_));
    painter.setPen(ToQColor(font_.Color));
    DrawCaption(painter, *laidOut_);
}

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

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {}

QWidget* TShape::NewStandIn(QWidget* parent)
{
    return new StandInWidget(parent, this, QAccessible::Graphic);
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
    const bool same = drawn_ && drawn_->shape == Shape && drawn_->brush == (Brush.Style == bsClear ? -1 : Brush.Color) &&
                      drawn_->pen == Pen.Color && drawn_->penWidth == Pen.Width && drawn_->width == width_ &&
                      drawn_->height == height_ && drawn_->ratio == ratio;
    if (!same) {
        drawn_ = std::make_unique<Drawn>(Drawn{QPixmap(qCeil(width_ * ratio), qCeil(height_ * ratio)), Shape,
                                               Brush.Style == bsClear ? -1 : Brush.Color, Pen.Color, Pen.Width,
                                               width_, height_, ratio});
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
    case stRoundRect:
        painter.drawRoundedRect(QRectF(0.5, 0.5, width_ - 1, height_ - 1), side / 8.0, side / 8.0);
        break;
    case stRectangle:
        painter.drawRect(QRectF(0.5, 0.5, width_ - 1, height_ - 1));
        break;
    }
}

// --- TWinControl

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner), widget_(widget)
{
    if (auto* link = dynamic_cast<ControlLink*>(widget_))
        link->control = this;
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

TWinControl::~TWinControl()
{
    for (TControl* child : controls_) {
        if (auto* graphic = dynamic_cast<TGraphicControl*>(child))
            graphic->DropStandIn();
        child->parent_ = nullptr;
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            windowed->widget_->setParent(nullptr);
    }
    controls_.clear();
    delete widget_;
}

void TWinControl::Changed(bool geometry)
{
    if (geometry)
        widget_->setGeometry(left_, top_, width_, height_);
    if (parent_)
        widget_->setVisible(visible_);
}

void TWinControl::ParentChanged()
{
    widget_->setParent(parent_ ? parent_->widget_ : nullptr);
}

void TWinControl::FontChanged()
{
    widget_->setFont(ToQFont(font_));
    ApplyColors();
    for (TControl* child : controls_)
        child->InheritFont(font_);
}

void TWinControl::SetColor(const TColor& value)
{
    if (value == color_)
        return;
    color_ = value;
    ApplyColors();
    widget_->update();
}

void TWinControl::ApplyColors() {}

void TWinControl::SetTabOrder(int order)
{
    tabOrder_ = order;
}

std::vector<TWinControl*> TWinControl::TabChain() const
{
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    std::vector<TWinControl*> chain;
    for (TWinControl* child : children) {
        if (child->TabStop())
            chain.push_back(child);
        const auto inner = child->TabChain();
        chain.insert(chain.end(), inner.begin(), inner.end());
    }
    return chain;
}

void TWinControl::SetAccessibleName(const String& name)
{
    widget_->setAccessibleName(ToQString(name));
}

void TWinControl::SetAccessibleDescription(const String& description)
{
    const QString text = ToQString(description);
    if (widget_->accessibleDescription() != text)
        widget_->setAccessibleDescription(text);
}

void TWinControl::InvalidateRect(int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        widget_->update(x, y, w, h);
}

void TWinControl::PaintSurface(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, ToQColor(color_));
    PaintGraphicControls(painter, area);
}

void TWinControl::PaintGraphicControls(QPainter& painter, const QRect& area)
{
    for (TControl* c : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(c);
        const QRect bounds(c->left_, c->top_, c->width_, c->height_);
        if (!graphic || !c->visible_ || !bounds.intersects(area))
            continue;
        painter.save();
        painter.translate(bounds.topLeft());
        painter.setClipRect(0, 0, bounds.width(), bounds.height(), Qt::IntersectClip);
        graphic->Paint(painter);
        painter.restore();
    }
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (control)
        control->PaintSurface(painter, event->rect());
}

void SurfaceWidget::changeEvent(QEvent* event)
{
    // A window of fixed size is never maximised. Qt's own Wayland title bar
    // draws a maximise button whatever the window allows; pressed, it would
    // turn into "restore" while the window stays as it is. Undo it at once.
    if (event->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMaximized) &&
        minimumSize() == maximumSize())
        setWindowState(windowState() & ~Qt::WindowMaximized);
    QWidget::changeEvent(event);
}

// --- TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new SurfaceWidget)
{
    widget_->setFocusPolicy(Qt::NoFocus);
}

void TPanel::PaintSurface(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, ToQColor(color_));
    if (BevelOuter == bvRaised) {
        const QPalette palette = QApplication::palette();
        for (int i = 0; i < BevelWidth; ++i) {
            const int r = width_ - 1 - i, b = height_ - 1 - i;
            painter.setPen(palette.color(QPalette::Light));
            painter.drawLine(i, i, r - 1, i);
            painter.drawLine(i, i, i, b - 1);
            painter.setPen(palette.color(QPalette::Dark));
            painter.drawLine(r, i, r, b);
            painter.drawLine(i, b, r, b);
        }
    }
    PaintGraphicControls(painter, area);
}

// --- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new ButtonWidget)
{
    auto* button = static_cast<ButtonWidget*>(widget_);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
}

void TButton::SetCaption(const String& caption)
{
    caption_ = caption;
    auto* button = static_cast<ButtonWidget*>(widget_);
    button->setText(ToQString(caption));
    // Qt would answer only Alt+letter and move the focus; the form presses
    // mnemonics itself, with and without Alt.
    button->setShortcut(QKeySequence());
}

char TButton::Mnemonic() const
{
    for (std::size_t i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] != '&')
            continue;
        if (caption_[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(caption_[i + 1])));
        ++i;
    }
    return 0;
}

void TButton::Click()
{
    Application->Dispatch(OnClick, this);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    TForm* form = control ? control->ParentForm() : nullptr;
    if (form && modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            static_cast<TButton*>(control)->Click();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            form->SelectNext(control, false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            form->SelectNext(control, true);
            return;
        default: break;
        }
    }
    QPushButton::keyPressEvent(event);
}

// --- TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new EditWidget)
{
    color_ = clWindow;
    ApplyColors();
}

String TEdit::GetText() const
{
    return FromQString(static_cast<QLineEdit*>(widget_)->text());
}

void TEdit::SetText(const String& value)
{
    static_cast<QLineEdit*>(widget_)->setText(ToQString(value));
}

void TEdit::SetBorderStyle(TBorderStyle style)
{
    static_cast<QLineEdit*>(widget_)->setFrame(style == bsSingle);
}

// Text boxes show their own colour behind text in their font's colour.
static void ApplyTextColors(QWidget* widget, TColor background, TColor text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ToQColor(background));
    palette.setColor(QPalette::Text, ToQColor(text));
    widget->setPalette(palette);
}

void TEdit::ApplyColors()
{
    ApplyTextColors(widget_, color_, font_.Color);
}

// --- TMemo

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, new MemoWidget)
{
    auto* memo = static_cast<QPlainTextEdit*>(widget_);
    color_ = clWindow;
    memo->setTabChangesFocus(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(1);
    ApplyColors();
}

void TMemo::SetLines(const std::vector<String>& lines)
{
    QStringList text;
    for (const String& line : lines)
        text << ToQString(line);
    static_cast<QPlainTextEdit*>(widget_)->setPlainText(text.join(QLatin1Char('\n')));
}

std::vector<String> TMemo::Lines() const
{
    std::vector<String> lines;
    const QStringList text = static_cast<QPlainTextEdit*>(widget_)->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : text)
        lines.push_back(FromQString(line));
    return lines;
}

void TMemo::ApplyColors()
{
    ApplyTextColors(widget_, color_, font_.Color);
}

} // namespace toolkit
