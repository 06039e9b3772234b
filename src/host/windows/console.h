#pragma once

#include "host/windows/ui_engine.h"

namespace velmor::host {

// Attaches to the parent process's console; under a debugger without one, opens a new
// console and sends standard output and error there. Otherwise no console is used.
void attachConsole(UiEngine& engine);

} // namespace velmor::host
