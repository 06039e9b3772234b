#include "ui/dpad/spatial_navigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

namespace {

// Mapping to scene coordinates leaves rounding noise; touching edges still count as "beyond".
constexpr double kEdgeTolerance = 0.5;
// Sideways drift costs more on a left/right move: a left/right press that lands in another
// row feels wrong, while an up/down press may well shift columns to reach a shorter row
// instead of jumping over it.
constexpr double kOrthogonalWeightHorizontal = 2.0;
constexpr double kOrthogonalWeightVertical = 0.5;
// Sharing a band with the current target (same row or column) is what the user aims at.
constexpr double kOverlapBonus = 0.5;
// Among targets in the same band, the one whose middle is nearest wins.
constexpr double kCentreWeight = 0.01;

// The distance between two spans on one axis; 0 when they overlap or touch.
double spanGap(double aStart, double aEnd, double bStart, double bEnd)
{
    return std::max(0.0, std::max(aStart, bStart) - std::min(aEnd, bEnd));
}

} // namespace

std::optional<double> SpatialNavigator::score(const QRectF& from, const QRectF& to, Direction direction)
{
    const bool horizontal = direction == Direction::Left || direction == Direction::Right;
    double gap = 0;
    switch (direction) {
    case Direction::Right: gap = to.left() - from.right(); break;
    case Direction::Left: gap = from.left() - to.right(); break;
    case Direction::Down: gap = to.top() - from.bottom(); break;
    case Direction::Up: gap = from.top() - to.bottom(); break;
    }
    if (gap < -kEdgeTolerance)
        return std::nullopt;
    gap = std::max(0.0, gap);

    // The sideways offset is the gap between the two spans across the move, not between
    // their middles: a tall tile beside a short sidebar entry lies level with it, while a
    // small chip up and to the right does not, however near its middle may be.
    double offset = 0;
    double overlap = 0;
    double centreOffset = 0;
    if (horizontal) {
        offset = spanGap(from.top(), from.bottom(), to.top(), to.bottom());
        overlap = std::min(to.bottom(), from.bottom()) - std::max(to.top(), from.top());
        centreOffset = std::abs(to.center().y() - from.center().y());
    } else {
        offset = spanGap(from.left(), from.right(), to.left(), to.right());
        overlap = std::min(to.right(), from.right()) - std::max(to.left(), from.left());
        centreOffset = std::abs(to.center().x() - from.center().x());
    }
    const double weight = horizontal ? kOrthogonalWeightHorizontal : kOrthogonalWeightVertical;
    return gap + weight * offset - kOverlapBonus * std::max(0.0, overlap) + kCentreWeight * centreOffset;
}

int SpatialNavigator::entryIndex(const std::vector<FocusCandidate>& candidates, int layer)
{
    int best = -1;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[i];
        if (c.layer != layer)
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const QRectF& b = candidates[best].rect;
        if (c.rect.top() < b.top() - kEdgeTolerance
            || (std::abs(c.rect.top() - b.top()) <= kEdgeTolerance && c.rect.left() < b.left()))
            best = i;
    }
    return best;
}

int SpatialNavigator::pick(const std::vector<FocusCandidate>& candidates,
                           const std::optional<FocusCandidate>& from, Direction direction, int activeLayer)
{
    const int layer = activeLayer;
    if (!from || from->layer != layer)
        return entryIndex(candidates, layer);

    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[i];
        if (c.layer != layer || c.rect == from->rect)
            continue;
        const auto s = score(from->rect, c.rect, direction);
        if (s && *s < bestScore) {
            bestScore = *s;
            best = i;
        }
    }
    return best;
}

} // namespace velmor
