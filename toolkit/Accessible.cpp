// SPDX-License-Identifier: MIT
#include "Accessible.h"

#include "QtBridge.h"
#include "WindowSystem.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <vector>

namespace toolkit {

// A stand-in is made without a parent and given one once it is complete.
// Qt may ask for a widget's accessible object as its parent is set (Qt 6.11
// does, from QWidget's constructor); asked before the stand-in's own
// constructor runs, the factory would not know it, and Qt would keep a plain
// object for it. Any object made that early is dropped, so assistive tools
// get the stand-in's own.
static void DropEarlyObject(QWidget* w, QAccessible::Role role)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w); face && face->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

static void Complete(QWidget* w, QWidget* parent)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    w->setParent(parent);
}

StandInWidget::StandInWidget(QWidget* parent, QAccessible::Role role, Texts text)
    : role(role)
    , text(std::move(text))
{
    DropEarlyObject(this, role);
    Complete(this, parent);
}

StandInLabel::StandInLabel(QWidget* parent)
{
    DropEarlyObject(this, QAccessible::StaticText);
    Complete(this, parent);
}

namespace {

class StandInAccessible : public QAccessibleWidget {
public:
    explicit StandInAccessible(StandInWidget* w)
        : QAccessibleWidget(w, w->role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* standIn = static_cast<StandInWidget*>(widget());
        if (standIn->text)
            if (QString own = standIn->text(t); !own.isNull())
                return own;
        return QAccessibleWidget::text(t);
    }
};

// Windows read as a window, panels as a group of controls. A drawn shape that
// is hidden (the ball after play, a target that was hit) is not among their
// children at all; hidden windowed controls and labels are, as not showing.
class SurfaceAccessible : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(QWidget* w)
        : QAccessibleWidget(w, w->isWindow() ? QAccessible::Window : QAccessible::Grouping)
    {
    }

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto children = Children();
        return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)]
                                                                       : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto children = Children();
        const auto at = std::find(children.begin(), children.end(), child);
        return at == children.end() ? -1 : static_cast<int>(at - children.begin());
    }
    // The topmost showing child at a point of the screen: windowed controls lie
    // above drawn ones, later ones above earlier ones.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto children = Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->isValid() && !(*it)->state().invisible && (*it)->rect().contains(x, y))
                return *it;
        return nullptr;
    }

private:
    std::vector<QAccessibleInterface*> Children() const
    {
        std::vector<QAccessibleInterface*> out;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            if (auto* standIn = dynamic_cast<StandInWidget*>(w);
                standIn && standIn->StandsForControl() && w->isHidden())
                continue;
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w))
                out.push_back(face);
        }
        return out;
    }
};

// A text box as assistive tools read it. Qt 6.4's own gives its text's
// attributes as a run of no characters at every offset, and a screen reader
// that reads a line by its runs (Orca) then says one character of it: "6"
// where the box shows 60. Here the whole text is one run, as Qt 6.8's is;
// the rest is what Qt's own gives.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // selection
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = *start + static_cast<int>(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }

    // cursor
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }

    // text
    QString text(int start, int end) const override { return Edit()->text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QString attributes(int offset, int* start, int* end) const override
    {
        const int length = characterCount();
        *start = offset >= 0 && offset < length ? 0 : offset;
        *end = offset >= 0 && offset < length ? length : offset;
        return {};
    }

    // character <-> geometry, from where the cursor is drawn
    QRect characterRect(int offset) const override
    {
        const QString all = Edit()->text();
        if (offset < 0 || offset >= all.size())
            return {};
        const QFontMetrics metrics = Edit()->fontMetrics();
        const QRect cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = cursor.center().x() + metrics.horizontalAdvance(all.left(offset)) -
            metrics.horizontalAdvance(all.left(Edit()->cursorPosition()));
        const QRect local(x, cursor.top(), metrics.horizontalAdvance(all.at(offset)), cursor.height());
        return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = Edit()->mapFromGlobal(point);
        const int at = Edit()->cursorPositionAt(local);
        return Edit()->rect().contains(local) ? at : -1;
    }
    void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }

    // editing, as typing edits
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (Edit()->isReadOnly())
            return;
        Edit()->setSelection(start, end - start);
        Edit()->insert(text);
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* standIn = dynamic_cast<StandInWidget*>(object))
        return new StandInAccessible(standIn);
    if (auto* edit = qobject_cast<QLineEdit*>(object); edit && dynamic_cast<ControlLink*>(object))
        return new EditAccessible(edit);
    if (auto* surface = dynamic_cast<SurfaceWidget*>(object))
        return new SurfaceAccessible(surface);
    return nullptr;
}

// Stand-ins are made when an assistive tool starts listening, not before:
// without one, accessibility costs nothing.
class Activation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active && listening) {
            listened = true;
            listening();
        }
    }
    // Qt's page turns its accessibility on without telling the observers:
    // that a tool listens is known there by the first update Qt sends it,
    // and told once the event being handled is over.
    void UpdateSent()
    {
        if (listened || !listening || WindowSystem::Current().TellsListening())
            return;
        listened = true;
        QTimer::singleShot(0, qApp, [this] { listening(); });
    }
    std::function<void()> listening;
    bool listened = false;
};

Activation activation;

// The box whose text the program is changing, whose edits go untold.
const QObject* quietBox = nullptr;

void Update(QAccessibleEvent* event)
{
    activation.UpdateSent();
    // A box's selection goes as the focus leaves it: no news to the player,
    // whom a screen reader would tell "unselected" as it moves on.
    if (event->type() == QAccessible::TextSelectionChanged && event->object()->isWidgetType() &&
        QApplication::focusWidget() != event->object())
        return;
#if ZELVIK_QT_ANNOUNCES
    // Where the system does not hear Qt's announcements, it is told them.
    if (event->type() == QAccessible::Announcement &&
        WindowSystem::Current().Announce(static_cast<QAccessibleAnnouncementEvent*>(event)->message()))
        return;
#endif
    if (quietBox && event->object() == quietBox && !WindowSystem::Current().FollowsTextByEdits())
        switch (event->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::ValueChanged: return;
        default: break;
        }
    // everything else as Qt sends it
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Update);
}

} // namespace

bool AssistiveToolListening()
{
    return QAccessible::isActive() || activation.listened;
}

void Announce(QWidget* window, const QString& text)
{
#if ZELVIK_QT_ANNOUNCES
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    // a notification of the window's, shown (it goes with the window)
    auto* notification = new StandInWidget(window, QAccessible::Notification);
    notification->setAccessibleName(text);
    notification->setGeometry(0, 0, 1, 1);
    notification->show();
#endif
}

QuietTextChange::QuietTextChange(const QObject* box)
    : before_(quietBox)
{
    quietBox = box;
}

QuietTextChange::~QuietTextChange()
{
    quietBox = before_;
}

void InstallAccessibility(std::function<void()> listening)
{
    activation.listening = std::move(listening);
    QAccessible::installFactory(Factory);
    QAccessible::installActivationObserver(&activation);
    QAccessible::installUpdateHandler(Update);
}

} // namespace toolkit
