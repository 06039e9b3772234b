#include "ui/dpad/navigation_root.h"

#include <optional>
#include <vector>

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>

#include "ui/dpad/focus_target.h"
#include "ui/dpad/spatial_navigator.h"

namespace velmor {

namespace {

// Active scopes of all windows, oldest first; each window's last one is its top.
QList<QPointer<NavigationRoot>>& activeRoots()
{
    static QList<QPointer<NavigationRoot>> roots;
    return roots;
}

// Where the element sits in the layout; its own transform (a focus scale) is left out
// so that a focused element is not seen as larger than its neighbours.
QRectF sceneRect(const QQuickItem* item)
{
    const QRectF local(item->x(), item->y(), item->width(), item->height());
    return item->parentItem() ? item->parentItem()->mapRectToScene(local) : local;
}

FocusTarget* targetAround(QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (auto* t = qobject_cast<FocusTarget*>(item))
            return t;
        if (qobject_cast<NavigationRoot*>(item))
            return nullptr;
    }
    return nullptr;
}

std::optional<Direction> directionOf(KeyRoles::Role role)
{
    switch (role) {
    case KeyRoles::Role::Up: return Direction::Up;
    case KeyRoles::Role::Down: return Direction::Down;
    case KeyRoles::Role::Left: return Direction::Left;
    case KeyRoles::Role::Right: return Direction::Right;
    default: return std::nullopt;
    }
}

// The focus sits on something that is neither a focus target nor an editor: the scope
// itself, a view, or a view's delegate that the view handed the focus to after a reload.
// Views would run key navigation of their own; the toolkit takes the arrows instead and
// starts from where the last focus target was.
bool isStranded(QQuickItem* item)
{
    if (qobject_cast<FocusTarget*>(item) || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return false;
    if (qobject_cast<NavigationRoot*>(item) || item->inherits("QQuickFlickable"))
        return true;
    for (QQuickItem* p = item; p && !qobject_cast<NavigationRoot*>(p); p = p->parentItem())
        if (p->inherits("QQuickItemView") || p->inherits("QQuickPathView"))
            return true;
    return false;
}

bool canTakeFocus(const QQuickItem* item)
{
    return item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0;
}

void collectTargets(QQuickItem* item, QList<FocusTarget*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || qobject_cast<NavigationRoot*>(child))
            continue; // nested scopes are layers of their own
        if (auto* t = qobject_cast<FocusTarget*>(child); t && canTakeFocus(t))
            out.append(t);
        collectTargets(child, out);
    }
}

// After a scope went away: give the focus back if it was lost with the scope.
void restoreFocus(QQuickWindow* window, QQuickItem* returnTo)
{
    const auto stack = [&] {
        QList<NavigationRoot*> s;
        for (const auto& r : activeRoots())
            if (r && r->window() == window)
                s.append(r);
        return s;
    }();
    if (stack.isEmpty())
        return;
    NavigationRoot* top = stack.last();
    QQuickItem* focus = window->activeFocusItem();
    NavigationRoot* focusRoot = focus ? NavigationRoot::rootOf(focus) : nullptr;
    const bool lost = !focus || focus == top || focusRoot == nullptr || !stack.contains(focusRoot);
    if (!lost)
        return;
    if (returnTo && returnTo->window() == window && canTakeFocus(returnTo)
        && NavigationRoot::rootOf(returnTo) == top) {
        returnTo->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (focus != top)
        top->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace

NavigationRoot::NavigationRoot(QQuickItem* parent) : QQuickItem(parent)
{
    // A focus scope remembers its focused element while another scope is on top.
    setFlag(ItemIsFocusScope);
}

NavigationRoot::~NavigationRoot()
{
    if (m_active)
        deactivate();
}

bool NavigationRoot::isTop() const
{
    if (!m_active)
        return false;
    const auto stack = stackOf(m_window);
    return !stack.isEmpty() && stack.last() == this;
}

QList<NavigationRoot*> NavigationRoot::stackOf(QQuickWindow* window)
{
    QList<NavigationRoot*> stack;
    if (!window)
        return stack;
    for (const auto& r : activeRoots())
        if (r && r->m_window == window)
            stack.append(r);
    return stack;
}

void NavigationRoot::notifyTops(QQuickWindow* window)
{
    for (NavigationRoot* r : stackOf(window)) {
        const bool top = r->isTop();
        if (top != r->m_wasTop) {
            r->m_wasTop = top;
            emit r->currentChanged();
        }
    }
}

NavigationRoot* NavigationRoot::rootOf(QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (auto* r = qobject_cast<NavigationRoot*>(item))
            return r;
    return nullptr;
}

QList<FocusTarget*> NavigationRoot::targets() const
{
    QList<FocusTarget*> out;
    collectTargets(const_cast<NavigationRoot*>(this), out);
    return out;
}

bool NavigationRoot::moveFocus(QQuickItem* from, KeyRoles::Role arrow)
{
    const auto direction = directionOf(arrow);
    if (!from || !from->window() || !direction)
        return false;
    const auto stack = stackOf(from->window());
    if (stack.isEmpty())
        return false;

    // The element the move starts from: the focus target holding the focus, or any
    // other focused element (a text field) by its own rectangle.
    QQuickItem* source = targetAround(from);
    if (!source)
        source = from;
    std::optional<FocusCandidate> origin;
    if (auto* sourceRoot = rootOf(source)) {
        const int layer = int(stack.indexOf(sourceRoot));
        if (layer >= 0 && !isStranded(source))
            origin = FocusCandidate{sceneRect(source), layer};
        else if (layer >= 0 && sourceRoot->m_lastFocusRect)
            origin = FocusCandidate{*sourceRoot->m_lastFocusRect, layer};
    }

    std::vector<FocusCandidate> candidates;
    QList<FocusTarget*> items;
    for (int layer = 0; layer < stack.size(); ++layer) {
        for (FocusTarget* t : stack[layer]->targets()) {
            if (t == source)
                continue;
            candidates.push_back({sceneRect(t), layer});
            items.append(t);
        }
    }
    const int picked = SpatialNavigator::pick(candidates, origin, *direction, int(stack.size()) - 1);
    if (picked < 0)
        return false;
    items[picked]->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool NavigationRoot::moveFocus(int qtArrowKey)
{
    if (!window())
        return false;
    QQuickItem* focus = window()->activeFocusItem();
    return moveFocus(focus ? focus : this, KeyRoles::roleOf(qtArrowKey));
}

void NavigationRoot::rememberFocus(const QRectF& rect) { m_lastFocusRect = rect; }

bool NavigationRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != m_window || !isTop())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto role = KeyRoles::roleOf(key->key());
    QQuickItem* focus = m_window->activeFocusItem();
    if (!KeyRoles::isArrow(role) || !focus || focus == this || rootOf(focus) != this || targetAround(focus)
        || !isStranded(focus))
        return false;
    moveFocus(focus, role);
    return true;
}

void NavigationRoot::componentComplete()
{
    QQuickItem::componentComplete();
    updateActive();
}

void NavigationRoot::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        updateActive();
}

void NavigationRoot::updateActive()
{
    const bool want = isComponentComplete() && window() && isVisible();
    if (want && !m_active)
        activate();
    else if (!want && m_active)
        deactivate();
}

void NavigationRoot::activate()
{
    if (m_window != window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    m_active = true;
    activeRoots().removeAll(this);
    activeRoots().append(this);
    QQuickItem* focus = m_window->activeFocusItem();
    if (focus && focus != this && !isAncestorOf(focus) && focus != m_window->contentItem())
        m_returnFocus = focus;
    // The new scope takes the keys; with no element focused inside it, it holds them
    // itself and the first arrow enters it.
    if (!(focus && (focus == this || isAncestorOf(focus))))
        forceActiveFocus(Qt::OtherFocusReason);
    notifyTops(m_window);
    QMetaObject::invokeMethod(this, [this] {
        for (FocusTarget* t : targets())
            t->tryAutofocus();
    }, Qt::QueuedConnection);
}

void NavigationRoot::deactivate()
{
    m_active = false;
    activeRoots().removeAll(this);
    activeRoots().removeAll(nullptr);
    QPointer<QQuickWindow> window = m_window;
    QPointer<QQuickItem> returnTo = m_returnFocus;
    m_returnFocus = nullptr;
    if (!window)
        return;
    notifyTops(window);
    // Queued: Qt settles its own focus changes (a closing popup) first.
    QMetaObject::invokeMethod(window, [window, returnTo] {
        if (window)
            restoreFocus(window, returnTo);
    }, Qt::QueuedConnection);
}

void NavigationRoot::keyPressEvent(QKeyEvent* event)
{
    const auto role = KeyRoles::roleOf(event->key());
    if (KeyRoles::isArrow(role)) {
        QQuickItem* focus = window() ? window()->activeFocusItem() : nullptr;
        moveFocus(focus ? focus : this, role);
        event->accept();
        return;
    }
    if (role == KeyRoles::Role::Back) {
        static const QMetaMethod backSignal = QMetaMethod::fromSignal(&NavigationRoot::backRequested);
        // Without a handler the key travels on to the app's own back handling.
        if (isSignalConnected(backSignal)) {
            emit backRequested();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (role == KeyRoles::Role::Menu) {
        event->accept(); // no menu action anywhere
        return;
    }
    event->ignore();
}

void NavigationRoot::keyReleaseEvent(QKeyEvent* event)
{
    if (KeyRoles::roleOf(event->key()) == KeyRoles::Role::Menu)
        event->accept();
    else
        event->ignore();
}

} // namespace velmor
