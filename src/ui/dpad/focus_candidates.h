#pragma once

#include <vector>

#include <QList>
#include <QRectF>

#include "ui/dpad/spatial_navigator.h"

class QQuickItem;

namespace velmor {

// Describes focus targets to the SpatialNavigator: where each sits, which focus groups
// hold it and whether it is on screen. Groups are numbered in the order they are met.
class FocusCandidates {
public:
    // Where the element sits in the layout; its own transform (a focus scale) is left out
    // so that a focused element is not seen as larger than its neighbours.
    static QRectF sceneRect(const QQuickItem* item);

    // `item` as a candidate of `layer`; its groups and clips are read up to `scope`.
    FocusCandidate describe(const QQuickItem* item, const QQuickItem* scope, int layer);

    const std::vector<FocusGroupRule>& rules() const { return m_rules; }

private:
    int groupIndex(const QQuickItem* group);

    QList<const QQuickItem*> m_groups;
    std::vector<FocusGroupRule> m_rules;
};

} // namespace velmor
