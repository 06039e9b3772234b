#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

#include "ui/dpad/gamepad_input.h"

namespace {

struct KeySeen {
    bool press;
    int key;
    bool autoRepeat;
    bool operator==(const KeySeen&) const = default;
};

// Records the key events that reach a window.
class KeyRecorder : public QObject {
public:
    std::vector<KeySeen> seen;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(e);
            seen.push_back({e->type() == QEvent::KeyPress, key->key(), key->isAutoRepeat()});
        }
        return false;
    }
};

class GamepadKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.show();
        m_window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_window.installEventFilter(&m_keys);
    }

    QQuickWindow m_window;
    KeyRecorder m_keys;
    velmor::GamepadInput m_input;
};

} // namespace

// Without a controller (and here without any display) the gamepad input must start or
// decline quietly and never produce keys.
TEST(GamepadInput, HarmlessWithoutAController)
{
    QQuickWindow window;
    window.show();
    KeyRecorder keys;
    window.installEventFilter(&keys);
    {
        velmor::GamepadInput input;
        input.start();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(keys.seen.empty());
}

// The remote's keys from a controller: D-pad → arrows, A → Select, B → Back; every other
// button does nothing.
TEST_F(GamepadKeys, EachButtonPressesAndReleasesItsKey)
{
    const struct {
        int button;
        int key;   // 0: no key at all
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Qt::Key_Up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Qt::Key_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Qt::Key_Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Qt::Key_Right},
        {SDL_CONTROLLER_BUTTON_A, Qt::Key_Select},
        {SDL_CONTROLLER_BUTTON_B, Qt::Key_Back},
        {SDL_CONTROLLER_BUTTON_X, 0},
        {SDL_CONTROLLER_BUTTON_Y, 0},
        {SDL_CONTROLLER_BUTTON_BACK, 0},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
        {SDL_CONTROLLER_BUTTON_START, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},
        {SDL_CONTROLLER_BUTTON_INVALID, 0},
    };
    for (const auto& c : cases) {
        m_keys.seen.clear();
        m_input.buttonChanged(c.button, true);
        m_input.buttonChanged(c.button, false);
        const std::vector<KeySeen> expected = c.key == 0
            ? std::vector<KeySeen>{}
            : std::vector<KeySeen>{{true, c.key, false}, {false, c.key, false}};
        EXPECT_EQ(m_keys.seen, expected) << "button " << c.button;
    }
}

// A held direction repeats like a keyboard's arrow and stops on release; A and B never
// repeat (one press is one Select or one Back).
TEST_F(GamepadKeys, AHeldDirectionRepeatsAndSelectAndBackDoNot)
{
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_A, true);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_B, true);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    const auto repeats = [&] {
        int count = 0;
        for (const KeySeen& key : m_keys.seen)
            count += key.autoRepeat ? 1 : 0;
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(repeats() >= 2, 5000);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_A, false);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_B, false);

    // A and B were held all along, longer than the repeat delay: only Down repeated.
    for (const KeySeen& key : m_keys.seen) {
        if (key.autoRepeat) {
            EXPECT_EQ(key, (KeySeen{true, Qt::Key_Down, true}));
        }
    }
    const std::vector<KeySeen> ends(m_keys.seen.end() - 3, m_keys.seen.end());
    EXPECT_EQ(ends, (std::vector<KeySeen>{{false, Qt::Key_Down, false},
                                          {false, Qt::Key_Select, false},
                                          {false, Qt::Key_Back, false}}));

    // Released: the next key to arrive is the next button's, no late repeat of Down.
    m_keys.seen.clear();
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    QTRY_VERIFY_WITH_TIMEOUT(repeats() >= 1, 5000);
    m_input.buttonChanged(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    for (const KeySeen& key : m_keys.seen)
        EXPECT_EQ(key.key, Qt::Key_Up);
}
