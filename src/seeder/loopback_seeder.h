#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libtorrent/fwd.hpp>

namespace velmor {

struct SeederOptions {
    std::string file;         // shared at construction when not empty: a file, or a folder as one torrent
    int seeders = 1;          // libtorrent sessions, each on its own 127.0.0.1 port
    int uploadRate = 0;       // bytes per second per seeder; 0: unlimited
    int pieceSize = 0;        // power of two, 16 KiB or more; 0: libtorrent's choice
};

// Seeds files to peers on the loopback interface only: no DHT, LSD, UPnP or NAT-PMP.
// Magnet links carry every seeder's address, so a client needs no tracker.
class LoopbackSeeder {
public:
    // Starts the seeders and shares options.file if set. Throws std::runtime_error.
    explicit LoopbackSeeder(const SeederOptions& options);
    ~LoopbackSeeder();

    LoopbackSeeder(const LoopbackSeeder&) = delete;
    LoopbackSeeder& operator=(const LoopbackSeeder&) = delete;

    // Hashes a file, or a folder as one multi-file torrent, and seeds it from every
    // session. Returns its magnet link. Throws std::runtime_error.
    std::string share(const std::string& path);

    // The magnet link of the first shared torrent.
    std::string magnet() const;
    const std::vector<int>& ports() const { return m_ports; }
    int pieceSize() const;
    // Takes every torrent out of every seeder: peers get no more pieces.
    void stop();

private:
    std::string magnetOf(const lt::torrent_info& info) const;

    int m_pieceSize = 0;
    std::vector<std::shared_ptr<const lt::torrent_info>> m_infos;
    std::vector<std::unique_ptr<lt::session>> m_sessions;
    std::vector<int> m_ports;
};

} // namespace velmor
