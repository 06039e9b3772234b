// X11's unmarked repeats of a held key: a release and a press of the same key with the same
// timestamp become one auto-repeated press; real presses stay presses.
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "ui/dpad/key_repeat_marker.h"

namespace velmor {
namespace {

// Records only the isAutoRepeat flag of each press it receives. Releases are not overridden, so
// they leave no record.
class RecordingWindow : public QWindow {
public:
    std::vector<bool> pressRepeats; // isAutoRepeat of each press the window got

protected:
    void keyPressEvent(QKeyEvent* event) override { pressRepeats.push_back(event->isAutoRepeat()); }
};

struct KeyStep {
    QEvent::Type type;
    int key;
    quint64 timestamp;
};

struct Case {
    const char* name;
    std::vector<KeyStep> steps;
    std::vector<bool> pressRepeats;
};

constexpr auto press = QEvent::KeyPress;
constexpr auto release = QEvent::KeyRelease;

TEST(KeyRepeatMarker, PairsThatShareATimestampAreRepeats)
{
    // In the first case, the pairs at 760 and 800 each turn into one repeated press. A different
    // key at the release's time stays a real press. Timestamp 0 never pairs. A release can pair
    // with one press only, so the second press at 300 is a real one.
    const Case cases[] = {
        {"escape held: X11 pairs after the first press",
         {{press, Qt::Key_Escape, 100}, {release, Qt::Key_Escape, 760}, {press, Qt::Key_Escape, 760},
          {release, Qt::Key_Escape, 800}, {press, Qt::Key_Escape, 800}, {release, Qt::Key_Escape, 1700}},
         {false, true, true}},
        {"two real presses",
         {{press, Qt::Key_Escape, 100}, {release, Qt::Key_Escape, 180}, {press, Qt::Key_Escape, 400},
          {release, Qt::Key_Escape, 470}},
         {false, false}},
        {"another key pressed at the release's time",
         {{press, Qt::Key_Escape, 100}, {release, Qt::Key_Escape, 200}, {press, Qt::Key_Down, 200}},
         {false, false}},
        {"events without a timestamp (the gamepad's)",
         {{press, Qt::Key_Escape, 0}, {release, Qt::Key_Escape, 0}, {press, Qt::Key_Escape, 0}},
         {false, false}},
        {"a pair is matched once only",
         {{release, Qt::Key_Escape, 300}, {press, Qt::Key_Escape, 300}, {press, Qt::Key_Escape, 300}},
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        KeyRepeatMarker marker;
        // The filter is installed on the application so it sees events sent to the window. It is
        // removed before the marker goes out of scope.
        qApp->installEventFilter(&marker);
        for (const KeyStep& step : c.steps) {
            QKeyEvent event(step.type, step.key, Qt::NoModifier);
            event.setTimestamp(step.timestamp);
            // sendEvent delivers each event right away, so the filter sees the steps in their
            // listed order.
            QCoreApplication::sendEvent(&window, &event);
        }
        qApp->removeEventFilter(&marker);
        EXPECT_EQ(window.pressRepeats, c.pressRepeats);
    }
}

} // namespace
} // namespace velmor
