/*
 * Writes the swarm's files into a temporary folder from a pseudo-random generator, keeps a copy of
 * all their bytes with each file's start offset, and only then starts the loopback seeder on the
 * written file or folder.
 */
#include "engine/support/test_swarm.h"

#include <random>

#include <QDir>
#include <QFile>

namespace velmor::test {

TestSwarm::TestSwarm(const Options& options)
{
    const bool folder = !options.files.empty();
    const auto files = folder ? options.files : std::vector<std::pair<std::string, int>>{{options.name, options.size}};
    const QString path = m_dir.filePath(QString::fromStdString(options.name));
    if (folder && !QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    // Seeded by options.size alone, so equal sizes give equal bytes in every run, in the
    // multi-file case too.
    std::mt19937 random(static_cast<std::mt19937::result_type>(options.size));
    m_offsets.push_back(0);
    for (const auto& [name, size] : files) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(random() & 0xff);
        const QString filePath = folder ? QDir(path).filePath(QString::fromStdString(name)) : path;
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + filePath.toStdString());
        m_data += bytes;
        // The offsets end with the total: files of 100 and 50 bytes give 0, 100, 150, and
        // fileData(1) is the 50 bytes from 100.
        m_offsets.push_back(m_data.size());
    }

    SeederOptions seeder;
    seeder.file = path.toStdString();
    seeder.seeders = options.seeders;
    seeder.uploadRate = options.uploadRate;
    seeder.pieceSize = options.pieceSize;
    // Declared last, the seeder is destroyed before m_dir removes the files it serves.
    m_seeder = std::make_unique<LoopbackSeeder>(seeder);
}

} // namespace velmor::test
