/*
 * Gives each linked plug-in, in table order, the controller's registrar under that plug-in's own
 * name.
 */
#include "host/windows/plugin_registrant.h"

namespace velmor::host {

void registerPlugins(ViewController& controller)
{
    for (const NativePlugin& plugin : nativePlugins())
        plugin.registerWith(controller.pluginRegistrar(plugin.registrarName));
}

} // namespace velmor::host
