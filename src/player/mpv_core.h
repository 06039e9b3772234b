#pragma once

#include <memory>

struct mpv_handle;

namespace velmor {

// One libmpv player instance. Shared between the player (events, commands) and the video
// item's renderer, whose render context must be freed before the instance is destroyed:
// whoever lets go of it last destroys it.
using MpvCore = std::shared_ptr<mpv_handle>;

// A new, initialised instance with our options, or null when libmpv cannot make one.
// `withVideo` false: no video output at all (audio-only checks, tests without a GPU).
// `withAudio` false: no audio output (tests, benchmarks).
MpvCore createMpvCore(bool withVideo, bool withAudio);

} // namespace velmor
