/*
 * Wraps one top-level Win32 window around a single child content window. create scales the
 * requested rectangle by the engine's DPI for the nearest monitor and passes this object as the
 * creation parameter. windowProc stores that pointer at WM_NCCREATE, so later messages reach the
 * virtual messageHandler. A file-wide count of live objects decides when destroy unregisters the
 * shared window class.
 */
#include "host/windows/win32_window.h"

#include "host/window_size.h"

namespace velmor::host {
namespace {

// Counts Win32Window objects from construction to destruction, not open windows.
int g_liveWindowCount = 0;

// Knows whether the window class is registered; made on first use.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    // Registers at most once per registration; a windowProc passed on later calls is ignored.
    const wchar_t* windowClass(WNDPROC windowProc)
    {
        if (!m_registered) {
            WNDCLASSW windowClass{};
            windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            windowClass.lpszClassName = Win32Window::windowClassName;
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(101));
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpfnWndProc = windowProc;
            RegisterClassW(&windowClass);
            m_registered = true;
        }
        return Win32Window::windowClassName;
    }

    // Clearing the flag makes the next create register the class again.
    void unregisterWindowClass()
    {
        UnregisterClassW(Win32Window::windowClassName, GetModuleHandleW(nullptr));
        m_registered = false;
    }

private:
    bool m_registered = false;
};

// Scales the non-client area (title bar, borders) with the monitor's DPI. Looked up at run
// time: systems before Windows 10 1607 do not have it, and there the call is skipped.
void enableNonClientDpiScaling(HWND window)
{
    // Only looks up an already loaded user32; if no module handle is found, nothing is done.
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
}

} // namespace

Win32Window::Win32Window(UiEngine& engine)
    : m_engine(engine)
{
    ++g_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Decremented before destroy, so the destruction of the last object sees zero and unregisters
    // the class.
    --g_liveWindowCount;
    destroy();
}

int Win32Window::liveWindowCount()
{
    return g_liveWindowCount;
}

bool Win32Window::create(const std::wstring& title, Point origin, Size size)
{
    // A second create first tears down the previous window and runs the onDestroy hook.
    destroy();

    const wchar_t* windowClass = WindowClassRegistrar::instance().windowClass(windowProc);

    const POINT target{origin.x, origin.y};
    // The monitor is chosen from the logical origin before any scaling.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const WindowRect physical =
        scaleForDpi({origin.x, origin.y, size.width, size.height}, m_engine.monitorDpi(monitor));

    // Passing this as the creation parameter lets windowProc set m_window before CreateWindowW
    // returns, so onCreate can use it.
    HWND window = CreateWindowW(windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, physical.x,
                                physical.y, physical.width, physical.height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    // The theme is applied while the window is still hidden, before the creation hook.
    applyTitleBarTheme(window, m_setWindowAttribute);
    return onCreate();
}

void Win32Window::show()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
}

// Teardown: the hook first, then the window, then the class once no window object is left.
void Win32Window::destroy()
{
    // The hook runs while the window still exists, so derived content can be released first.
    onDestroy();
    if (m_window) {
        HWND window = m_window;
        // Cleared before DestroyWindow: the WM_DESTROY handler calls destroy again, and this
        // second call must find no window to destroy.
        m_window = nullptr;
        DestroyWindow(window);
    }
    // While any window object remains, the class stays registered.
    if (g_liveWindowCount == 0)
        WindowClassRegistrar::instance().unregisterWindowClass();
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages that arrive before WM_NCCREATE find no stored pointer and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* that = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        enableNonClientDpiScaling(window);
        that->m_window = window;
    } else if (Win32Window* that = fromHandle(window)) {
        return that->messageHandler(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Window* Win32Window::fromHandle(HWND window) noexcept
{
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // The window is already going: teardown must not destroy it a second time.
        m_window = nullptr;
        destroy();
        // Only a window marked with setQuitOnClose ends the message loop.
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // WM_DPICHANGED carries a suggested rectangle for the new DPI; applying it keeps the
        // window's size matched to the monitor.
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        // The child is resized to cover the new client area.
        if (m_child)
            fillClientAreaWithChild();
        return 0;

    case WM_ACTIVATE:
        // Activation hands focus back to the child content.
        if (m_child)
            SetFocus(m_child);
        return 0;

    // The theme is read again when the colorization changes.
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window, m_setWindowAttribute);
        return 0;
    }
    // After WM_DESTROY the stored handle is gone; the window's last messages still need the
    // default handling, so they go there under their own handle.
    return DefWindowProcW(m_window ? m_window : window, message, wparam, lparam);
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy()
{
}

void Win32Window::setChildContent(HWND content)
{
    m_child = content;
    // The content is moved under this window; fillClientAreaWithChild then sizes it and SetFocus
    // gives it the keyboard.
    SetParent(content, m_window);
    fillClientAreaWithChild();
    SetFocus(content);
}

void Win32Window::fillClientAreaWithChild()
{
    const RECT frame = clientArea();
    MoveWindow(m_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
}

RECT Win32Window::clientArea() const
{
    RECT frame{};
    // A client rectangle always starts at (0,0), so its right and bottom are the width and height.
    GetClientRect(m_window, &frame);
    return frame;
}

} // namespace velmor::host
