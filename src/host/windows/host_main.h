#pragma once

#include "host/windows/ui_engine.h"

namespace velmor::host {

// The engine project built from the "data" folder beside the executable.
EngineProject dataFolderProject();

// The program from console to exit code: 0 after the window was closed, 1 when it could not
// be created.
int runHost(UiEngine& engine);

} // namespace velmor::host
