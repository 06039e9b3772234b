#include "ui/dpad/gamepad_input.h"

#include <SDL.h>

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace velmor {

GamepadInput::GamepadInput(QObject* parent) : QObject(parent)
{
    m_pollTimer.setInterval(kIdlePollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &GamepadInput::poll);
    m_repeatTimer.setSingleShot(true);
    connect(&m_repeatTimer, &QTimer::timeout, this, &GamepadInput::repeat);
}

GamepadInput::~GamepadInput()
{
    if (m_running)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadInput::start()
{
    if (m_running)
        return true;
    // Qt owns the signals and the windows; SDL only reads controllers, also unfocused.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qDebug().noquote() << "[gamepad] disabled:" << SDL_GetError();
        return false;
    }
    m_running = true;
    poll();   // controllers already attached are reported at once
    m_pollTimer.start();
    return true;
}

int GamepadInput::keyForButton(int sdlButton)
{
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Qt::Key_Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Qt::Key_Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Qt::Key_Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Qt::Key_Right;
    case SDL_CONTROLLER_BUTTON_A: return Qt::Key_Select;
    case SDL_CONTROLLER_BUTTON_B: return Qt::Key_Back;
    default: return 0;
    }
}

void GamepadInput::poll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Opened controllers are closed by SDL_QuitSubSystem.
            SDL_GameControllerOpen(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int key = keyForButton(event.cbutton.button);
            if (key == 0)
                break;
            const bool press = event.type == SDL_CONTROLLERBUTTONDOWN;
            sendKey(key, press, false);
            const bool arrow = key != Qt::Key_Select && key != Qt::Key_Back;
            if (arrow && press) {
                m_repeatKey = key;
                m_repeatTimer.start(kRepeatDelayMs);
            } else if (key == m_repeatKey) {
                m_repeatKey = 0;
                m_repeatTimer.stop();
            }
            break;
        }
        default:
            break;
        }
    }
    m_pollTimer.setInterval(SDL_NumJoysticks() > 0 ? kPollMs : kIdlePollMs);
}

void GamepadInput::repeat()
{
    if (m_repeatKey == 0)
        return;
    sendKey(m_repeatKey, true, true);
    m_repeatTimer.start(kRepeatMs);
}

void GamepadInput::sendKey(int key, bool press, bool autoRepeat)
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(),
                    autoRepeat);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace velmor
