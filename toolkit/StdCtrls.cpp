// SPDX-License-Identifier: MIT
#include "StdCtrls.h"

#include "Accessible.h"
#include "DialogFont.h"
// A label's message is announced by its window, and a button is pressed
// through the application's guarded dispatch: both live in the unit above.
#include "QtBridge.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cctype>

namespace toolkit {

// The widgets behind the standard windowed controls.
class ButtonWidget : public QPushButton, public ControlLink {
protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class EditWidget : public QLineEdit, public ControlLink { };

class MemoWidget : public QPlainTextEdit, public ControlLink { };

// --- TLabel

TLabel::TLabel(TComponent* AOwner)
    : TGraphicControl(AOwner)
    , laidOut_(std::make_unique<LaidOutCaption>())
{
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const String& caption)
{
    caption_ = caption;
    if (auto* standIn = static_cast<QLabel*>(StandIn()))
        standIn->setText(ToQString(caption_));
    AdjustSize();
    Invalidate();
}

void TLabel::SetColor(const TColor& color)
{
    color_ = color;
    parentColor_ = false;
    Invalidate();
}

TColor TLabel::GetColor() const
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
        if (TCustomForm* form = ParentForm())
            form->QueueAnnouncement(this);
}

void TLabel::AdjustSize()
{
    sizePending_ = true;
    if (visible_)
        SizeNeeded();
}

void TLabel::SizeNeeded() const
{
    if (!sizePending_)
        return;
    // Labels are never made const: this only catches up on what the caption
    // and font already decided.
    auto* self = const_cast<TLabel*>(this);
    self->sizePending_ = false;
    *self->laidOut_ = LayOutCaption(font_, ToQString(caption_));
    self->SetBounds(left_, top_, laidOut_->width, laidOut_->height);
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Bounds given after the caption win over its size, as they would had
    // the label been laid out at once.
    SizeNeeded();
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLabel::Paint(QPainter& painter)
{
    painter.fillRect(0, 0, width_, height_, ToQColor(GetColor()));
    painter.setFont(ToQFont(font_));
    painter.setPen(ToQColor(font_.Color));
    DrawCaption(painter, *laidOut_);
}

// --- TButton

TButton::TButton(TComponent* AOwner)
    : TWinControl(AOwner, new ButtonWidget)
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
    CallHandler(OnClick, this);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    TCustomForm* form = control ? control->ParentForm() : nullptr;
    if (form && modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: static_cast<TButton*>(control)->Click(); return;
        case Qt::Key_Left:
        case Qt::Key_Up: form->SelectNext(control, false); return;
        case Qt::Key_Right:
        case Qt::Key_Down: form->SelectNext(control, true); return;
        default: break;
        }
    }
    QPushButton::keyPressEvent(event);
}

// --- TEdit

TEdit::TEdit(TComponent* AOwner)
    : TCustomEdit(AOwner, new EditWidget)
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
    auto* edit = static_cast<QLineEdit*>(widget_);
    const QString text = ToQString(value);
    if (AnnounceChanges && text != edit->text() && AssistiveToolListening())
        if (TCustomForm* form = ParentForm())
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit))
                form->QueueAnnouncement(FromQString(face->text(QAccessible::Name)) + " " + value);
    const QuietTextChange quiet(edit);
    edit->setText(text);
}

void TEdit::SetBorderStyle(const TBorderStyle& style)
{
    borderStyle_ = style;
    static_cast<QLineEdit*>(widget_)->setFrame(style == bsSingle);
}

// Text boxes show their own colour behind text in their font's colour.
void TCustomEdit::ApplyColors()
{
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Base, ToQColor(color_));
    palette.setColor(QPalette::Text, ToQColor(font_.Color));
    widget_->setPalette(palette);
}

// --- TMemo

TMemo::TMemo(TComponent* AOwner)
    : TCustomEdit(AOwner, new MemoWidget)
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
    // Through the box, not its page: the box puts its caret back at the start.
    auto* memo = static_cast<QPlainTextEdit*>(widget_);
    memo->setPlainText(text.join(QLatin1Char('\n')));
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
}

std::vector<String> TMemo::GetLines() const
{
    std::vector<String> lines;
    const QStringList text = static_cast<QPlainTextEdit*>(widget_)->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : text)
        lines.push_back(FromQString(line));
    return lines;
}

} // namespace toolkit
