#include "ui/content_model.h"

#include "ui/tile_data.h"

namespace velmor {

bool ContentModel::rebuild(const ContentPlan& plan, const std::vector<Torrent>& items,
                           quint64 itemsVersion, bool listView, int columns,
                           const QSet<QString>& favoriteTitles)
{
    std::vector<Row> rows;
    if (plan.kind == ContentPlan::Kind::Sections) {
        for (const ContentSection& section : plan.sections) {
            rows.push_back({QStringLiteral("header"), QString::fromStdString(section.title), {}});
            if (listView) {
                for (std::size_t record : section.records)
                    rows.push_back({QStringLiteral("row"), {}, {record}});
            } else {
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

    const bool sameItems = m_items == &items && m_itemsVersion == itemsVersion;
    if (rows == m_rows && columns == m_columns && favoriteTitles == m_favorites && sameItems)
        return false;

    beginResetModel();
    m_rows = std::move(rows);
    m_columns = columns;
    m_favorites = favoriteTitles;
    if (!sameItems) {
        // New records: tile maps are built on first use and kept for later rebuilds.
        m_items = &items;
        m_itemsVersion = itemsVersion;
        m_tiles.assign(items.size(), {});
        m_hasTile.assign(items.size(), false);
    }
    endResetModel();
    return true;
}

QVariantMap ContentModel::tileFor(std::size_t record) const
{
    auto& self = const_cast<ContentModel&>(*this);
    if (!m_hasTile[record]) {
        QVariantMap tile = tileData((*m_items)[record]);
        tile.insert(QStringLiteral("record"), static_cast<int>(record));
        self.m_tiles[record] = std::move(tile);
        self.m_hasTile[record] = true;
    }
    QVariantMap tile = m_tiles[record];
    tile.insert(QStringLiteral("favorite"),
                m_favorites.contains(QString::fromStdString((*m_items)[record].title)));
    return tile;
}

int ContentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ContentModel::data(const QModelIndex& index, int role) const
{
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
    return {{KindRole, "kind"}, {TitleRole, "title"}, {TilesRole, "tiles"}, {TileRole, "tile"},
            {ColumnsRole, "columns"}};
}

} // namespace velmor
