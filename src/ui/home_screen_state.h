#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include "core/content_plan.h"
#include "core/torrent.h"
#include "ui/app_services.h"
#include "ui/back_to_exit.h"
#include "ui/content_model.h"
#include "ui/filter_options.h"
#include "ui/voice_search.h"

namespace velmor {

class ListeningRun;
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
    // The portrait filter sheet's chips: categories in the order of the setting, then the
    // genre, rating and size choices with their short labels.
    Q_PROPERTY(QVariantList sheetCategoryOptions READ sheetCategoryOptions NOTIFY rubricsChanged)
    Q_PROPERTY(QVariantList sheetGenreOptions READ sheetGenreOptions CONSTANT)
    Q_PROPERTY(QVariantList sheetRatingOptions READ sheetRatingOptions CONSTANT)
    Q_PROPERTY(QVariantList sheetSizeOptions READ sheetSizeOptions CONSTANT)
    // The text of the search field; it keeps the last search, typed or spoken.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    static inline const QString loadErrorText = QStringLiteral(
        "Не удалось загрузить раздачи. Проверьте интернет и нажмите «Повторить».");
    static inline const QString backToastText = BackToExit::toastText;
    static inline const QString speechUnavailableText = VoiceSearch::unavailableText;
    static constexpr qint64 backWindowUs = BackToExit::windowUs;
    using Clock = BackToExit::Clock;
    using SpeechFactory = VoiceSearch::SpeechFactory;

    // Uses the services' store (read at start), search client and favorites; they must
    // outlive this object.
    explicit HomeScreenState(const AppServices& services, QObject* parent = nullptr);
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

    // The search dialog. "Найти": the text trimmed, searched only when not empty; returns
    // whether a search started. Enter: the text exactly as typed, also when empty.
    Q_INVOKABLE bool searchFind(const QString& text);
    Q_INVOKABLE void searchSubmit(const QString& text);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // One voice search: a listening dialog (listeningStarted), then the recogniser's events;
    // the words heard are searched for.
    Q_INVOKABLE void startVoiceSearch() { m_voice.run(); }
    QCoro::Task<> voiceSearch() { return m_voice.run(); }
    // The recogniser is created at the first voice search; tests choose which.
    void setSpeechFactory(SpeechFactory factory) { m_voice.setSpeechFactory(std::move(factory)); }

    // A Back that reached the home screen: the first shows a toast, a second one within
    // two seconds asks to close the app (exitRequested).
    Q_INVOKABLE void onBackPressed() { m_backToExit.press(); }
    std::optional<qint64> lastBackPress() const { return m_backToExit.lastPress(); }
    void setClock(Clock clock) { m_backToExit.setClock(std::move(clock)); }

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
    static QVariantList categoryOptions() { return filter_options::categories(); }
    static QVariantList genreOptions() { return filter_options::genres(); }
    static QVariantList ratingOptions() { return filter_options::ratings(); }
    static QVariantList sizeOptions() { return filter_options::sizes(); }
    QVariantList sheetCategoryOptions() const { return filter_options::sheetCategories(m_enabledCategories); }
    static QVariantList sheetGenreOptions() { return filter_options::sheetGenres(); }
    static QVariantList sheetRatingOptions() { return filter_options::sheetRatings(); }
    static QVariantList sheetSizeOptions() { return filter_options::sheetSizes(); }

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
    void searchTextChanged();
    // A voice search began: the view shows the run's listening dialog.
    void listeningStarted(velmor::ListeningRun* run);
    // The user asked to close the app.
    void exitRequested();

private:
    struct Fetched {
        std::vector<Torrent> records;
        std::vector<CategoryAnswer> categoryAnswers;   // the start page's only
    };
    QCoro::Task<Fetched> fetch(QString query);
    // One state update: recompute what the content area shows, then tell the views.
    void update();

    PreferenceStore& m_store;
    SearchApi& m_search;
    FavoritesService& m_favorites;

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
    QString m_searchText;
    VoiceSearch m_voice;
    BackToExit m_backToExit;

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
