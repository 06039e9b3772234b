/*
 * Checks ScrollIntoView::targetPosition, which takes the view's position and size, the item's
 * position and size and the scroll range, and gives the position that brings the item into view
 * with a margin.
 */
#include <gtest/gtest.h>

#include "ui/dpad/scroll_into_view.h"

using velmor::ScrollIntoView;

TEST(ScrollIntoView, TargetPosition)
{
    // A 600 px view over 3000 px of content (scroll range 0..2400), element 200 px high.
    struct Case {
        const char* name;
        double view, item, itemSize, expected;
    } cases[] = {
        {"fully in view: stays", 100, 300, 200, 100},
        {"touching the bottom edge: in view, stays", 0, 400, 200, 0},
        {"below: end aligned with 48 of margin", 0, 700, 200, 700 + 200 + 48 - 600},
        {"partly below: same", 0, 500, 200, 500 + 200 + 48 - 600},
        {"above: start aligned with 48 of margin", 1000, 800, 200, 800 - 48},
        {"near the start: clamped to 0", 500, 20, 200, 0},
        {"near the end: clamped to the range end", 0, 2790, 200, 2400},
        {"almost as tall as the view: margin shrinks to what fits", 0, 1000, 560, 1000 - 20},
        {"taller than the view: its start is shown", 0, 1000, 900, 1000},
    };
    // Example: a 560 px item in a 600 px view leaves 40 px, so 20 px of margin on each side;
    // aligning its end from below gives 1000 + 560 + 20 − 600 = 980.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ScrollIntoView::targetPosition(c.view, 600, c.item, c.itemSize, 0, 2400), c.expected)
            << c.name;
}

TEST(ScrollIntoView, ContentShorterThanTheViewNeverScrolls)
{
    // Range collapses to its start (maxPos < minPos).
    EXPECT_DOUBLE_EQ(ScrollIntoView::targetPosition(0, 600, 650, 100, 0, -200), 0);
}
