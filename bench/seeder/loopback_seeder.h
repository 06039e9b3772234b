#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libtorrent/fwd.hpp>

namespace velmor {

struct SeederOptions {
    std::string file;         // the one file to share
    int seeders = 1;          // libtorrent sessions, each on its own 127.0.0.1 port
    int uploadRate = 0;       // bytes per second per seeder; 0: unlimited
    int pieceSize = 0;        // power of two, 16 KiB or more; 0: libtorrent's choice
    // The sessions' tick, which also paces the upload quota of a rate limit (libtorrent's
    // 500 ms would hand a saturating client its quota in half-second steps).
    int tickMs = 50;
};

// Seeds one file to peers on the loopback interface only: no DHT, LSD, UPnP or NAT-PMP.
// The magnet link carries every seeder's address, so a client needs no tracker.
class LoopbackSeeder {
public:
    // Hashes the file, starts the seeders and waits until each has checked its copy of the
    // data (no seed mode: the first requests do not pay for hashing). Throws std::runtime_error.
    explicit LoopbackSeeder(const SeederOptions& options);
    ~LoopbackSeeder();

    LoopbackSeeder(const LoopbackSeeder&) = delete;
    LoopbackSeeder& operator=(const LoopbackSeeder&) = delete;

    std::string magnet() const;
    const std::vector<int>& ports() const { return m_ports; }
    int pieceSize() const;
    // Takes the torrent out of every seeder: peers get no more pieces.
    void stop();
    // CANCEL messages the seeders have received from their peers so far.
    std::int64_t incomingCancels();

private:
    static void waitUntilSeeding(lt::session& session);

    std::shared_ptr<const lt::torrent_info> m_info;
    std::vector<std::unique_ptr<lt::session>> m_sessions;
    std::vector<int> m_ports;
};

} // namespace velmor
