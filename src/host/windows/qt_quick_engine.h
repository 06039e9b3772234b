#pragma once

#include "host/windows/ui_engine.h"

namespace velmor::host {

// The UI engine on Qt Quick: the view is a QQuickView whose native window the host embeds;
// it loads the app's QML (the project's entry point, or the app's Main.qml) and counts a
// frame as drawn when the scene graph has swapped it. The Windows build with Qt links this
// in place of the stand-in; it builds on Linux against the same interface.
class QtQuickEngine : public UiEngine {
public:
    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const EngineProject& project) override;
    unsigned monitorDpi(NativeMonitor monitor) override;
    void resyncOutputStreams() override;
};

} // namespace velmor::host
