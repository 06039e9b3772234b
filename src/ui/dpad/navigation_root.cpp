#include "ui/dpad/navigation_root.h"

#include <optional>
#include <vector>

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>

#include "ui/dpad/arrangement_focus.h"
#include "ui/dpad/focus_candidates.h"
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
    FocusCandidates described;
    std::optional<FocusCandidate> origin;
    if (auto* sourceRoot = rootOf(source)) {
        const int layer = int(stack.indexOf(sourceRoot));
        if (layer >= 0) {
            // A stranded focus (its element went away) starts from where that element was,
            // in the groups of the view that holds the focus now.
            origin = described.describe(source, sourceRoot, layer);
            if (isStranded(source)) {
                if (sourceRoot->m_lastFocusRect)
                    origin->rect = *sourceRoot->m_lastFocusRect;
                else
                    origin.reset();
            }
        }
    }

    std::vector<FocusCandidate> candidates;
    QList<FocusTarget*> items;
    for (int layer = 0; layer < stack.size(); ++layer) {
        for (FocusTarget* t : stack[layer]->targets()) {
            if (t == source)
                continue;
            candidates.push_back(described.describe(t, stack[layer], layer));
            items.append(t);
        }
    }
    const int picked = SpatialNavigator::pick(candidates, origin, *direction, int(stack.size()) - 1,
                                              described.rules());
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

void NavigationRoot::rememberFocus(FocusTarget* target, const QRectF& rect)
{
    m_lastFocusRect = rect;
    m_lastFocus = target;
    m_lastFocusKey = ArrangementFocus::keyOf(target);
}

void NavigationRoot::focusedTargetHidden() { scheduleRecovery(); }

void NavigationRoot::onWindowFocusChanged()
{
    // The focused element may have been destroyed (a list reloaded its rows) and the
    // focus fallen back to this scope or a view in it; recoverFocus() tells once it is gone.
    QQuickItem* focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (!m_activating && m_lastFocusRect && focus && rootOf(focus) == this && isStranded(focus))
        scheduleRecovery();
}

void NavigationRoot::scheduleRecovery()
{
    if (m_recoveryPending)
        return;
    m_recoveryPending = true;
    // Once the reload or relayout that took the element has finished.
    QMetaObject::invokeMethod(this, &NavigationRoot::recoverFocus, Qt::QueuedConnection);
}

void NavigationRoot::recoverFocus()
{
    m_recoveryPending = false;
    QQuickItem* focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (!isTop() || !focus || rootOf(focus) != this || !m_lastFocusRect)
        return;
    // Lost: the focused element is hidden, or the focus is stranded after the element that
    // held it went away (a view deletes a removed row later: it is not taken back).
    auto* focusedTarget = qobject_cast<FocusTarget*>(focus);
    const bool lost = focusedTarget ? !focusedTarget->isVisible() : isStranded(focus);
    if (!lost)
        return;

    QList<FocusTarget*> all = targets();
    all.removeAll(m_lastFocus.data());
    FocusCandidates described;
    const FocusCandidate from = described.describe(focus, this, 0);
    if (!m_lastFocusKey.isEmpty()) {
        for (FocusTarget* t : all) {
            if (ArrangementFocus::keyOf(t) == m_lastFocusKey && described.describe(t, this, 0).shown) {
                t->forceActiveFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // The nearest element on screen, in the group the lost one was in when it has one.
    const QPointF was = m_lastFocusRect->center();
    FocusTarget* best = nullptr;
    bool bestInGroup = false;
    double bestDistance = 0;
    for (FocusTarget* t : all) {
        const FocusCandidate c = described.describe(t, this, 0);
        if (!c.shown)
            continue;
        const bool inGroup = !from.groups.empty() && !c.groups.empty() && c.groups.front() == from.groups.front();
        const QPointF d = c.rect.center() - was;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (!best || (inGroup && !bestInGroup) || (inGroup == bestInGroup && distance < bestDistance)) {
            best = t;
            bestInGroup = inGroup;
            bestDistance = distance;
        }
    }
    if (best)
        best->forceActiveFocus(Qt::OtherFocusReason);
}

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
        disconnect(m_focusWatch);
        m_window = window();
        m_window->installEventFilter(this);
        m_focusWatch = connect(m_window, &QQuickWindow::activeFocusItemChanged, this,
                               &NavigationRoot::onWindowFocusChanged);
    }
    m_active = true;
    activeRoots().removeAll(this);
    activeRoots().append(this);
    QQuickItem* focus = m_window->activeFocusItem();
    if (focus && focus != this && !isAncestorOf(focus) && focus != m_window->contentItem())
        m_returnFocus = focus;
    // The new scope takes the keys; with no element focused inside it, it holds them
    // itself and the first arrow enters it.
    if (!(focus && (focus == this || isAncestorOf(focus)))) {
        m_activating = true;
        forceActiveFocus(Qt::OtherFocusReason);
        m_activating = false;
    }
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
            // One physical press is one Back: the repeats of a held key would close the
            // layer and then the app.
            if (!event->isAutoRepeat())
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
