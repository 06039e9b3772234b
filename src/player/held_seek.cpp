/*
 * Keeps the target of a held seek: press sets it from a start point plus a first step, hold adds a
 * step at most once per interval, and release ends the hold and returns the target.
 */
#include "player/held_seek.h"

#include <algorithm>

namespace velmor {

double HeldSeek::stepAfter(int64_t heldMs)
{
    if (heldMs < 2000)
        return 10;
    if (heldMs < 5000)
        return 30;
    return 60;
}

void HeldSeek::press(double from, int direction, double duration, int64_t nowMs)
{
    m_active = true;
    m_direction = direction < 0 ? -1 : 1;
    m_duration = duration;
    m_target = from;
    m_pressedAt = nowMs;
    m_lastStepAt = nowMs;
    moveBy(firstStep);
}

void HeldSeek::hold(int64_t nowMs)
{
    if (!m_active || nowMs - m_lastStepAt < stepIntervalMs)
        return;
    m_lastStepAt = nowMs;
    // For example, a Right key held for 2.4 s gets a step of 30 from stepAfter, so the target
    // moves 30 s on.
    moveBy(stepAfter(nowMs - m_pressedAt));
}

double HeldSeek::release()
{
    m_active = false;
    return m_target;
}

void HeldSeek::moveBy(double seconds)
{
    m_target += m_direction * seconds;
    // A duration of 0 means not known yet: only the start bounds the target.
    const double end = m_duration > 0 ? m_duration : m_target;
    m_target = std::clamp(m_target, 0.0, std::max(0.0, end));
}

} // namespace velmor
