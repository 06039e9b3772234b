#pragma once

class QQuickItem;

namespace velmor {

// Scrolls every Flickable (ListView, GridView, ...) around a newly focused element so
// the element is in view, keeping a margin around it.
class ScrollIntoView {
public:
    static constexpr double kMargin = 48;

    // The new scroll position along one axis. `viewPos`/`viewSize` are the visible window
    // in content coordinates, `itemPos`/`itemSize` the element, [minPos, maxPos] the scroll
    // range. An element already fully in view keeps `viewPos`; otherwise it is brought in
    // at the near edge with up to `margin` of space (less when it does not fit).
    static double targetPosition(double viewPos, double viewSize, double itemPos, double itemSize,
                                 double minPos, double maxPos, double margin = kMargin);

    // Scrolls every Flickable ancestor of `item` (animated, ease-out cubic).
    static void reveal(QQuickItem* item);

    // 220 ms by default; 0 moves at once (tests).
    static void setAnimationDuration(int ms);
    static int animationDuration();
};

} // namespace velmor
