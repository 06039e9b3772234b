/*
 * Builds the candidates the navigator weighs. describe walks the ancestors of an item up to the
 * scope, adds the index of each enabled group it passes, fills that group's rule and marks the
 * item off screen when a clipping ancestor hides its centre. Indices and rules persist across
 * describe calls on one object, so the same group item keeps the same index for all its members.
 */
#include "ui/dpad/focus_candidates.h"

#include <QQuickItem>

#include "ui/dpad/focus_group.h"
#include "ui/dpad/focus_target.h"

namespace velmor {

QRectF FocusCandidates::sceneRect(const QQuickItem* item)
{
    const QRectF local(item->x(), item->y(), item->width(), item->height());
    // Only the parent's mapping is applied, so the item's own scale or transform does not enlarge
    // its rect.
    return item->parentItem() ? item->parentItem()->mapRectToScene(local) : local;
}

FocusCandidate FocusCandidates::describe(const QQuickItem* item, const QQuickItem* scope, int layer)
{
    FocusCandidate c{sceneRect(item), layer};
    const auto* target = qobject_cast<const FocusTarget*>(item);
    c.entry = target && target->entry();
    const QPointF middle = c.rect.center();
    // The scope itself is not read; the walk ends there or at the root.
    for (const QQuickItem* p = item->parentItem(); p && p != scope; p = p->parentItem()) {
        if (const FocusGroup* group = FocusGroup::of(p)) {
            const int index = groupIndex(p);
            // The rule is written again whenever the group is met, from the same group object.
            m_rules[std::size_t(index)].entersSidewaysAtFirstShown = group->enterSidewaysAtFirstShown();
            m_rules[std::size_t(index)].rect = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
            // Groups are added innermost first.
            c.groups.push_back(index);
        }
        // A scrolling area shows only what lies inside its bounds.
        if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).contains(middle))
            c.shown = false;
    }
    return c;
}

int FocusCandidates::groupIndex(const QQuickItem* group)
{
    // A linear search over the groups met so far; a new group gets the next index and an empty
    // rule.
    const auto found = m_groups.indexOf(group);
    if (found >= 0)
        return int(found);
    m_groups.append(group);
    m_rules.push_back({});
    return int(m_groups.size()) - 1;
}

} // namespace velmor
