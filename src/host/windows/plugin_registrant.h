#pragma once

#include <span>

#include "host/windows/ui_engine.h"

namespace velmor::host {

// A native plug-in library beside the executable: the engine registrar it asks for and its
// registration function.
struct NativePlugin {
    const char* registrarName;
    void (*registerWith)(PluginRegistrar* registrar);
};

// The plug-ins in registration order: the speech recogniser, then the URL launcher. Defined
// by the build that links their libraries.
std::span<const NativePlugin> nativePlugins();

// Hands each plug-in the engine's registrar under its name.
void registerPlugins(ViewController& controller);

} // namespace velmor::host
