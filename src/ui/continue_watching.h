#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QVariantMap>

namespace velmor {

class HomeScreenState;
class ResumeStore;

// The start page's "Продолжить просмотр" row: the releases the viewer stopped in, newest
// first, one tile per release (its latest file), at most ten. Built from the stored positions
// and the records kept with them; a position whose record does not read as a catalog record
// is left out. It follows the store (a position saved, a tile removed) and shows only on the
// start page of the home screen it is given.
class ContinueWatching : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The grid's column count: the row's tiles are as wide as the grid's.
    Q_PROPERTY(int columns READ columns NOTIFY shownChanged)

public:
    static inline const QString rowTitle = QStringLiteral("Продолжить просмотр");
    static constexpr int maxTiles = 10;

    enum Role {
        TileRole = Qt::UserRole + 1,   // tileData() of the record, with "progress" (0..1) and "episode"
        RecordJsonRole,                // the record's stored JSON text, to open its variants
    };

    // Both must outlive this object; `home` may be null (the row then shows when not empty).
    ContinueWatching(ResumeStore& store, HomeScreenState* home, QObject* parent = nullptr);

    bool shown() const { return m_shown; }
    QString title() const { return rowTitle; }
    int columns() const { return m_columns; }

    // The release of tile `row` leaves the row: all its stored positions are dropped.
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE QString recordJson(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void shownChanged();

private:
    struct Tile {
        std::string infoHash;
        QVariantMap tile;
        QString recordJson;
        bool operator==(const Tile&) const = default;
    };

    void rebuild();
    void updateShown();

    ResumeStore& m_store;
    HomeScreenState* m_home;
    std::vector<Tile> m_tiles;
    bool m_shown = false;
    int m_columns = 4;
};

} // namespace velmor
