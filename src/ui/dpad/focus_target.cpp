#include "ui/dpad/focus_target.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>

#include "ui/dpad/focus_handle.h"
#include "ui/dpad/key_roles.h"
#include "ui/dpad/navigation_root.h"
#include "ui/dpad/scroll_into_view.h"

namespace velmor {

FocusTarget::FocusTarget(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldIntervalMs);
    connect(&m_holdTimer, &QTimer::timeout, this, &FocusTarget::onHoldTimeout);
    connect(this, &QQuickItem::activeFocusChanged, this, &FocusTarget::refreshHandle);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        refreshHandle();
        scheduleAutofocus();
        // A hidden item keeps the keyboard focus in Qt Quick; the D-pad focus must not stay
        // on an element nobody sees.
        if (!isVisible() && hasActiveFocus())
            if (NavigationRoot* root = NavigationRoot::rootOf(this))
                root->focusedTargetHidden();
    });
}

FocusTarget::~FocusTarget()
{
    if (m_handle)
        m_handle->unbind(this);
}

void FocusTarget::setAutofocus(bool on)
{
    if (m_autofocus == on)
        return;
    m_autofocus = on;
    emit autofocusChanged();
    scheduleAutofocus();
}

void FocusTarget::setEntry(bool on)
{
    if (m_entry == on)
        return;
    m_entry = on;
    emit entryChanged();
}

void FocusTarget::setHoldInterval(int ms)
{
    if (ms == m_holdTimer.interval())
        return;
    m_holdTimer.setInterval(ms);
    emit holdIntervalChanged();
}

void FocusTarget::setHandle(FocusHandle* handle)
{
    if (m_handle == handle)
        return;
    if (m_handle)
        m_handle->unbind(this);
    m_handle = handle;
    if (m_handle)
        m_handle->bind(this);
    emit handleChanged();
}

void FocusTarget::forgetHandle(FocusHandle* handle)
{
    if (m_handle != handle)
        return;
    m_handle = nullptr;
    emit handleChanged();
}

void FocusTarget::activate() { emit activated(); }

void FocusTarget::tryAutofocus()
{
    if (!m_autofocus || !isVisible() || !isEnabled() || !window())
        return;
    // Only an idle page hands out the focus; a focused element is never taken over.
    NavigationRoot* root = NavigationRoot::rootOf(this);
    if (root && root->isTop() && window()->activeFocusItem() == root)
        forceActiveFocus(Qt::OtherFocusReason);
}

void FocusTarget::scheduleAutofocus()
{
    if (m_autofocus && isComponentComplete())
        QMetaObject::invokeMethod(this, &FocusTarget::tryAutofocus, Qt::QueuedConnection);
}

void FocusTarget::componentComplete()
{
    QQuickItem::componentComplete();
    scheduleAutofocus();
}

void FocusTarget::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        refreshHandle();
        scheduleAutofocus();
    }
}

bool FocusTarget::holdWanted() const
{
    static const QMetaMethod heldSignal = QMetaMethod::fromSignal(&FocusTarget::held);
    return isSignalConnected(heldSignal);
}

void FocusTarget::keyPressEvent(QKeyEvent* event)
{
    const auto role = KeyRoles::roleOf(event->key());
    if (KeyRoles::isArrow(role)) {
        // Taken here even when nothing lies that way, so that a ListView around the
        // element never runs its own key navigation.
        NavigationRoot::moveFocus(this, role);
        event->accept();
        return;
    }
    if (role != KeyRoles::Role::Activate) {
        event->ignore();
        return;
    }
    event->accept();
    // Auto-repeat while the key is held must not start a second press.
    if (event->isAutoRepeat() || m_keyDown != 0)
        return;
    m_heldFired = false;
    setKeyDown(event->key());
    if (holdWanted())
        m_holdTimer.start();
}

void FocusTarget::keyReleaseEvent(QKeyEvent* event)
{
    const auto role = KeyRoles::roleOf(event->key());
    if (role != KeyRoles::Role::Activate) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || event->key() != m_keyDown)
        return;
    m_holdTimer.stop();
    setKeyDown(0);
    if (!m_heldFired)
        emit activated();
    m_heldFired = false;
}

void FocusTarget::onHoldTimeout()
{
    if (m_keyDown == 0)
        return;
    m_heldFired = true;
    emit held();
}

void FocusTarget::focusInEvent(QFocusEvent* event)
{
    QQuickItem::focusInEvent(event);
    if (NavigationRoot* root = NavigationRoot::rootOf(this); root && parentItem())
        root->rememberFocus(this, parentItem()->mapRectToScene(QRectF(x(), y(), width(), height())));
    ScrollIntoView::reveal(this);
}

void FocusTarget::focusOutEvent(QFocusEvent* event)
{
    QQuickItem::focusOutEvent(event);
    // A press that loses the focus half-way is dropped, not completed elsewhere.
    m_holdTimer.stop();
    m_heldFired = false;
    setKeyDown(0);
}

void FocusTarget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    setPointerDown(true);
}

void FocusTarget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool inside = contains(event->position());
    const bool wasDown = m_pointerDown;
    setPointerDown(false);
    if (!wasDown || !inside)
        return;
    // The focus follows a completed tap, not a press: a press that turns into a drag of
    // the list must not start a scroll-into-view under the finger.
    forceActiveFocus(Qt::MouseFocusReason);
    emit activated();
}

void FocusTarget::mouseUngrabEvent()
{
    // A Flickable took over (the press became a drag): no activation.
    setPointerDown(false);
}

void FocusTarget::setKeyDown(int key)
{
    const bool was = pressed();
    m_keyDown = key;
    if (was != pressed())
        emit pressedChanged();
}

void FocusTarget::setPointerDown(bool down)
{
    const bool was = pressed();
    m_pointerDown = down;
    if (was != pressed())
        emit pressedChanged();
}

void FocusTarget::refreshHandle()
{
    if (m_handle)
        m_handle->refresh();
}

} // namespace velmor
