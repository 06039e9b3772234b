#pragma once

#include <memory>

#include "host/windows/ui_engine.h"
#include "host/windows/win32_window.h"

namespace velmor::host {

// The program's window: hosts the UI engine's view as its only child and shows itself once
// the engine has drawn its first frame.
class HostWindow : public Win32Window {
public:
    HostWindow(UiEngine& engine, EngineProject project);

protected:
    bool onCreate() override;
    void onDestroy() override;
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_viewController;
};

} // namespace velmor::host
