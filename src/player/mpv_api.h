#pragma once

#include <memory>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QString>

namespace velmor {

// The libmpv functions the player uses, resolved from libmpv.so.2 when a player is made
// instead of linked into the program. libmpv brings some two hundred libraries with it
// (ffmpeg, every audio and video output); linked, they would all load before the first
// frame and lengthen every symbol lookup the dynamic linker makes afterwards (the QML
// plugins', the engine module's). Loaded this way, a missing libmpv is also an ordinary
// condition the app handles (the stream goes to an external player).
struct MpvApi {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_set_property_string) setPropertyString = nullptr;
    decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&::mpv_render_context_free) renderContextFree = nullptr;
    decltype(&::mpv_render_context_render) renderContextRender = nullptr;
    decltype(&::mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
};

// Loads libmpv (once per process in effect: the library stays loaded) and resolves every
// function above; null when the library or one of its functions is missing, `error` then
// says which.
std::shared_ptr<const MpvApi> loadMpvApi(const QString& libraryFile = QStringLiteral("libmpv.so.2"),
                                         QString* error = nullptr);

} // namespace velmor
