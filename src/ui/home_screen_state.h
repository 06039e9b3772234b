#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include "core/content_plan.h"
#include "core/torrent.h"
#include "ui/content_model.h"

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
    // Client-side filters.
    Q_PROPERTY(QString genreKey READ genreKey NOTIFY stateChanged)
    Q_PROPERTY(QVariant minRating READ minRating NOTIFY stateChanged)
    Q_PROPERTY(QString sizeFilter READ sizeFilter NOTIFY stateChanged)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY stateChanged)
    Q_PROPERTY(QString filterSummary READ filterSummary NOTIFY stateChanged)
    // The content area: "progress", "error", "empty" or "sections", and the rows to draw.
    Q_PROPERTY(QString contentKind READ contentKind NOTIFY stateChanged)
    Q_PROPERTY(QString contentMessage READ contentMessage NOTIFY stateChanged)
    Q_PROPERTY(velmor::ContentModel* content READ content CONSTANT)
    // Sidebar entries and the filter bar's choices.
    Q_PROPERTY(QVariantList rubrics READ rubrics NOTIFY rubricsChanged)
    Q_PROPERTY(QVariantList menu READ menu CONSTANT)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QVariantList genreOptions READ genreOptions CONSTANT)
    Q_PROPERTY(QVariantList ratingOptions READ ratingOptions CONSTANT)
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions CONSTANT)

public:
    static inline const QString loadErrorText = QStringLiteral(
        "Не удалось загрузить раздачи. Проверьте интернет и нажмите «Повторить».");

    // The store is read at start; it must outlive this object.
    explicit HomeScreenState(PreferenceStore& store, QObject* parent = nullptr);
    ~HomeScreenState() override;

    // Start-up: settings first, then the first load.
    Q_INVOKABLE void initState();

    // Loads records: a text search, the browsed category, or the start page.
    QCoro::Task<> load(QString query = {});
    Q_INVOKABLE void startLoad(const QString& query = {});
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setCategoryFilter(const QString& category);
    QCoro::Task<> loadSettings();

    // Adds the record at `position` to the favorites or removes it, then says which.
    Q_INVOKABLE void toggleFav(int position);
    // Refreshes the favorite titles behind the tiles' hearts.
    void loadFavTitles();
    const QSet<QString>& favTitles() const { return m_favTitles; }

    // Shows a toast through the screen's messenger.
    Q_INVOKABLE void snack(const QString& text);

    // Filters: a state update each, no new request.
    Q_INVOKABLE void setGenreFilter(const QString& key);     // "" = any genre
    Q_INVOKABLE void setMinRating(const QVariant& step);      // null = any rating
    Q_INVOKABLE void setSizeFilter(const QString& key);
    Q_INVOKABLE void resetFilters();

    // A tap on sidebar entry `index`: categories first, then the fixed menu entries.
    // Returns the menu entry's label when a menu entry was tapped ("" otherwise), so the
    // view can open its screen.
    Q_INVOKABLE QString onSidebarTap(int index);
    // Grid or list; the choice is stored without waiting for the store.
    Q_INVOKABLE void toggleView();
    // What the settings screen reports after each stored change: reload with the last query.
    Q_INVOKABLE void applySettingsChange(const QStringList& categories, const QString& sort);
    // The window size decides the grid's column count.
    Q_INVOKABLE void setWindowSize(qreal width, qreal height);
    // The record behind a tile, for the details page.
    Q_INVOKABLE QVariantMap record(int position) const;
    // The record behind a tile in its stored JSON form, for the variants screen; "" out of range.
    Q_INVOKABLE QString recordJson(int position) const;

    QString genreKey() const;
    QVariant minRating() const;
    QString sizeFilter() const { return QString::fromStdString(m_filters.size); }
    bool hasActiveFilters() const { return m_filters.active(); }
    QString filterSummary() const;
    const FilterState& filters() const { return m_filters; }
    QString contentKind() const;
    QString contentMessage() const { return QString::fromStdString(m_plan.message); }
    const ContentPlan& plan() const { return m_plan; }
    ContentModel* content() { return &m_content; }
    int columns() const { return m_columns; }
    QVariantList rubrics() const;
    QVariantList menu() const;
    static QVariantList categoryOptions();
    static QVariantList genreOptions();
    static QVariantList ratingOptions();
    static QVariantList sizeOptions();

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
    // Whether a load has ended (loaded or failed) since start.
    bool hasFinishedLoad() const { return m_finishedLoads > 0; }

signals:
    void stateChanged();
    // The enabled categories changed: the sidebar's entries are rebuilt only then.
    void rubricsChanged();
    // A load ended, with or without records.
    void loadFinished();
    void toastRequested(const QString& text);

private:
    struct Fetched {
        std::vector<Torrent> records;
        std::vector<CategoryAnswer> categoryAnswers;   // the start page's only
    };
    QCoro::Task<Fetched> fetch(QString query);
    // One state update: recompute what the content area shows, then tell the views.
    void update();

    PreferenceStore& m_store;

    int m_sidebarIndex = -1;
    QString m_categoryFilter;
    QString m_sort;
    FilterState m_filters;
    QStringList m_enabledCategories;
    bool m_listView = false;
    bool m_loading = false;
    QString m_error;
    QString m_lastQuery;
    std::vector<Torrent> m_items;
    // Where each category's answer lies in m_items after a start page load.
    std::vector<CategoryAnswer> m_categoryAnswers;
    QSet<QString> m_favTitles;

    ContentPlan m_plan;
    ContentModel m_content;
    int m_columns = 4;
    quint64 m_itemsVersion = 0;
    int m_favListener = 0;

    // Loads may overlap; only the newest one's outcome reaches the screen.
    quint64 m_loadGeneration = 0;
    int m_finishedLoads = 0;
};

} // namespace velmor
