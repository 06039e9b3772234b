#include "catalog/tmdb/token_bucket.h"

#include <algorithm>
#include <cmath>

namespace velmor::catalog {

TokenBucket::TokenBucket(double capacity, double perSecond, Clock::time_point now)
    : m_capacity(capacity), m_perSecond(perSecond), m_tokens(capacity), m_filledAt(now)
{
}

void TokenBucket::refill(Clock::time_point now)
{
    // m_filledAt may lie ahead (a pause): no tokens grow before it.
    if (now <= m_filledAt)
        return;
    const double seconds = std::chrono::duration<double>(now - m_filledAt).count();
    m_tokens = std::min(m_capacity, m_tokens + seconds * m_perSecond);
    m_filledAt = now;
}

std::chrono::milliseconds TokenBucket::reserve(Clock::time_point now)
{
    refill(now);
    m_tokens -= 1.0;
    // A token in debt becomes available when the bucket has grown back to zero, counted from
    // m_filledAt (now, or the end of a pause).
    const double owedSeconds = m_tokens < 0 ? -m_tokens / m_perSecond : 0.0;
    const auto ready = m_filledAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(owedSeconds));
    if (ready <= now)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(ready - now);
}

void TokenBucket::pauseUntil(Clock::time_point until)
{
    if (until <= m_filledAt)
        return;
    // One request may go as the pause ends; the rest follow at the refill rate.
    m_tokens = std::min(m_tokens, 1.0);
    m_filledAt = until;
}

} // namespace velmor::catalog
