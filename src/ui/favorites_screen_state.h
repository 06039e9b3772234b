#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include "ui/app_services.h"

namespace velmor {

// State of the favorites screen: the stored favorites in the store's order (newest first).
// It follows the app's favorites while it exists: every change, made here or elsewhere in
// the app, reloads it. Empty until it has its services.
class FavoritesScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmor::ServiceHub* services READ services WRITE setServices)
    // What each row shows (tileData of the record), in the order of the entries.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)

public:
    explicit FavoritesScreenState(QObject* parent = nullptr);
    ~FavoritesScreenState() override;

    ServiceHub* services() const { return m_services; }
    // Follows the favorites of these services from now on, and reads them.
    void setServices(ServiceHub* services);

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
    void stopFollowing();

    nlohmann::ordered_json::array_t m_entries;
    QVariantList m_rows;
    QPointer<ServiceHub> m_services;
    FavoritesService* m_favorites = nullptr;
    int m_listener = 0;
};

} // namespace velmor
