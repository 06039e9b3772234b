#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include "core/torrent.h"

namespace velmor {

class PreferenceStore;

// State of the catalog home screen: settings copies, the loaded records, loading and error
// state, and the client-side filters. Every change is one state update: fields change, then
// stateChanged() is emitted once and the view rebuilds from the new state.
class HomeScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString lastQuery READ lastQuery NOTIFY stateChanged)
    Q_PROPERTY(QString categoryFilter READ categoryFilter NOTIFY stateChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY stateChanged)
    Q_PROPERTY(QStringList enabledCategories READ enabledCategories NOTIFY stateChanged)
    Q_PROPERTY(bool listView READ listView NOTIFY stateChanged)
    Q_PROPERTY(int sidebarIndex READ sidebarIndex NOTIFY stateChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY stateChanged)
    Q_PROPERTY(QVariantList items READ itemsForView NOTIFY stateChanged)

public:
    static inline const QString loadErrorText = QStringLiteral(
        "Не удалось загрузить раздачи. Проверьте интернет и нажмите «Повторить».");

    // The store is read at start; it must outlive this object.
    explicit HomeScreenState(PreferenceStore& store, QObject* parent = nullptr);

    // Start-up: settings first, then the first load.
    Q_INVOKABLE void initState();

    // Loads records: a text search, the browsed category, or the start page.
    QCoro::Task<> load(QString query = {});
    Q_INVOKABLE void startLoad(const QString& query = {});
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setCategoryFilter(const QString& category);
    QCoro::Task<> loadSettings();

    // Shows a toast through the screen's messenger.
    Q_INVOKABLE void snack(const QString& text);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString lastQuery() const { return m_lastQuery; }
    QString categoryFilter() const { return m_categoryFilter; }
    QString sort() const { return m_sort; }
    QStringList enabledCategories() const { return m_enabledCategories; }
    bool listView() const { return m_listView; }
    int sidebarIndex() const { return m_sidebarIndex; }
    const std::vector<Torrent>& items() const { return m_items; }
    int itemCount() const { return static_cast<int>(m_items.size()); }
    QVariantList itemsForView() const;
    // Whether a load has ended (loaded or failed) since start.
    bool hasFinishedLoad() const { return m_finishedLoads > 0; }

signals:
    void stateChanged();
    // A load ended, with or without records.
    void loadFinished();
    void toastRequested(const QString& text);

private:
    QCoro::Task<std::vector<Torrent>> fetch(QString query);

    PreferenceStore& m_store;

    int m_sidebarIndex = -1;
    QString m_categoryFilter;
    QString m_sort;
    std::optional<qint64> m_genreFilter;
    std::optional<double> m_minRating;
    QString m_sizeFilter = QStringLiteral("all");
    QStringList m_enabledCategories;
    bool m_listView = false;
    bool m_loading = false;
    QString m_error;
    QString m_lastQuery;
    std::vector<Torrent> m_items;
    QSet<QString> m_favTitles;

    // Loads may overlap; only the newest one's outcome reaches the screen.
    quint64 m_loadGeneration = 0;
    int m_finishedLoads = 0;
};

} // namespace velmor
