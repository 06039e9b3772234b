#pragma once

#include <chrono>
#include <functional>

#include <QElapsedTimer>

class QObject;

namespace velmor {

// Time as a watch road reads it: now, for its deadlines and the ready rule, and one-shot
// calls, for its limits. The app uses the steady clock and the event loop's timers; tests
// use a clock they move by hand, so no test waits out a road's real seconds.
class RoadClock {
public:
    virtual ~RoadClock() = default;
    // Any steady count of milliseconds.
    virtual std::chrono::milliseconds now() const = 0;
    // Calls `fire` once, `after` from now, unless `context` is gone by then.
    virtual void callAfter(std::chrono::milliseconds after, QObject* context, std::function<void()> fire) = 0;
};

// The machine's steady clock and single-shot timers of the event loop.
class SteadyRoadClock : public RoadClock {
public:
    SteadyRoadClock() { m_started.start(); }
    std::chrono::milliseconds now() const override;
    void callAfter(std::chrono::milliseconds after, QObject* context, std::function<void()> fire) override;

private:
    QElapsedTimer m_started;
};

} // namespace velmor
