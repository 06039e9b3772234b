#pragma once

#include <optional>
#include <vector>

#include <QRectF>

namespace velmor {

enum class Direction { Up, Down, Left, Right };

// A focus target as the navigator sees it: a rectangle in scene coordinates and the
// layer of the navigation scope it belongs to (pages below, dialogs above).
struct FocusCandidate {
    QRectF rect;
    int layer = 0;
};

// Pure geometry of D-pad moves: rectangles in, index out.
class SpatialNavigator {
public:
    // The candidate an arrow press moves to from `from`, or -1 when the focus stays.
    // Only candidates of `activeLayer` (the top scope) count, so an open dialog traps the
    // focus; a press from outside that layer (or from nowhere) enters it at entryIndex().
    static int pick(const std::vector<FocusCandidate>& candidates,
                    const std::optional<FocusCandidate>& from, Direction direction, int activeLayer);

    // Where the focus enters a layer: its top-most, then left-most candidate; -1 if none.
    static int entryIndex(const std::vector<FocusCandidate>& candidates, int layer);

    // Lower is better; nullopt when `to` does not lie strictly in `direction` from `from`.
    static std::optional<double> score(const QRectF& from, const QRectF& to, Direction direction);
};

} // namespace velmor
