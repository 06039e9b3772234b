/*
 * Counts down to the next episode on the given clock and accepts it when the time runs out, unless
 * it is dismissed first. start and close each bump a run counter, so ticks scheduled by an earlier
 * run do nothing.
 */
#include "ui/next_episode_offer.h"

#include "ui/road_clock.h"

namespace velmor {

NextEpisodeOffer::NextEpisodeOffer(RoadClock& clock, QObject* parent) : QObject(parent), m_clock(&clock)
{
}

QString NextEpisodeOffer::text() const
{
    return m_open ? QStringLiteral("Следующая серия через %1 с").arg(m_left) : QString();
}

void NextEpisodeOffer::start(const QString& episode)
{
    ++m_run;
    m_open = true;
    m_left = seconds;
    m_deadline = m_clock->now() + std::chrono::seconds(seconds);
    m_episode = episode;
    emit changed();
    scheduleTick(std::chrono::seconds(1));
}

void NextEpisodeOffer::scheduleTick(std::chrono::milliseconds after)
{
    const quint64 run = m_run;
    m_clock->callAfter(after, this, [this, run] {
        if (run != m_run || !m_open)
            return;
        // Counted from the deadline, so a late timer shows the right second.
        const std::chrono::milliseconds remaining = m_deadline - m_clock->now();
        if (remaining.count() <= 0) {
            accept();
            return;
        }
        // Rounds up and aims the next tick at the next whole second: 2300 ms left shows 3 and
        // schedules after 300 ms, when 2000 ms remain.
        m_left = int((remaining.count() + 999) / 1000);
        emit changed();
        scheduleTick(remaining - std::chrono::seconds(m_left - 1));
    });
}

void NextEpisodeOffer::accept()
{
    if (!m_open)
        return;
    // Closes before emitting, so a handler that starts a new offer is not undone by the close.
    close();
    emit accepted();
}

void NextEpisodeOffer::dismiss()
{
    if (m_open)
        close();
}

void NextEpisodeOffer::close()
{
    ++m_run;
    m_open = false;
    m_left = 0;
    emit changed();
}

} // namespace velmor
