/*
 * Turns a content plan into the flat rows a ListView shows and serves their data through the role
 * names, building each record's tile map once and adding the favorite flag on every read. rebuild
 * works out a fresh row list, compares it with the held one and applies the difference as in-place
 * dataChanged signals plus one removal or insertion at the end, so the delegates of rows that stay
 * are reused. The tile cache is tied to the address and version of the items vector, which data,
 * tileFor and the row lookups keep reading, so that vector must outlive its use here.
 */
#include "ui/content_model.h"

#include <algorithm>

#include "ui/tile_data.h"

namespace velmor {

bool ContentModel::rebuild(const ContentPlan& plan, const std::vector<Torrent>& items,
                           quint64 itemsVersion, bool listView, int columns,
                           const QSet<QString>& favoriteTitles)
{
    std::vector<Row> rows;
    // Only a Sections plan yields rows; any other kind leaves the list empty, so such a rebuild
    // removes every row.
    if (plan.kind == ContentPlan::Kind::Sections) {
        for (const ContentSection& section : plan.sections) {
            rows.push_back({QStringLiteral("header"), QString::fromStdString(section.title), {}});
            if (listView) {
                for (std::size_t record : section.records)
                    rows.push_back({QStringLiteral("row"), {}, {record}});
            } else {
                // A column count below 1 counts as 1 so the loop always advances; with 10 records
                // and 4 columns the grid rows hold 4, 4 and 2 records.
                const auto perRow = static_cast<std::size_t>(std::max(columns, 1));
                for (std::size_t i = 0; i < section.records.size(); i += perRow) {
                    const auto end = std::min(section.records.size(), i + perRow);
                    rows.push_back({QStringLiteral("grid"), {},
                                    {section.records.begin() + static_cast<long>(i),
                                     section.records.begin() + static_cast<long>(end)}});
                }
            }
            if (section.spaceAfter)
                rows.push_back({QStringLiteral("space"), {}, {}});
        }
    }

    // The items count as the same only when both the vector's address and its version match; a
    // reload into the same vector differs by version.
    const bool sameItems = m_items == &items && m_itemsVersion == itemsVersion;
    // Nothing changed: no signal is sent and false tells the caller the view was left alone.
    if (rows == m_rows && columns == m_columns && favoriteTitles == m_favorites && sameItems)
        return false;

    const bool newItems = !sameItems;
    if (newItems) {
        // New records: tile maps are built on first use and kept for later rebuilds.
        m_items = &items;
        m_itemsVersion = itemsVersion;
        // Cached tiles belong to positions in the old items and would show other records, so the
        // cache is cleared.
        m_tiles.assign(items.size(), {});
        m_hasTile.assign(items.size(), false);
    }
    // The column count and the favorite flags appear in every row's data, so each kept row must be
    // signalled even when its records are the same.
    const bool everyRowChanged = newItems || columns != m_columns || favoriteTitles != m_favorites;
    m_columns = columns;
    m_favorites = favoriteTitles;

    // Rows that stay keep their delegates: only their data changes, so a filter change
    // updates the tiles on screen instead of re-creating them.
    const auto oldCount = static_cast<int>(m_rows.size());
    const auto newCount = static_cast<int>(rows.size());
    const int common = std::min(oldCount, newCount);
    // The tail goes first so every dataChanged index below lies in the rows the view already
    // knows.
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        m_rows.resize(static_cast<std::size_t>(newCount));
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        auto& row = m_rows[static_cast<std::size_t>(i)];
        auto& fresh = rows[static_cast<std::size_t>(i)];
        // Moving from `rows` is safe: the insert loop below reads only positions from oldCount on,
        // which are never below `common`.
        if (everyRowChanged || !(row == fresh)) {
            row = std::move(fresh);
            emit dataChanged(index(i), index(i));
        }
    }
    // New rows are appended after the updated ones, in their order from the fresh list.
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i)
            m_rows.push_back(std::move(rows[static_cast<std::size_t>(i)]));
        endInsertRows();
    }
    return true;
}

QVariantMap ContentModel::tileFor(std::size_t record) const
{
    // `record` must be below the items' size; the cache vectors are sized to the items on each new
    // load.
    if (!m_hasTile[record]) {
        QVariantMap tile = tileData((*m_items)[record]);
        tile.insert(QStringLiteral("record"), static_cast<int>(record));
        m_tiles[record] = std::move(tile);
        m_hasTile[record] = true;
    }
    // The cached map is copied and the favorite flag added to the copy, so a favorites change
    // needs no cache reset.
    QVariantMap tile = m_tiles[record];
    tile.insert(QStringLiteral("favorite"),
                m_favorites.contains(QString::fromStdString((*m_items)[record].title)));
    return tile;
}

int ContentModel::rowOfRecord(int position) const
{
    // A linear scan; header and space rows have no records and never match.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto& records = m_rows[i].records;
        if (std::find(records.begin(), records.end(), static_cast<std::size_t>(position)) != records.end())
            return static_cast<int>(i);
    }
    return -1;
}

int ContentModel::recordFromRow(int row) const
{
    // A negative row starts the search at 0; headers and spacers are skipped to the next row that
    // holds records.
    for (std::size_t i = static_cast<std::size_t>(std::max(row, 0)); i < m_rows.size(); ++i)
        if (!m_rows[i].records.empty())
            return static_cast<int>(m_rows[i].records.front());
    return -1;
}

int ContentModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ContentModel::data(const QModelIndex& index, int role) const
{
    // An index past the end yields an empty value instead of reading outside the rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole:
        return row.kind;
    case TitleRole:
        return row.title;
    case ColumnsRole:
        return m_columns;
    case TileRole:
        // List rows hold one record, so the first one is the row's tile; rows without records give
        // an empty value.
        return row.records.empty() ? QVariant() : QVariant(tileFor(row.records.front()));
    case TilesRole: {
        QVariantList tiles;
        for (std::size_t record : row.records)
            tiles.append(tileFor(record));
        return tiles;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ContentModel::roleNames() const
{
    // These names are what QML delegates read as `kind`, `tiles` and so on.
    return {{KindRole, "kind"}, {TitleRole, "title"}, {TilesRole, "tiles"}, {TileRole, "tile"},
            {ColumnsRole, "columns"}};
}

} // namespace velmor
