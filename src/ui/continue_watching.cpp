/*
 * Builds the start page's continue-watching row from the resume store and decides when it shows.
 * rebuild reads the stored entries in order, keeps one tile per info hash up to maxTiles and
 * resets the model only when the tile list differs, then calls updateShown, which recomputes
 * visibility and columns from the home screen's plan. A store change runs rebuild; a home state
 * change runs only updateShown. remove asks the store to drop a release, and the row follows when
 * the store signals the change.
 */
#include "ui/continue_watching.h"

#include <algorithm>

#include "core/content_plan.h"
#include "core/torrent.h"
#include "services/resume_store.h"
#include "ui/home_screen_state.h"
#include "ui/tile_data.h"

namespace velmor {

ContinueWatching::ContinueWatching(ResumeStore& store, HomeScreenState* home, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_home(home)
{
    // The connections come before the first rebuild so no store change after construction is
    // missed.
    connect(&m_store, &ResumeStore::changed, this, &ContinueWatching::rebuild);
    if (m_home)
        connect(m_home, &HomeScreenState::stateChanged, this, &ContinueWatching::updateShown);
    rebuild();
}

void ContinueWatching::rebuild()
{
    std::vector<Tile> tiles;
    const ResumeList stored = m_store.read();
    for (const ResumeEntry& entry : stored.entries()) {
        // The cap is checked before the duplicate test, so at most maxTiles distinct releases are
        // kept.
        if (int(tiles.size()) == maxTiles)
            break;
        // Newest first: the first entry of a release is the file watched last.
        if (std::any_of(tiles.begin(), tiles.end(), [&](const Tile& t) { return t.infoHash == entry.infoHash; }))
            continue;
        // A record that fails to parse skips only its entry; the rest of the row still builds.
        Torrent record;
        try {
            record = Torrent::fromJson(entry.record);
        } catch (const std::exception&) {
            continue;
        }
        // An entry whose record has no title has nothing to show and is dropped.
        if (record.title.empty())
            continue;
        QVariantMap tile = tileData(record);
        // Progress is position over duration, clamped: 1800 of 3600 gives 0.5; a zero or negative
        // duration gives 0.
        tile[QStringLiteral("progress")] =
            entry.duration > 0 ? std::clamp(entry.position / entry.duration, 0.0, 1.0) : 0.0;
        tile[QStringLiteral("episode")] = QString::fromStdString(entry.label);
        // The JSON kept for opening is written again from the parsed record.
        tiles.push_back({entry.infoHash, std::move(tile), QString::fromStdString(record.toJson().dump())});
    }
    // A reset only when the tiles differ keeps the view from rebuilding its delegates on every
    // store signal.
    if (tiles != m_tiles) {
        beginResetModel();
        m_tiles = std::move(tiles);
        endResetModel();
    }
    // Runs even without a reset, since the row's emptiness may change whether it shows.
    updateShown();
}

void ContinueWatching::updateShown()
{
    // The start page is the one page with the top selection; search results, a category
    // and the filters show their records alone.
    const bool startPage = !m_home
        || (m_home->plan().kind == ContentPlan::Kind::Sections && !m_home->plan().sections.empty()
            && m_home->plan().sections.front().title == topSectionTitle);
    const bool shown = startPage && !m_tiles.empty();
    // Without a home screen the column count stays as it was.
    const int columns = m_home ? m_home->columns() : m_columns;
    // One signal covers both shown and columns, which share the NOTIFY signal.
    if (shown == m_shown && columns == m_columns)
        return;
    m_shown = shown;
    m_columns = columns;
    emit shownChanged();
}

void ContinueWatching::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The model is not touched here; the store's changed signal runs rebuild.
    m_store.removeRelease(m_tiles[std::size_t(row)].infoHash);
}

QString ContinueWatching::recordJson(int row) const
{
    // A row out of range yields an empty string.
    return row >= 0 && row < rowCount() ? m_tiles[std::size_t(row)].recordJson : QString();
}

int ContinueWatching::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant ContinueWatching::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Tile& tile = m_tiles[std::size_t(index.row())];
    switch (role) {
    case TileRole: return tile.tile;
    case RecordJsonRole: return tile.recordJson;
    default: return {};
    }
}

QHash<int, QByteArray> ContinueWatching::roleNames() const
{
    return {{TileRole, "tile"}, {RecordJsonRole, "recordJson"}};
}

} // namespace velmor
