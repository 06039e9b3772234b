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
    // The focus groups around the target, innermost first, as indices into the groups
    // handed to pick(); empty when it belongs to no group but its layer.
    std::vector<int> groups = {};
    // Its middle lies inside what the scrolling areas around it show.
    bool shown = true;
    // Where the first arrow press lands when nothing in its layer holds the focus.
    bool entry = false;
};

// How a focus group is entered from outside.
struct FocusGroupRule {
    // By Left or Right from beside it at its first target shown (top-most, then left-most)
    // instead of the nearest one.
    bool entersSidewaysAtFirstShown = false;
    // Where the group lies, in scene coordinates.
    QRectF rect = {};
};

// Pure geometry of D-pad moves: rectangles in, index out.
//
// Moves are group-first: the nearest target in the pressed direction is looked for among
// the targets of the innermost group around the focused one (the left column, the filter
// bar, the content area), and only when nothing lies that way inside it among those of
// the group around that, and so on up to the whole layer.
class SpatialNavigator {
public:
    // The candidate an arrow press moves to from `from`, or -1 when the focus stays.
    // Only candidates of `activeLayer` (the top scope) count, so an open dialog traps the
    // focus; a press from outside that layer (or from nowhere) enters it at entryIndex().
    static int pick(const std::vector<FocusCandidate>& candidates, const std::optional<FocusCandidate>& from,
                    Direction direction, int activeLayer, const std::vector<FocusGroupRule>& groups = {});

    // Where the focus enters a layer: the candidate marked as its entry when one is shown,
    // else the top-most, then left-most shown candidate, else the top-most of all; -1 if none.
    static int entryIndex(const std::vector<FocusCandidate>& candidates, int layer);

    // Lower is better; nullopt when `to` does not lie strictly in `direction` from `from`.
    static std::optional<double> score(const QRectF& from, const QRectF& to, Direction direction);
};

} // namespace velmor
