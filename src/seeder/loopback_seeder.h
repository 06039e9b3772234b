#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <libtorrent/fwd.hpp>

namespace velmor {

struct SeederOptions {
    std::string file;         // shared at construction when not empty: a file, or a folder as one torrent
    int seeders = 1;          // libtorrent sessions, each on its own 127.0.0.1 port
    std::vector<int> ports;   // the port of each session, in order; none (or 0): any free port
    int uploadRate = 0;       // bytes per second per seeder; 0: unlimited
    int pieceSize = 0;        // power of two, 16 KiB or more; 0: libtorrent's choice
    // The sessions' tick, which also paces the upload quota of a rate limit (libtorrent's
    // 500 ms would hand a saturating client its quota in half-second steps).
    int tickMs = 50;
    // Receive buffer of each seeder's UDP socket, which every uTP peer of that seeder shares
    // (requests and acknowledgements come in there). The kernel's default (about 208 KiB)
    // overflows when a seeder shares the machine's cores with its client and falls behind
    // in reading: dropped packets cost a uTP client a retransmission timeout (500 ms or
    // more). 0 keeps the default. TCP peer sockets keep their default either way.
    int udpReceiveBuffer = 4 * 1024 * 1024;
};

// Seeds files to peers on the loopback interface only: no DHT, LSD, UPnP or NAT-PMP.
// Magnet links carry every seeder's address, so a client needs no tracker.
class LoopbackSeeder {
public:
    // Starts the seeders and shares options.file if set; each shared item is hashed and
    // every seeder checks its copy before its magnet is given (no seed mode: the first
    // requests do not pay for hashing). Throws std::runtime_error.
    explicit LoopbackSeeder(const SeederOptions& options);
    ~LoopbackSeeder();

    LoopbackSeeder(const LoopbackSeeder&) = delete;
    LoopbackSeeder& operator=(const LoopbackSeeder&) = delete;

    // Hashes a file, or a folder as one multi-file torrent, and seeds it from every
    // session. Returns its magnet link. Throws std::runtime_error.
    std::string share(const std::string& path);

    // The same for files that only this program writes and that do not change (the
    // demo's clips): the torrent is kept in torrentFile, and when one is there whose files
    // have the sizes on disk, it is seeded at once in libtorrent's seed mode, which hashes
    // a piece when a peer first asks for it, instead of hashing everything again.
    std::string share(const std::string& path, const std::string& torrentFile);

    // Seeds a torrent made beforehand (seeder/torrent_files.h) of the file or folder at
    // path, trusting the data as the share above does with a kept torrent.
    std::string shareTrusted(const std::string& path, std::shared_ptr<const lt::torrent_info> info);

    // The magnet link of the first shared torrent.
    std::string magnet() const;
    // A torrent's magnet link with the seeders at these 127.0.0.1 ports as its peers (x.pe),
    // so a client needs no tracker.
    static std::string magnetLink(const lt::torrent_info& info, const std::vector<int>& ports);
    const std::vector<int>& ports() const { return m_ports; }
    int pieceSize() const;
    // Takes every torrent out of every seeder: peers get no more pieces.
    void stop();
    // CANCEL messages the seeders have received from their peers so far.
    std::int64_t incomingCancels();

private:
    std::string seed(const std::filesystem::path& item, std::shared_ptr<const lt::torrent_info> info, bool seedMode);
    static void waitUntilSeeding(lt::session& session, const lt::info_hash_t& hashes);

    int m_pieceSize = 0;
    std::vector<std::shared_ptr<const lt::torrent_info>> m_infos;
    std::vector<std::unique_ptr<lt::session>> m_sessions;
    std::vector<int> m_ports;
};

} // namespace velmor
