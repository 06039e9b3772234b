/*
 * Gives focus targets stable keys and puts the focus back by key. keyOf walks up from the focused
 * item to the nearest FocusTarget; restore searches the visible tree depth-first for an enabled
 * target with the key, then with the fallback name, then asks the handle.
 */
#include "ui/dpad/arrangement_focus.h"

#include <QVariantMap>

#include "ui/dpad/focus_handle.h"
#include "ui/dpad/focus_target.h"

namespace velmor {
namespace {

QString keyOfTarget(const FocusTarget* target)
{
    // A tile carries its record in the `item` map: record 12 gives "record:12"; other targets use
    // their objectName.
    const QVariant record = target->property("item").toMap().value(QStringLiteral("record"));
    if (record.isValid())
        return QStringLiteral("record:") + QString::number(record.toInt());
    return target->objectName();
}

FocusTarget* findTarget(QQuickItem* item, const QString& key)
{
    for (QQuickItem* child : item->childItems()) {
        // A hidden item is skipped together with everything under it.
        if (!child->isVisible())
            continue;
        if (auto* target = qobject_cast<FocusTarget*>(child); target && target->isEnabled()
            && keyOfTarget(target) == key)
            return target;
        // Depth-first: the first match in child order wins, even over a nearer one deeper in a
        // later branch.
        if (FocusTarget* found = findTarget(child, key))
            return found;
    }
    return nullptr;
}

} // namespace

QString ArrangementFocus::keyOf(QQuickItem* focused)
{
    // The focused item may sit inside a target, so ancestors are checked; none found gives an
    // empty key.
    for (QQuickItem* item = focused; item; item = item->parentItem())
        if (auto* target = qobject_cast<FocusTarget*>(item))
            return keyOfTarget(target);
    return {};
}

bool ArrangementFocus::restore(QQuickItem* root, const QString& key, const QString& fallbackName,
                               FocusHandle* handle)
{
    if (!root)
        return false;
    for (const QString& wanted : {key, fallbackName}) {
        // Empty keys are skipped so a target with no objectName is never matched by an empty key.
        if (wanted.isEmpty())
            continue;
        if (FocusTarget* target = findTarget(root, wanted)) {
            target->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Without a handle the focus stays where it is and false is returned.
    return handle && handle->requestFocus();
}

} // namespace velmor
