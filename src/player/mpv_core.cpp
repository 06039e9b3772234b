#include "player/mpv_core.h"

#include <clocale>

#include <mpv/client.h>

namespace velmor {

MpvCore createMpvCore(bool withVideo, bool withAudio)
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return {};
    MpvCore core(handle, [](mpv_handle* h) { mpv_terminate_destroy(h); });
    // Pictures go to our render context (or nowhere); no window, no config files, no
    // scripts, no terminal: the app is the only user interface.
    mpv_set_option_string(handle, "vo", withVideo ? "libmpv" : "null");
    mpv_set_option_string(handle, "ao", withAudio ? "pulse,alsa,null" : "null");
    mpv_set_option_string(handle, "config", "no");
    mpv_set_option_string(handle, "load-scripts", "no");
    mpv_set_option_string(handle, "osc", "no");
    mpv_set_option_string(handle, "input-default-bindings", "no");
    mpv_set_option_string(handle, "terminal", "no");
    mpv_set_option_string(handle, "idle", "yes");
    // The last picture stays at the end, so the player screen decides what comes next.
    mpv_set_option_string(handle, "keep-open", "yes");
    // Streams from the engine arrive over loopback HTTP: read ahead generously, and let
    // mpv wait for data rather than give up while the swarm is slow.
    mpv_set_option_string(handle, "cache", "yes");
    mpv_set_option_string(handle, "demuxer-max-bytes", "150MiB");
    mpv_set_option_string(handle, "network-timeout", "60");
    mpv_set_option_string(handle, "hwdec", "auto-safe");
    mpv_set_option_string(handle, "sub-auto", "fuzzy");
    mpv_set_option_string(handle, "alang", "rus,ru,eng,en");
    mpv_set_option_string(handle, "slang", "rus,ru");
    if (mpv_initialize(handle) < 0)
        return {};
    return core;
}

} // namespace velmor
