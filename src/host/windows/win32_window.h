#pragma once

#include <windows.h>

#include <string>

#include "host/windows/title_bar_theme.h"
#include "host/windows/ui_engine.h"

namespace velmor::host {

// A top-level window whose client area one child content window fills. The window class is
// registered on the first creation and removed once no window object is left alive.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    static constexpr const wchar_t* windowClassName = L"VELMOR_HOST_WINDOW";

    explicit Win32Window(UiEngine& engine);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, not yet visible, with origin and outer size in logical pixels
    // scaled by the DPI of the monitor nearest to the origin. False when no window was
    // created or the creation hook failed.
    bool create(const std::wstring& title, Point origin, Size size);

    // Shows the window in its normal state.
    void show();
    // Destroys the window (see teardown in the .cpp).
    void destroy();

    HWND handle() const { return m_window; }
    HWND childContent() const { return m_child; }
    // Closing the window then ends the message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // Where the title-bar theme goes; DWM unless a test observes it.
    void setWindowAttributeSetter(SetWindowAttribute setter) { m_setWindowAttribute = std::move(setter); }

    // Live window objects, on which the class registration depends.
    static int liveWindowCount();

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Runs after the window exists; false fails the creation. The base has nothing to do.
    virtual bool onCreate();
    // Runs when the window goes away; the base has nothing to do.
    virtual void onDestroy();

    // Parents the content to this window, fills the client area with it and focuses it.
    void setChildContent(HWND content);
    RECT clientArea() const;
    UiEngine& engine() const { return m_engine; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window* fromHandle(HWND window) noexcept;
    void fillClientAreaWithChild();

    UiEngine& m_engine;
    SetWindowAttribute m_setWindowAttribute = dwmSetWindowAttribute();
    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};

} // namespace velmor::host
