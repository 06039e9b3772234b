#pragma once

#include <windows.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "host/windows/ui_engine.h"

namespace velmor::host {

// A stand-in for the UI engine where none can run (no Qt for Windows on the build machine):
// its view is a plain child window painted in the app's background colour, and it reports a
// first frame a short while after a redraw is asked for. It plays the app too, so it reads
// its own options from the entry-point arguments:
//   --standin-fail          the view cannot be created
//   --standin-hold-frame    no frame is drawn until the view window gets releaseFrameMessage
//   --standin-report=FILE   appends what it was given and asked (one line each) to FILE;
//                           a test hook, built only into the test build's VELMOR_test.exe
class StandInEngine : public UiEngine {
public:
    static constexpr const wchar_t* viewClassName = L"VELMOR_STAND_IN_VIEW";
    static constexpr UINT releaseFrameMessage = WM_APP + 1;

    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const EngineProject& project) override;
    unsigned monitorDpi(NativeMonitor monitor) override;
    void resyncOutputStreams() override {}
};

} // namespace velmor::host
