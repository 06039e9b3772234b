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
// The bonus grows with the share of the narrower span that overlaps, not with the overlap
// in pixels: a wide entry far away must not beat a small button right next to the focus.
constexpr double kOverlapBonus = 24;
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
        overlap = (std::min(to.bottom(), from.bottom()) - std::max(to.top(), from.top()))
                  / std::max(1.0, std::min(to.height(), from.height()));
        centreOffset = std::abs(to.center().y() - from.center().y());
    } else {
        offset = spanGap(from.left(), from.right(), to.left(), to.right());
        overlap = (std::min(to.right(), from.right()) - std::max(to.left(), from.left()))
                  / std::max(1.0, std::min(to.width(), from.width()));
        centreOffset = std::abs(to.center().x() - from.center().x());
    }
    const double weight = horizontal ? kOrthogonalWeightHorizontal : kOrthogonalWeightVertical;
    return gap + weight * offset - kOverlapBonus * std::max(0.0, overlap) + kCentreWeight * centreOffset;
}

namespace {

bool inGroup(const FocusCandidate& c, int group)
{
    return std::find(c.groups.begin(), c.groups.end(), group) != c.groups.end();
}

// The top-most, then left-most candidate of `layer` that passes `accept`; -1 if none.
template <typename Accept>
int topLeft(const std::vector<FocusCandidate>& candidates, int layer, Accept accept)
{
    int best = -1;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[i];
        if (c.layer != layer || !accept(c))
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

// The nearest candidate in `direction` among those of `layer` inside `group` (-1: the
// whole layer); -1 when none lies that way. Beyond the group the move started in, only
// targets on screen count: a move that leaves a group goes to what the user sees, while
// inside a group it may go on to the next row below the fold.
int nearest(const std::vector<FocusCandidate>& candidates, const FocusCandidate& from, Direction direction,
            int layer, int group, bool onlyShown)
{
    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto& c = candidates[i];
        if (c.layer != layer || c.rect == from.rect || (group >= 0 && !inGroup(c, group)) || (onlyShown && !c.shown))
            continue;
        const auto s = SpatialNavigator::score(from.rect, c.rect, direction);
        if (s && *s < bestScore) {
            bestScore = *s;
            best = i;
        }
    }
    return best;
}

// The outermost group around `target` that does not hold `from`: the group a move from
// `from` to `target` enters; -1 when it enters none.
int enteredGroup(const FocusCandidate& from, const FocusCandidate& target)
{
    for (auto it = target.groups.rbegin(); it != target.groups.rend(); ++it)
        if (!inGroup(from, *it))
            return *it;
    return -1;
}

} // namespace

int SpatialNavigator::entryIndex(const std::vector<FocusCandidate>& candidates, int layer)
{
    const int marked = topLeft(candidates, layer, [](const FocusCandidate& c) { return c.entry && c.shown; });
    if (marked >= 0)
        return marked;
    const int shown = topLeft(candidates, layer, [](const FocusCandidate& c) { return c.shown; });
    return shown >= 0 ? shown : topLeft(candidates, layer, [](const FocusCandidate&) { return true; });
}

int SpatialNavigator::pick(const std::vector<FocusCandidate>& candidates, const std::optional<FocusCandidate>& from,
                           Direction direction, int activeLayer, const std::vector<FocusGroupRule>& groups)
{
    const int layer = activeLayer;
    if (!from || from->layer != layer)
        return entryIndex(candidates, layer);

    // The innermost group first; -1 stands for the whole layer, searched last.
    std::vector<int> scopes = from->groups;
    scopes.push_back(-1);
    for (std::size_t level = 0; level < scopes.size(); ++level) {
        const int found = nearest(candidates, *from, direction, layer, scopes[level], level > 0);
        if (found < 0)
            continue;
        const int entered = enteredGroup(*from, candidates[found]);
        const bool sideways = direction == Direction::Left || direction == Direction::Right;
        const auto beside = [&](const FocusGroupRule& group) {
            const double middle = from->rect.center().y();
            return middle >= group.rect.top() && middle <= group.rect.bottom();
        };
        if (sideways && entered >= 0 && entered < int(groups.size()) && groups[entered].entersSidewaysAtFirstShown
            && beside(groups[entered])) {
            const int first = topLeft(candidates, layer, [entered](const FocusCandidate& c) {
                return c.shown && inGroup(c, entered);
            });
            if (first >= 0)
                return first;
        }
        return found;
    }
    return -1;
}

} // namespace velmor
