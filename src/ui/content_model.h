#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QSet>

#include "core/content_plan.h"

namespace velmor {

// The home screen's content as a flat list of rows for a ListView: section headers, grid
// rows of up to `columns` tiles, list rows and spacers. Rows are created lazily by the view,
// so posters load only as their rows come into view. A rebuild updates rows in place and
// adds or removes rows at the end only; one that yields the same rows leaves the view alone.
class ContentModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,   // "header", "grid", "row", "space"
        TitleRole,                     // header text
        TilesRole,                     // grid: list of tile maps (with "record" and "favorite")
        TileRole,                      // row: one tile map
        ColumnsRole,                   // grid: the column count (empty slots keep tile widths)
    };

    struct Row {
        QString kind;
        QString title;
        std::vector<std::size_t> records;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Lays out the plan's sections; returns whether the rows changed. `itemsVersion` changes
    // whenever `items` is replaced by a new load.
    bool rebuild(const ContentPlan& plan, const std::vector<Torrent>& items, quint64 itemsVersion,
                 bool listView, int columns, const QSet<QString>& favoriteTitles);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Row>& rows() const { return m_rows; }

    // The first row that shows the record at `position` in the loaded records; -1 if none.
    Q_INVOKABLE int rowOfRecord(int position) const;
    // The first record shown in `row` or in a row after it; -1 if none.
    Q_INVOKABLE int recordFromRow(int row) const;

private:
    QVariantMap tileFor(std::size_t record) const;

    std::vector<Row> m_rows;
    // Tile maps per record position, built on first use (a cache, hence mutable).
    mutable std::vector<QVariantMap> m_tiles;
    mutable std::vector<bool> m_hasTile;
    QSet<QString> m_favorites;
    int m_columns = 4;
    const std::vector<Torrent>* m_items = nullptr;
    quint64 m_itemsVersion = 0;
};

} // namespace velmor
