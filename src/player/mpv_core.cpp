#include "player/mpv_core.h"

#include <clocale>

namespace velmor {

MpvCore createMpvCore(bool withVideo, bool withAudio, QString* error)
{
    const auto api = loadMpvApi(QStringLiteral("libmpv.so.2"), error);
    if (!api)
        return {};
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = api->create();
    if (!handle) {
        if (error)
            *error = QStringLiteral("mpv_create failed");
        return {};
    }
    auto core = std::make_shared<MpvInstance>(api, handle);
    // Pictures go to our render context (or nowhere); no window, no config files, no
    // scripts, no terminal: the app is the only user interface.
    api->setOptionString(handle, "vo", withVideo ? "libmpv" : "null");
    api->setOptionString(handle, "ao", withAudio ? "pulse,alsa,null" : "null");
    api->setOptionString(handle, "config", "no");
    api->setOptionString(handle, "load-scripts", "no");
    api->setOptionString(handle, "osc", "no");
    api->setOptionString(handle, "input-default-bindings", "no");
    api->setOptionString(handle, "terminal", "no");
    api->setOptionString(handle, "idle", "yes");
    // The last picture stays at the end, so the player screen decides what comes next.
    api->setOptionString(handle, "keep-open", "yes");
    // Streams from the engine arrive over loopback HTTP: read ahead generously, and let
    // mpv wait for data rather than give up while the swarm is slow.
    api->setOptionString(handle, "cache", "yes");
    api->setOptionString(handle, "demuxer-max-bytes", "150MiB");
    api->setOptionString(handle, "network-timeout", "60");
    api->setOptionString(handle, "hwdec", "auto-safe");
    api->setOptionString(handle, "sub-auto", "fuzzy");
    api->setOptionString(handle, "alang", "rus,ru,eng,en");
    api->setOptionString(handle, "slang", "rus,ru");
    if (const int status = api->initialize(handle); status < 0) {
        if (error)
            *error = QString::fromUtf8(api->errorString(status));
        return {};
    }
    return core;
}

} // namespace velmor
