// SPDX-License-Identifier: MIT
#include "Accessible.h"

#include "QtBridge.h"

#include <QAccessibleWidget>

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

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* standIn = dynamic_cast<StandInWidget*>(object))
        return new StandInAccessible(standIn);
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
        if (active && listening)
            listening();
    }
    std::function<void()> listening;
};

} // namespace

void InstallAccessibility(std::function<void()> listening)
{
    static Activation activation;
    activation.listening = std::move(listening);
    QAccessible::installFactory(Factory);
    QAccessible::installActivationObserver(&activation);
}

} // namespace toolkit
