#pragma once

#include <QObject>
#include <QTimer>

namespace velmor {

// The one place where gamepads enter the app: SDL2 game-controller buttons become key
// events for the focused window (D-pad → arrows, A → Select, B → Back), so QML only
// ever sees keys. SDL is opened at start(); without it the input stays idle, and without a
// controller it looks once a second.
class GamepadInput : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 16;
    // With no controller attached only a plug-in is awaited: a TV box idles on the home
    // screen for hours, and polling at frame rate for nothing keeps a core awake.
    static constexpr int kIdlePollMs = 1000;
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatMs = 120;

    explicit GamepadInput(QObject* parent = nullptr);
    ~GamepadInput() override;

    // Initialises SDL's game-controller part and starts polling; false (and one debug
    // line) when SDL cannot start.
    bool start();
    bool running() const { return m_running; }

    // The Qt key for an SDL_GameControllerButton, 0 for buttons the app does not use.
    static int keyForButton(int sdlButton);
    // A button of a controller went down or up: its key is pressed or released in the
    // focused window, and a held D-pad direction repeats like a keyboard's arrow.
    void buttonChanged(int sdlButton, bool pressed);

private:
    void poll();
    void sendKey(int key, bool press, bool autoRepeat);
    void repeat();

    QTimer m_pollTimer;
    QTimer m_repeatTimer;
    int m_repeatKey = 0; // the held D-pad direction, repeated like a keyboard key
    bool m_running = false;
};

} // namespace velmor
