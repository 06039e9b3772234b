#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "ui/road_clock.h"

namespace velmor::test {

// A road clock that moves only when the test says so; a call comes due when the clock
// passes its time, in the order of those times.
class ManualClock : public RoadClock {
public:
    std::chrono::milliseconds now() const override { return m_now; }

    void callAfter(std::chrono::milliseconds after, QObject* context, std::function<void()> fire) override
    {
        m_pending.push_back({m_now + after, context, std::move(fire)});
    }

    void advance(std::chrono::milliseconds by)
    {
        m_now += by;
        for (;;) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->at <= m_now && (due == m_pending.end() || it->at < due->at))
                    due = it;
            }
            if (due == m_pending.end())
                return;
            const Pending call = std::move(*due);
            m_pending.erase(due);
            if (call.context)
                call.fire();
        }
    }

private:
    struct Pending {
        std::chrono::milliseconds at;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_pending;
};

} // namespace velmor::test
