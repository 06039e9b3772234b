#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "seeder/loopback_seeder.h"

namespace velmor::test {

// A file of reproducible pseudo-random bytes, seeded on 127.0.0.1 by the loopback seeder.
class TestSwarm {
public:
    struct Options {
        std::string name = "movie.mkv";
        int size = 4 << 20;
        int pieceSize = 32 << 10;
        int seeders = 2;
        int uploadRate = 0;   // bytes per second per seeder; 0: unlimited
        // More than one file: a folder `name` holding these files (name, size), in order.
        std::vector<std::pair<std::string, int>> files = {};
    };

    explicit TestSwarm(const Options& options);

    QString magnet() const { return QString::fromStdString(m_seeder->magnet()); }
    const QByteArray& data() const { return m_data; }
    // The bytes of one file of a multi-file swarm.
    QByteArray fileData(int index) const { return m_data.mid(m_offsets[index], m_offsets[index + 1] - m_offsets[index]); }
    QByteArray slice(qint64 first, qint64 last) const { return m_data.mid(first, last - first + 1); }
    int pieceSize() const { return m_seeder->pieceSize(); }
    LoopbackSeeder& seeder() { return *m_seeder; }

private:
    QTemporaryDir m_dir;
    QByteArray m_data;                 // every file's bytes, one after the other
    std::vector<qint64> m_offsets;     // where each file starts in m_data, and the end
    std::unique_ptr<LoopbackSeeder> m_seeder;
};

} // namespace velmor::test
