#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include "ui/dpad/gamepad_input.h"

// Without a controller (and here without any display) the gamepad input must start or
// decline quietly and never produce keys.
TEST(GamepadInput, HarmlessWithoutAController)
{
    QQuickWindow window;
    window.show();
    int keys = 0;
    struct Counter : QObject {
        int* keys;
        explicit Counter(int* k) : keys(k) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                ++*keys;
            return false;
        }
    } counter(&keys);
    window.installEventFilter(&counter);
    {
        velmor::GamepadInput input;
        input.start();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(keys, 0);
}
