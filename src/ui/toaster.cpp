/*
 * One single-shot timer serves two phases: a toast stays for displayMs, then a gap of gapMs passes
 * before the next is dequeued; the timeout handler tells them apart by m_showing.
 */
#include "ui/toaster.h"

namespace velmor {

Toaster::Toaster(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_showing)
            close();
        else
            showNext();
    });
}

void Toaster::setDisplayMs(int ms)
{
    if (ms == m_displayMs)
        return;
    m_displayMs = ms;
    emit timingChanged();
}

void Toaster::setGapMs(int ms)
{
    if (ms == m_gapMs)
        return;
    m_gapMs = ms;
    emit timingChanged();
}

void Toaster::show(const QString& text)
{
    m_queue.enqueue(text);
    emit pendingChanged();
    // During the gap a new text only queues and the gap's end shows it. Example: A and B asked at
    // once give A for 4000 ms, a 250 ms gap, then B.
    if (!m_showing && !m_closing)
        showNext();
}

void Toaster::showNext()
{
    m_closing = false;
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.dequeue();
    m_showing = true;
    emit pendingChanged();
    emit currentChanged();
    m_timer.start(m_displayMs);
}

void Toaster::close()
{
    m_showing = false;
    m_closing = true;
    m_current.clear();
    emit currentChanged();
    m_timer.start(m_gapMs);
}

} // namespace velmor
