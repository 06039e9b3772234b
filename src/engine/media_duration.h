#pragma once

#include <string_view>

namespace velmor {

// How long a video plays, as its container states it: Matroska/WebM (the Segment Info's
// Duration and TimecodeScale) and MP4/MOV (the movie header, "mvhd", which sits in the
// "moov" box at the start or at the end of the file). Reads only the bytes it is given.
namespace MediaDuration {

// Seconds, or 0 when the bytes hold no duration it can read.
double find(std::string_view bytes);

} // namespace MediaDuration

} // namespace velmor
