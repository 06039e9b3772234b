/*
 * Keeps the favorites screen's copy of the stored favorites. setServices registers a listener on
 * the favorites service so each change calls load, which rebuilds the raw entries and their
 * display rows together. Records that fail to parse are skipped in both lists, so a row index
 * means the same entry in each. entryJson and remove take such a row index from QML.
 */
#include "ui/favorites_screen_state.h"

#include "core/torrent.h"
#include "platform/debug_log.h"
#include "services/favorites_service.h"
#include "ui/tile_data.h"

namespace velmor {

FavoritesScreenState::FavoritesScreenState(QObject* parent)
    : QObject(parent)
{
}

FavoritesScreenState::~FavoritesScreenState()
{
    stopFollowing();
}

// Once the QPointer hub is null, removeListener is skipped because the service went with it; the
// stale listener id is simply abandoned.
void FavoritesScreenState::stopFollowing()
{
    // The services go with their hub.
    if (m_services && m_favorites)
        m_favorites->removeListener(m_listener);
    m_favorites = nullptr;
}

void FavoritesScreenState::setServices(ServiceHub* services)
{
    stopFollowing();
    m_services = services;
    m_favorites = services ? services->services().favorites : nullptr;
    if (m_favorites)
        m_listener = m_favorites->addListener([this] { load(); });
    load();
}

void FavoritesScreenState::load()
{
    nlohmann::ordered_json::array_t entries;
    QVariantList rows;
    // The read result is a temporary kept alive by the loop, so each kept entry can be moved out
    // of it.
    for (auto& entry : m_favorites ? m_favorites->read() : nlohmann::ordered_json::array_t()) {
        // A stored object that is not a readable record has no row.
        try {
            rows.append(tileData(Torrent::fromJson(entry)));
        } catch (const std::exception&) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
    m_rows = std::move(rows);
    emit stateChanged();
}

QString FavoritesScreenState::entryJson(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return QString::fromStdString(nlohmann::ordered_json(m_entries[static_cast<std::size_t>(row)]).dump());
}

void FavoritesScreenState::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    // Copied: the store's notification reloads the entries while toggle runs.
    const nlohmann::ordered_json entry = m_entries[static_cast<std::size_t>(row)];
    if (!m_favorites)
        return;
    // A store failure only logs; the rows stay as they were.
    try {
        m_favorites->toggle(entry);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("favorite removal failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace velmor
