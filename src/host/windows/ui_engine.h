#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::host {

// What the host hands to the UI engine when it is created. Paths are relative: the engine
// resolves them against the folder that holds the executable.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::string entryPoint;                      // empty: the app's default entry routine
    std::vector<std::string> entryPointArguments; // UTF-8, program name excluded
};

// Native handles as the engine sees them; on Windows an HWND and an HMONITOR.
using NativeWindow = void*;
using NativeMonitor = void*;

// A top-level window message offered to the view controller.
struct NativeMessage {
    NativeWindow window = nullptr;
    unsigned message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// Handed to a native plug-in's registration function; what it offers belongs to the engine.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual std::string_view name() const = 0;
};

// The engine's view controller: owns the engine from its creation on and runs the app.
// Destroying it stops the engine.
class ViewController {
public:
    virtual ~ViewController() = default;

    virtual bool hasEngine() const = 0;
    // The view's native window, to embed as the top-level window's child; null without a view.
    virtual NativeWindow viewWindow() const = 0;
    // Whether the controller handled the message, and then its result.
    virtual std::optional<std::intptr_t> handleTopLevelMessage(const NativeMessage& message) = 0;
    // Called once, on the main thread, after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // Makes a frame pending, so the next-frame callback fires even after an earlier frame.
    virtual void forceRedraw() = 0;
    virtual void reloadSystemFonts() = 0;
    // The registrar for the plug-in of that name; null when the engine offers none.
    virtual PluginRegistrar* pluginRegistrar(std::string_view pluginName) = 0;
};

// The engine library as the host reaches it.
class UiEngine {
public:
    virtual ~UiEngine() = default;

    // A controller for a view of that size in physical pixels that runs the project;
    // null when the engine or its view cannot be created.
    virtual std::unique_ptr<ViewController> createViewController(int width, int height,
                                                                 const EngineProject& project) = 0;
    // The monitor's DPI (96 = 100 %).
    virtual unsigned monitorDpi(NativeMonitor monitor) = 0;
    // After the host opened a console: the engine's own output goes there from now on.
    virtual void resyncOutputStreams() = 0;
};

// The engine the executable links; each implementation defines it.
std::unique_ptr<UiEngine> createUiEngine();

} // namespace velmor::host
