/*
 * Keeps a handle's attached and focused flags in step with the FocusTarget bound to it:
 * FocusTarget calls bind, unbind and refresh, and each side clears its link to the other when
 * destroyed.
 */
#include "ui/dpad/focus_handle.h"

#include "ui/dpad/focus_target.h"

namespace velmor {

FocusHandle::FocusHandle(QObject* parent) : QObject(parent) {}

FocusHandle::~FocusHandle()
{
    // m_target is a QPointer, so a target destroyed first is already null here and is not called.
    if (m_target)
        m_target->forgetHandle(this);
}

bool FocusHandle::attached() const { return m_attached; }
bool FocusHandle::focused() const { return m_focused; }

bool FocusHandle::requestFocus()
{
    refresh();
    if (!m_attached)
        return false;
    m_target->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

void FocusHandle::bind(FocusTarget* target)
{
    if (m_target == target)
        return;
    // One handle stands for one element: the latest binding wins.
    if (m_target)
        m_target->forgetHandle(this);
    m_target = target;
    refresh();
}

void FocusHandle::unbind(FocusTarget* target)
{
    // An unbind from a target this handle has already left is ignored, so it cannot clear a newer
    // binding.
    if (m_target != target)
        return;
    m_target = nullptr;
    refresh();
}

void FocusHandle::refresh()
{
    const bool attached = m_target && m_target->window() && m_target->isVisible();
    // Focused requires attached, so a detached handle never reports focused; each signal below
    // fires only on a real change.
    const bool focused = attached && m_target->hasActiveFocus();
    if (attached != m_attached) {
        m_attached = attached;
        emit attachedChanged();
    }
    if (focused != m_focused) {
        m_focused = focused;
        emit focusedChanged();
    }
}

} // namespace velmor
