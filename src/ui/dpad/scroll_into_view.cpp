#include "ui/dpad/scroll_into_view.h"

#include <algorithm>

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickItem>

namespace velmor {

namespace {

int s_durationMs = 220;

struct Axis {
    const char* pos;        // contentX / contentY
    const char* origin;     // originX / originY
    const char* content;    // contentWidth / contentHeight
    const char* marginLow;  // leftMargin / topMargin
    const char* marginHigh; // rightMargin / bottomMargin
    const char* animationName;
};

constexpr Axis kAxisX{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin", "velmorRevealX"};
constexpr Axis kAxisY{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin", "velmorRevealY"};

double real(QObject* o, const char* name) { return o->property(name).toDouble(); }

QPropertyAnimation* runningAnimation(QQuickItem* flickable, const Axis& axis)
{
    auto* a = flickable->findChild<QPropertyAnimation*>(QLatin1String(axis.animationName),
                                                        Qt::FindDirectChildrenOnly);
    return a && a->state() == QAbstractAnimation::Running ? a : nullptr;
}

// Scrolls one axis; returns how far the content will move (target - current).
double scrollAxis(QQuickItem* flickable, const Axis& axis, double itemPos, double itemSize, double viewSize)
{
    const double current = real(flickable, axis.pos);
    auto* running = runningAnimation(flickable, axis);
    // During an earlier reveal the view is heading for the animation's end; decide from there.
    const double settled = running ? running->endValue().toDouble() : current;
    const double minPos = real(flickable, axis.origin) - real(flickable, axis.marginLow);
    const double maxPos = real(flickable, axis.origin) + real(flickable, axis.content)
        + real(flickable, axis.marginHigh) - viewSize;
    const double target = ScrollIntoView::targetPosition(settled, viewSize, itemPos, itemSize,
                                                         minPos, maxPos);
    if (target == settled)
        return settled - current;
    if (running)
        running->stop();
    if (s_durationMs <= 0) {
        flickable->setProperty(axis.pos, target);
        return target - current;
    }
    auto* animation = flickable->findChild<QPropertyAnimation*>(QLatin1String(axis.animationName),
                                                                Qt::FindDirectChildrenOnly);
    if (!animation) {
        animation = new QPropertyAnimation(flickable, axis.pos, flickable);
        animation->setObjectName(QLatin1String(axis.animationName));
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    animation->setDuration(s_durationMs);
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
    return target - current;
}

} // namespace

double ScrollIntoView::targetPosition(double viewPos, double viewSize, double itemPos, double itemSize,
                                      double minPos, double maxPos, double margin)
{
    const double itemEnd = itemPos + itemSize;
    if (itemPos >= viewPos && itemEnd <= viewPos + viewSize)
        return viewPos;
    // The margin shrinks so that the element itself stays fully visible.
    const double m = std::clamp((viewSize - itemSize) / 2, 0.0, margin);
    double target = 0;
    if (itemSize + 2 * m >= viewSize || itemPos < viewPos)
        target = itemPos - m;           // too large, or above/left: align its start
    else
        target = itemEnd + m - viewSize; // below/right: align its end
    return std::clamp(target, minPos, std::max(minPos, maxPos));
}

void ScrollIntoView::reveal(QQuickItem* item)
{
    if (!item || !item->parentItem())
        return;
    // The element's own transform (a focus scale) is not part of its place in the layout.
    QRectF rect(item->x(), item->y(), item->width(), item->height());
    QQuickItem* from = item->parentItem();
    double shiftX = 0;
    double shiftY = 0;
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        QRectF r = content->mapRectFromItem(from, rect);
        // Inner flickables already decided to move; place the element where it will be.
        r.translate(-shiftX, -shiftY);
        if (real(p, "contentWidth") > p->width())
            shiftX += scrollAxis(p, kAxisX, r.x(), r.width(), p->width());
        if (real(p, "contentHeight") > p->height())
            shiftY += scrollAxis(p, kAxisY, r.y(), r.height(), p->height());
    }
}

void ScrollIntoView::setAnimationDuration(int ms) { s_durationMs = ms; }
int ScrollIntoView::animationDuration() { return s_durationMs; }

} // namespace velmor
