#pragma once

#include <memory>

#include "player/mpv_api.h"

namespace velmor {

// One libmpv player instance and the library functions that drive it. Shared between the
// player (events, commands) and the video item's renderer, whose render context must be
// freed before the instance is destroyed: whoever lets go of it last destroys it.
class MpvInstance {
public:
    MpvInstance(std::shared_ptr<const MpvApi> api, mpv_handle* handle) : m_api(std::move(api)), m_handle(handle) {}
    ~MpvInstance() { m_api->terminateDestroy(m_handle); }
    MpvInstance(const MpvInstance&) = delete;
    MpvInstance& operator=(const MpvInstance&) = delete;

    const MpvApi& api() const { return *m_api; }
    mpv_handle* handle() const { return m_handle; }

private:
    std::shared_ptr<const MpvApi> m_api;
    mpv_handle* m_handle;
};

using MpvCore = std::shared_ptr<MpvInstance>;

// A new, initialised instance with our options, or null when libmpv is missing or cannot
// make one (`error` then says why).
// `withVideo` false: no video output at all (audio-only checks, tests without a GPU).
// `withAudio` false: no audio output (tests, benchmarks).
MpvCore createMpvCore(bool withVideo, bool withAudio, QString* error = nullptr);

} // namespace velmor
