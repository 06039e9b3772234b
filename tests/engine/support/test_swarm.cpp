#include "engine/support/test_swarm.h"

#include <random>

#include <QFile>

namespace velmor::test {

TestSwarm::TestSwarm(const Options& options)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(options.size));
    m_data.resize(options.size);
    for (char& byte : m_data)
        byte = static_cast<char>(random() & 0xff);

    const QString path = m_dir.filePath(QString::fromStdString(options.name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_data) != m_data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();

    SeederOptions seeder;
    seeder.file = path.toStdString();
    seeder.seeders = options.seeders;
    seeder.uploadRate = options.uploadRate;
    seeder.pieceSize = options.pieceSize;
    m_seeder = std::make_unique<LoopbackSeeder>(seeder);
}

} // namespace velmor::test
