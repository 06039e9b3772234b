#include "player/mpv_api.h"

#include <QLibrary>

namespace velmor {

namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& into, QString* error)
{
    into = reinterpret_cast<Function>(library.resolve(name));
    if (!into && error)
        *error = QStringLiteral("%1 has no %2").arg(library.fileName(), QString::fromLatin1(name));
    return into != nullptr;
}

} // namespace

std::shared_ptr<const MpvApi> loadMpvApi(const QString& libraryFile, QString* error)
{
    // By its full name: the ABI of libmpv.so.2 is what the headers we build against describe.
    QLibrary library(libraryFile);
    // Unloading would run the exit handlers of libmpv's own libraries (audio outputs,
    // ffmpeg) while threads they started may still be winding down; loading it again is
    // only a reference count.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    auto api = std::make_shared<MpvApi>();
    const bool complete = resolve(library, "mpv_create", api->create, error)
        && resolve(library, "mpv_initialize", api->initialize, error)
        && resolve(library, "mpv_terminate_destroy", api->terminateDestroy, error)
        && resolve(library, "mpv_set_option_string", api->setOptionString, error)
        && resolve(library, "mpv_set_property_string", api->setPropertyString, error)
        && resolve(library, "mpv_set_property_async", api->setPropertyAsync, error)
        && resolve(library, "mpv_observe_property", api->observeProperty, error)
        && resolve(library, "mpv_command_async", api->commandAsync, error)
        && resolve(library, "mpv_wait_event", api->waitEvent, error)
        && resolve(library, "mpv_set_wakeup_callback", api->setWakeupCallback, error)
        && resolve(library, "mpv_error_string", api->errorString, error)
        && resolve(library, "mpv_render_context_create", api->renderContextCreate, error)
        && resolve(library, "mpv_render_context_free", api->renderContextFree, error)
        && resolve(library, "mpv_render_context_render", api->renderContextRender, error)
        && resolve(library, "mpv_render_context_update", api->renderContextUpdate, error)
        && resolve(library, "mpv_render_context_set_update_callback", api->renderContextSetUpdateCallback, error);
    return complete ? std::shared_ptr<const MpvApi>(std::move(api)) : nullptr;
}

} // namespace velmor
