/*
 * Backs the attached FocusGroup properties: QML creates one object per item that uses them, of
 * returns it only while enabled, and each setter signals only on a real change.
 */
#include "ui/dpad/focus_group.h"

#include <QQuickItem>

namespace velmor {

FocusGroup* FocusGroup::qmlAttachedProperties(QObject* object) { return new FocusGroup(object); }

FocusGroup* FocusGroup::of(const QQuickItem* item)
{
    // `false` keeps the lookup from creating an attached object, so an item never marked gives
    // null.
    auto* group = qobject_cast<FocusGroup*>(qmlAttachedPropertiesObject<FocusGroup>(item, false));
    return group && group->enabled() ? group : nullptr;
}

void FocusGroup::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit enabledChanged();
}

void FocusGroup::setEnterSidewaysAtFirstShown(bool on)
{
    if (m_enterSidewaysAtFirstShown == on)
        return;
    m_enterSidewaysAtFirstShown = on;
    emit enterSidewaysAtFirstShownChanged();
}

} // namespace velmor
