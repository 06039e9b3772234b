#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

namespace velmor {

// State of the favorites screen: the stored favorites in the store's order (newest first).
// It follows the store while it exists: every change, made here or elsewhere, reloads it.
class FavoritesScreenState : public QObject {
    Q_OBJECT
    // What each row shows (tileData of the record), in the order of the entries.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)

public:
    explicit FavoritesScreenState(QObject* parent = nullptr);
    ~FavoritesScreenState() override;

    // Reads the favorites again and replaces the entries in one state update.
    Q_INVOKABLE void load();
    // The stored record of row `row` as JSON text, for the variants screen; "" when out of range.
    Q_INVOKABLE QString entryJson(int row) const;
    // Removes the favorite of row `row` (a toggle of the stored entry); no toast.
    Q_INVOKABLE void remove(int row);

    QVariantList rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_entries.size()); }
    const nlohmann::ordered_json::array_t& entries() const { return m_entries; }

signals:
    void stateChanged();

private:
    nlohmann::ordered_json::array_t m_entries;
    QVariantList m_rows;
    int m_listener = 0;
};

} // namespace velmor
