#include "ui/variants_screen_state.h"

namespace velmor {

// The built-in streaming road. Until it is written, Watch with the built-in engine takes its
// failure path: the magnet link goes to the URL launcher.

QCoro::Task<std::optional<QString>> VariantsScreenState::builtinRoad(QString magnet)
{
    Q_UNUSED(magnet);
    throw EngineError("встроенный путь недоступен");
    co_return std::nullopt;
}

QCoro::Task<int> VariantsScreenState::addAndMetadata(QString magnet)
{
    Q_UNUSED(magnet);
    throw EngineError("встроенный путь недоступен");
    co_return -1;
}

QList<TorrentFileEntry> VariantsScreenState::videoFiles(const QList<TorrentFileEntry>& files)
{
    Q_UNUSED(files);
    return {};
}

QCoro::Task<std::optional<int>> VariantsScreenState::pickEpisode(QList<TorrentFileEntry> files)
{
    Q_UNUSED(files);
    co_return std::nullopt;
}

QString VariantsScreenState::prettyEpisode(const QString& name, int position) const
{
    Q_UNUSED(position);
    return name;
}

QCoro::Task<QString> VariantsScreenState::startAndWait(int torrentId, int fileIndex)
{
    Q_UNUSED(torrentId);
    Q_UNUSED(fileIndex);
    throw EngineError("встроенный путь недоступен");
    co_return QString();
}

void VariantsScreenState::engineCleanup()
{
}

} // namespace velmor
