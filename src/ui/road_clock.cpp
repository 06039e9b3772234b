/*
 * Backs SteadyRoadClock: now() counts milliseconds since construction, and callAfter() hands fire
 * to a Qt single-shot timer tied to context.
 */
#include "ui/road_clock.h"

#include <QTimer>

namespace velmor {

std::chrono::milliseconds SteadyRoadClock::now() const
{
    return std::chrono::milliseconds(m_started.elapsed());
}

void SteadyRoadClock::callAfter(std::chrono::milliseconds after, QObject* context, std::function<void()> fire)
{
    QTimer::singleShot(after, context, std::move(fire));
}

} // namespace velmor
