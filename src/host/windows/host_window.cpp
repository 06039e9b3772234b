#include "host/windows/host_window.h"

#include "host/windows/plugin_registrant.h"

namespace velmor::host {

HostWindow::HostWindow(UiEngine& engine, EngineProject project)
    : Win32Window(engine)
    , m_project(std::move(project))
{
}

bool HostWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    const RECT frame = clientArea();
    m_viewController =
        engine().createViewController(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_viewController || !m_viewController->hasEngine() || !m_viewController->viewWindow())
        return false;

    registerPlugins(*m_viewController);
    setChildContent(static_cast<HWND>(m_viewController->viewWindow()));

    // Shown only once there is something to see, in the normal state whatever the program
    // was started with.
    m_viewController->setNextFrameCallback([this] { show(); });
    // The first frame may already be drawn; a pending one makes sure the callback comes.
    m_viewController->forceRedraw();
    return true;
}

void HostWindow::onDestroy()
{
    // Stops the engine.
    m_viewController.reset();
    Win32Window::onDestroy();
}

LRESULT HostWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (m_viewController) {
        const NativeMessage offered{window, message, static_cast<std::uintptr_t>(wparam),
                                    static_cast<std::intptr_t>(lparam)};
        if (const auto result = m_viewController->handleTopLevelMessage(offered))
            return static_cast<LRESULT>(*result);
    }

    if (message == WM_FONTCHANGE && m_viewController)
        m_viewController->reloadSystemFonts();

    return Win32Window::messageHandler(window, message, wparam, lparam);
}

} // namespace velmor::host
