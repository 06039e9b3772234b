#pragma once

#include <cstdint>

namespace velmor {

// The target of a seek made with Left/Right, growing while the key is held: 10 s at the
// press, then one step per interval of holding, 10 s each for the first 2 s, 30 s each
// until 5 s, 1 min each after that. Steps follow held time, not the key repeat rate, so
// every remote moves alike. Times are milliseconds of any steady clock.
class HeldSeek {
public:
    static constexpr double firstStep = 10;
    static constexpr int64_t stepIntervalMs = 300;

    // A press: `direction` +1 (Right) or -1 (Left); the target is `from` ± 10 s.
    void press(double from, int direction, double duration, int64_t nowMs);
    // A repeat of the held key: one more step when an interval has passed since the last.
    void hold(int64_t nowMs);
    // The key is up: the seek to make, held no more.
    double release();

    bool active() const { return m_active; }
    int direction() const { return m_direction; }
    double target() const { return m_target; }
    // The step that a repeat after `heldMs` of holding adds.
    static double stepAfter(int64_t heldMs);

private:
    void moveBy(double seconds);

    bool m_active = false;
    int m_direction = 0;
    double m_duration = 0;
    double m_target = 0;
    int64_t m_pressedAt = 0;
    int64_t m_lastStepAt = 0;
};

} // namespace velmor
