#include "catalog/sources/torrent_file_magnet.h"

#include <stdexcept>

#include <libtorrent/load_torrent.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/torrent_info.hpp>

#include "catalog/sources/magnet_link.h"

namespace velmor::catalog {
namespace {

constexpr int maxTorrentBytes = 10 << 20;
constexpr int maxDecodeDepth = 32;
constexpr int maxDecodeTokens = 1000000;

} // namespace

std::string magnetFromTorrentFile(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(maxTorrentBytes))
        throw std::runtime_error("the .torrent file is larger than " + std::to_string(maxTorrentBytes) + " bytes");
    lt::load_torrent_limits limits;
    limits.max_buffer_size = maxTorrentBytes;
    limits.max_decode_depth = maxDecodeDepth;
    limits.max_decode_tokens = maxDecodeTokens;
    lt::add_torrent_params params;
    try {
        params = lt::load_torrent_buffer(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), limits);
    } catch (const std::exception& e) {
        // libtorrent's errors are boost's system_error, a runtime_error whose text is the reason.
        throw std::runtime_error(std::string("the .torrent file cannot be read: ") + e.what());
    }
    // The link names the torrent; web seeds add nothing a player needs; trackers go while the
    // link is too long.
    if (params.name.empty() && params.ti)
        params.name = params.ti->name();
    params.url_seeds.clear();
    std::string magnet = lt::make_magnet_uri(params);
    while (magnet.size() > maxMagnetBytes && !params.trackers.empty()) {
        params.trackers.pop_back();
        magnet = lt::make_magnet_uri(params);
    }
    if (!magnetInfoHash(magnet))
        throw std::runtime_error("the .torrent file gives no usable magnet link");
    return magnet;
}

} // namespace velmor::catalog
