#pragma once

#include <libtorrent/torrent_status.hpp>

namespace velmor {

// The torrent's payload download rate, and 0 with no peer connected. libtorrent posts a
// torrent's status only when something in it changed, and stops counting its decaying rate
// as a change before it reaches 0: the status posted as the last peer left keeps the rate
// it had then, and a torrent that has lost its peers would go on showing a speed.
inline int downloadRateOf(const lt::torrent_status& status)
{
    return status.num_peers > 0 ? status.download_payload_rate : 0;
}

} // namespace velmor
