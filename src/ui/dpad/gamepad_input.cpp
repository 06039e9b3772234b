/*
 * Turns SDL2 game-controller button events into Qt key events sent to the focused window. start
 * loads SDL at runtime, initialises its game-controller subsystem and polls once; a timer then
 * keeps polling, at kPollMs while a joystick is present and kIdlePollMs otherwise. Buttons map to
 * keys through keyForButton, and a held D-pad direction is repeated by a single-shot timer, first
 * after kRepeatDelayMs and then every kRepeatMs, with the auto-repeat flag set.
 */
#include "ui/dpad/gamepad_input.h"

#include <type_traits>

#include <SDL.h>

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QWindow>

namespace velmor {

namespace {

// SDL is opened when the gamepad starts rather than linked: it brings some thirty libraries
// (sound, Wayland, X) that every start of the app would load and relocate before its
// first frame, for a device few users attach.
struct Sdl {
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_PollEvent) pollEvent = nullptr;
    decltype(&SDL_GameControllerOpen) gameControllerOpen = nullptr;
    decltype(&SDL_NumJoysticks) numJoysticks = nullptr;
    bool loaded = false;
};

// The SDL library, opened once and kept; `loaded` is false when it is not installed.
const Sdl& sdl()
{
    // Built on the first call only; a failed load leaves every pointer null with loaded false, and
    // later calls reuse that result without retrying.
    static const Sdl api = [] {
        Sdl functions;
#ifdef Q_OS_WIN
        QLibrary library(QStringLiteral("SDL2"));
#else
        // The second argument is the major version, so the loader looks for the file carrying that
        // version suffix.
        QLibrary library(QStringLiteral("SDL2-2.0"), 0);
#endif
        if (!library.load())
            return functions;
        const auto resolve = [&library](auto& function, const char* name) {
            // Casts the untyped resolved address to the pointer type of the member passed in, so
            // one lambda serves every signature.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // The chain stops at the first missing symbol; loaded is true only when all seven
        // resolved.
        functions.loaded = resolve(functions.setHint, "SDL_SetHint")
            && resolve(functions.initSubSystem, "SDL_InitSubSystem")
            && resolve(functions.quitSubSystem, "SDL_QuitSubSystem")
            && resolve(functions.getError, "SDL_GetError")
            && resolve(functions.pollEvent, "SDL_PollEvent")
            && resolve(functions.gameControllerOpen, "SDL_GameControllerOpen")
            && resolve(functions.numJoysticks, "SDL_NumJoysticks");
        return functions;
    }();
    return api;
}

} // namespace

GamepadInput::GamepadInput(QObject* parent) : QObject(parent)
{
    m_pollTimer.setInterval(kIdlePollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &GamepadInput::poll);
    m_repeatTimer.setSingleShot(true);
    connect(&m_repeatTimer, &QTimer::timeout, this, &GamepadInput::repeat);
}

GamepadInput::~GamepadInput()
{
    // Balances the initSubSystem of a successful start; a failed start leaves m_running false, so
    // nothing is quit.
    if (m_running)
        sdl().quitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadInput::start()
{
    // A second start does nothing and reports success.
    if (m_running)
        return true;
    const Sdl& api = sdl();
    if (!api.loaded) {
        qDebug().noquote() << "[gamepad] disabled: SDL2 is not installed";
        return false;
    }
    // Qt owns the signals and the windows; SDL only reads controllers, also unfocused.
    api.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api.setHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL returns 0 on success.
    if (api.initSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qDebug().noquote() << "[gamepad] disabled:" << api.getError();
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
    const Sdl& api = sdl();
    SDL_Event event;
    // Drains every queued event on each tick, so several presses between ticks are all delivered
    // in order.
    while (api.pollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Opened controllers are closed by SDL_QuitSubSystem.
            api.gameControllerOpen(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            buttonChanged(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
        }
    }
    // Re-evaluated each poll: a controller plugged in while idle is seen within up to 1000 ms, and
    // polling then runs every 16 ms until numJoysticks drops back to 0.
    m_pollTimer.setInterval(api.numJoysticks() > 0 ? kPollMs : kIdlePollMs);
}

void GamepadInput::buttonChanged(int sdlButton, bool pressed)
{
    const int key = keyForButton(sdlButton);
    if (key == 0)
        return;
    sendKey(key, pressed, false);
    // Only the four D-pad keys repeat; Select and Back never do.
    const bool arrow = key != Qt::Key_Select && key != Qt::Key_Back;
    // A new direction replaces the held one: pressing Left while Up is held makes Left the repeat
    // key, and releasing Up afterwards does not stop it because Up is no longer m_repeatKey.
    if (arrow && pressed) {
        m_repeatKey = key;
        m_repeatTimer.start(kRepeatDelayMs);
    } else if (key == m_repeatKey) {
        m_repeatKey = 0;
        m_repeatTimer.stop();
    }
}

void GamepadInput::repeat()
{
    if (m_repeatKey == 0)
        return;
    sendKey(m_repeatKey, true, true);
    // After the first repeat at 400 ms, each further one follows 120 ms later for as long as
    // m_repeatKey stays set.
    m_repeatTimer.start(kRepeatMs);
}

void GamepadInput::sendKey(int key, bool press, bool autoRepeat)
{
    // With no focused window the key is dropped, though a running repeat still reschedules itself.
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        return;
    // A constructed event carries a zero timestamp, which KeyRepeatMarker lets pass unchanged.
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(),
                    autoRepeat);
    // Delivered synchronously, so the window has handled the key before buttonChanged decides on
    // repeating.
    QCoreApplication::sendEvent(window, &event);
}

} // namespace velmor
