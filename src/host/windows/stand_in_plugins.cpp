// The plug-in table of the stand-in build. The real speech recogniser and URL launcher are
// libraries of the engine's platform that are not at hand here; their stand-ins take the
// registrar and do nothing with it.
#include "host/windows/plugin_registrant.h"

namespace velmor::host {
namespace {

void registerStandIn(PluginRegistrar*) {}

constexpr NativePlugin plugins[] = {
    {"SpeechRecognizerPlugin", registerStandIn},
    {"UrlLauncherPlugin", registerStandIn},
};

} // namespace

std::span<const NativePlugin> nativePlugins()
{
    return plugins;
}

} // namespace velmor::host
