#pragma once

#include <memory>
#include <string>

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
    };

    explicit TestSwarm(const Options& options);

    QString magnet() const { return QString::fromStdString(m_seeder->magnet()); }
    const QByteArray& data() const { return m_data; }
    QByteArray slice(qint64 first, qint64 last) const { return m_data.mid(first, last - first + 1); }
    int pieceSize() const { return m_seeder->pieceSize(); }
    LoopbackSeeder& seeder() { return *m_seeder; }

private:
    QTemporaryDir m_dir;
    QByteArray m_data;
    std::unique_ptr<LoopbackSeeder> m_seeder;
};

} // namespace velmor::test
