/*
 * Keeps an event filter on whichever window holds the item. The filter moves on scene changes and
 * is removed on destruction. It swallows back-role key presses and emits triggered while the item
 * is enabled and visible.
 */
#include "ui/back_key_catcher.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "ui/dpad/key_roles.h"

namespace velmor {

BackKeyCatcher::BackKeyCatcher(QQuickItem* parent) : QQuickItem(parent) {}

BackKeyCatcher::~BackKeyCatcher()
{
    watch(nullptr);
}

void BackKeyCatcher::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene, so the filter is only removed.
    if (change == ItemSceneChange)
        watch(value.window);
}

void BackKeyCatcher::watch(QQuickWindow* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool BackKeyCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !isEnabled() || !isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is ignored, so a held key triggers once.
    if (KeyRoles::roleOf(key->key()) != KeyRoles::Role::Back || key->isAutoRepeat())
        return false;
    emit triggered();
    return true;
}

} // namespace velmor
