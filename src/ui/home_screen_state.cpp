/*
 * Drives the catalog home screen: it loads records through the search service, keeps copies of the
 * settings, the favorite titles, the client-side filters and the layout choices, and turns each
 * change into one state update. Each mutator changes fields and then calls update(), which
 * rebuilds the content plan and model from the whole state and emits stateChanged once. Loads are
 * coroutines that may overlap: a generation counter lets only the newest one write its result, and
 * a QPointer guard stops a finished request from touching a destroyed screen. initState reads the
 * settings before the first request and registers the favorites listener that the destructor
 * removes.
 */
#include "ui/home_screen_state.h"

#include <exception>
#include <memory>

#include <QPointer>

#include "core/vocabulary.h"
#include "platform/debug_log.h"
#include "platform/preference_store.h"
#include "services/favorites_service.h"
#include "services/search_api.h"
#include "ui/filter_options.h"
#include "ui/listening_run.h"
#include "ui/tile_data.h"

namespace velmor {
namespace {

// Converts the vocabulary's default enabled categories to Qt strings, keeping their order; they
// stay in use until loadSettings finds a stored list.
QStringList defaultCategories()
{
    QStringList names;
    for (const auto& name : vocabulary::defaultEnabledCategories())
        names << QString::fromStdString(name);
    return names;
}

// Rethrows the captured exception only to read it: a std::exception gives its what() text as
// UTF-8, anything else gives the fixed fallback. The only caller passes it only after a failure
// was captured.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Binds references to the services' store, search client and favorites, which must outlive the
// screen; sort and categories start from the vocabulary defaults.
HomeScreenState::HomeScreenState(const AppServices& services, QObject* parent)
    : QObject(parent)
    , m_store(*services.store)
    , m_search(*services.search)
    , m_favorites(*services.favorites)
    , m_sort(QString::fromUtf8(vocabulary::defaultSort.data(), vocabulary::defaultSort.size()))
    , m_enabledCategories(defaultCategories())
    , m_voice(*services.store)
{
    // Voice search and Back handling report through this object's signals, so the view connects
    // only to HomeScreenState.
    connect(&m_voice, &VoiceSearch::listeningStarted, this, &HomeScreenState::listeningStarted);
    connect(&m_voice, &VoiceSearch::toastRequested, this, &HomeScreenState::snack);
    // The words heard fill the search field and are searched as they are; the task load returns is
    // not awaited, so the search runs on by itself.
    connect(&m_voice, &VoiceSearch::heard, this, [this](const QString& text) {
        setSearchText(text);
        load(text);
    });
    connect(&m_backToExit, &BackToExit::toastRequested, this, &HomeScreenState::snack);
    connect(&m_backToExit, &BackToExit::exitRequested, this, &HomeScreenState::exitRequested);
}

HomeScreenState::~HomeScreenState()
{
    // Zero means initState never registered a listener; removing it here stops the favorites
    // service from calling into a destroyed object.
    if (m_favListener != 0)
        m_favorites.removeListener(m_favListener);
}

void HomeScreenState::initState()
{
    // The first request already uses the stored sort and categories.
    [](QPointer<HomeScreenState> self) -> QCoro::Task<> {
        // Called while the screen certainly exists; the check after the await covers its
        // destruction while the settings were read.
        co_await self->loadSettings();
        if (self)
            co_await self->load();
    }(this);
    // The listener refreshes the hearts whenever the favorites change; the direct call fills them
    // once at start.
    m_favListener = m_favorites.addListener([this] { loadFavTitles(); });
    loadFavTitles();
}

// A favorite without a string title adds an empty string. When the new set equals the current one
// no state update runs, so repeated listener calls do not rebuild the content.
void HomeScreenState::loadFavTitles()
{
    QSet<QString> titles;
    for (const auto& record : m_favorites.read()) {
        auto title = record.find("title");
        titles.insert(title != record.end() && title->is_string()
                          ? QString::fromStdString(title->get<std::string>())
                          : QString());
    }
    if (titles == m_favTitles)
        return;
    m_favTitles = std::move(titles);
    update();
}

// Positions outside the items are ignored. A toggle that throws is logged and shows no toast;
// otherwise the hearts refresh and the toast names the result that toggle returned.
void HomeScreenState::toggleFav(int position)
{
    if (position < 0 || position >= itemCount())
        return;
    bool added = false;
    try {
        added = m_favorites.toggle(m_items[static_cast<std::size_t>(position)].toJson());
    } catch (const std::exception& e) {
        qWarning().noquote() << "favorite toggle failed:" << e.what();
        return;
    }
    loadFavTitles();
    snack(added ? QStringLiteral("Добавлено") : QStringLiteral("Удалено"));
}

QCoro::Task<> HomeScreenState::loadSettings()
{
    // A wrongly typed value anywhere leaves every default, silently.
    HomeSettings settings;
    try {
        settings = readHomeSettings(m_store);
    } catch (const std::exception&) {
        co_return;
    }
    // Each setting is applied only when stored; rubricsChanged fires only for the categories, the
    // one setting the sidebar and sheet entries depend on.
    if (settings.enabledCategories) {
        m_enabledCategories = *settings.enabledCategories;
        emit rubricsChanged();
    }
    if (settings.sort)
        m_sort = *settings.sort;
    if (settings.listView)
        m_listView = *settings.listView;
    // One update covers all three settings; no request starts here, initState loads afterwards.
    update();
}

QCoro::Task<HomeScreenState::Fetched> HomeScreenState::fetch(QString query)
{
    // One request for a text search or a category page. (No co_await inside a braced
    // initialiser or beside a temporary: GCC destroys such temporaries twice.)
    if (!query.isEmpty() || !m_categoryFilter.isEmpty()) {
        // A text query wins over the browsed category: the category goes to the service only when
        // the query is empty, so query "x" with a category filter searches the text alone.
        const QString category = query.isEmpty() ? m_categoryFilter : QString();
        Fetched one;
        one.records = co_await m_search.search(query, m_sort, category);
        co_return one;
    }

    // The start page: the general feed plus one per enabled category, all at once,
    // joined in request order. The first failure to happen is the one reported.
    const QStringList categories = m_enabledCategories;
    // Sort and categories are copied before any await, so a settings change during the requests
    // cannot change which slot stands for which category.
    const QString sort = m_sort;
    struct Join {
        std::vector<std::vector<Torrent>> results;
        std::exception_ptr firstError;
    };
    // Shared by all request tasks: slot 0 holds the general feed, slot i+1 the i-th enabled
    // category.
    auto join = std::make_shared<Join>();
    join->results.resize(categories.size() + 1);

    // Captureless, with parameters by value, so each coroutine frame owns its copies. Each request
    // catches its own failure so every task still runs to its end; only the first failure stored
    // is kept.
    auto one = [](const SearchApi& search, std::shared_ptr<Join> join, qsizetype slot, QString sort,
                  QString category) -> QCoro::Task<> {
        try {
            join->results[slot] = co_await search.search(QString(), sort, category);
        } catch (...) {
            if (!join->firstError)
                join->firstError = std::current_exception();
        }
    };
    // All tasks are created before the first await, so the requests run together; awaiting them in
    // order then waits for the slowest.
    std::vector<QCoro::Task<>> running;
    running.push_back(one(m_search, join, 0, sort, QString()));
    for (qsizetype i = 0; i < categories.size(); ++i)
        running.push_back(one(m_search, join, i + 1, sort, categories[i]));
    for (auto& task : running)
        co_await task;

    // Any failure fails the whole start page, even when the other requests succeeded.
    if (join->firstError)
        std::rethrow_exception(join->firstError);
    Fetched all;
    // Joins the slots in order and records each category's range in the joined list: a feed of 10
    // with categories A of 5 and B of 3 gives A at [10,15) and B at [15,18). The feed gets no
    // range.
    for (std::size_t slot = 0; slot < join->results.size(); ++slot) {
        auto& part = join->results[slot];
        const std::size_t begin = all.records.size();
        all.records.insert(all.records.end(), std::make_move_iterator(part.begin()),
                           std::make_move_iterator(part.end()));
        if (slot > 0)
            all.categoryAnswers.push_back({categories[qsizetype(slot - 1)].toStdString(), begin,
                                           all.records.size()});
    }
    co_return all;
}

QCoro::Task<> HomeScreenState::load(QString query)
{
    // Each call takes a new generation, shows the progress state and remembers the query that
    // reload repeats.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.clear();
    m_lastQuery = query;
    update();

    // Lets the code after the await tell whether the screen was destroyed meanwhile.
    QPointer<HomeScreenState> self(this);
    Fetched fetched;
    std::exception_ptr failure;
    // The failure is only captured here, so it can be logged and handled after the guards below.
    try {
        fetched = co_await fetch(query);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged even when the guards below drop the outcome.
    if (failure)
        debugLog(QStringLiteral("[vm-search] _load(\"") + query + QStringLiteral("\") ERROR: ")
                 + errorText(failure));
    if (!self)
        co_return;   // the screen is gone
    if (generation != m_loadGeneration)
        co_return;   // a newer load owns the screen now

    // A failure leaves m_items as they were and sets the error text; a success replaces them and
    // bumps the items version passed to the model.
    if (failure) {
        m_error = loadErrorText;
    } else {
        m_items = std::move(fetched.records);
        m_categoryAnswers = std::move(fetched.categoryAnswers);
        ++m_itemsVersion;
    }
    m_loading = false;
    // Counted for both outcomes; hasFinishedLoad reads it.
    ++m_finishedLoads;
    update();
    emit loadFinished();
}

// An entry for the view that starts a load without awaiting it.
void HomeScreenState::startLoad(const QString& query)
{
    load(query);
}

// Repeats the last query; an empty one fetches the current category page or the start page again.
void HomeScreenState::reload()
{
    load(m_lastQuery);
}

// The update shows the new filter before the request; load() with no query then fetches that
// category's page, or the start page when the category is empty.
void HomeScreenState::setCategoryFilter(const QString& category)
{
    m_categoryFilter = category;
    update();
    load();
}

void HomeScreenState::snack(const QString& text)
{
    emit toastRequested(text);
}

// Rebuilds from all current fields, not from what changed: planContent decides what the area
// shows, then the model rebuilds from the plan, items, layout and favorite titles.
void HomeScreenState::update()
{
    ContentInput input;
    input.loading = m_loading;
    input.error = m_error.toStdString();
    input.lastQuery = m_lastQuery.toStdString();
    input.categoryFilter = m_categoryFilter.toStdString();
    input.filters = m_filters;
    input.categoryAnswers = m_categoryAnswers;
    for (const QString& name : m_enabledCategories)
        input.enabledCategories.push_back(name.toStdString());
    m_plan = planContent(input, m_items);
    m_content.rebuild(m_plan, m_items, m_itemsVersion, m_listView, m_columns, m_favTitles);
    emit stateChanged();
}

QString HomeScreenState::contentKind() const
{
    // Maps the plan kind to the strings the view compares; the empty string after the switch
    // covers any other value.
    switch (m_plan.kind) {
    case ContentPlan::Kind::Progress: return QStringLiteral("progress");
    case ContentPlan::Kind::Error: return QStringLiteral("error");
    case ContentPlan::Kind::Empty: return QStringLiteral("empty");
    case ContentPlan::Kind::Sections: return QStringLiteral("sections");
    }
    return {};
}

void HomeScreenState::setGenreFilter(const QString& key)
{
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    // A key that does not parse as an integer, the empty key included, clears the genre filter;
    // "28" sets genre 28.
    m_filters.genre = !ok ? std::nullopt : std::optional<std::int64_t>(id);
    update();
}

void HomeScreenState::setMinRating(const QVariant& step)
{
    m_filters.minRating = step.isNull() || !step.isValid() ? std::nullopt
                                                           : std::optional<double>(step.toDouble());
    update();
}

void HomeScreenState::setSizeFilter(const QString& key)
{
    // Stored as given; like the other filters it changes only the state update, not the request.
    m_filters.size = key.toStdString();
    update();
}

void HomeScreenState::resetFilters()
{
    m_filters = FilterState{};
    update();
}

QString HomeScreenState::genreKey() const
{
    return m_filters.genre ? QString::number(*m_filters.genre) : QString();
}

QVariant HomeScreenState::minRating() const
{
    return m_filters.minRating ? QVariant(*m_filters.minRating) : QVariant();
}

QString HomeScreenState::filterSummary() const
{
    return QString::fromStdString(velmor::filterSummary(m_filters));
}

QVariantList HomeScreenState::rubrics() const
{
    // The fixed table order; the order of the setting plays no part here.
    QVariantList entries;
    for (const auto& category : vocabulary::categories) {
        const QString name = QString::fromUtf8(category.name.data(), category.name.size());
        // Only enabled categories appear, so sidebar indices count within this filtered list.
        if (m_enabledCategories.contains(name))
            entries.append(QVariantMap{{QStringLiteral("name"), name},
                                       {QStringLiteral("icon"), QString::fromUtf8(category.icon.data(), category.icon.size())}});
    }
    return entries;
}

QVariantList HomeScreenState::menu() const
{
    return {QVariantMap{{QStringLiteral("name"), QStringLiteral("Настройки")},
                        {QStringLiteral("icon"), QStringLiteral("settings")}}};
}

// An index below the rubric count selects that category and loads it; the next indices point into
// menu(), so with 3 rubrics index 3 returns the first menu label. The index is stored in every
// case, even one outside both lists.
QString HomeScreenState::onSidebarTap(int index)
{
    const QVariantList categories = rubrics();
    m_sidebarIndex = index;
    if (index >= 0 && index < categories.size()) {
        m_categoryFilter = categories[index].toMap().value(QStringLiteral("name")).toString();
        update();
        load();
        return {};
    }
    update();
    const QVariantList entries = menu();
    const qsizetype j = index - categories.size();
    return j >= 0 && j < entries.size() ? entries[j].toMap().value(QStringLiteral("name")).toString()
                                        : QString();
}

void HomeScreenState::toggleView()
{
    m_listView = !m_listView;
    update();
    // QSettings keeps the value in memory and writes the file later: nothing waits here,
    // and a store that cannot write leaves the view switched all the same.
    m_store.writeBool(prefs::listView, m_listView);
}

void HomeScreenState::applySettingsChange(const QStringList& categories, const QString& sort)
{
    if (m_enabledCategories != categories) {
        m_enabledCategories = categories;
        emit rubricsChanged();
    }
    m_sort = sort;
    // A browsed category the new settings disabled is dropped with the sidebar selection, so the
    // reload cannot request a hidden category.
    if (!m_categoryFilter.isEmpty() && !categories.contains(m_categoryFilter)) {
        m_categoryFilter.clear();
        m_sidebarIndex = -1;
    }
    update();
    // Reloads even when nothing changed, since the sort is always applied.
    load(m_lastQuery);
}

void HomeScreenState::setWindowSize(qreal width, qreal height)
{
    const int columns = gridColumns(width, height);
    // Only a change in the column count triggers an update, so resizing within one count rebuilds
    // nothing.
    if (columns == m_columns)
        return;
    m_columns = columns;
    update();
}

QVariantMap HomeScreenState::record(int position) const
{
    if (position < 0 || position >= itemCount())
        return {};
    const Torrent& t = m_items[static_cast<std::size_t>(position)];
    // The tile's map gains the overview and the record's own position, so the details page can
    // refer back to it.
    QVariantMap map = tileData(t);
    map.insert(QStringLiteral("overview"), QString::fromStdString(t.overview));
    map.insert(QStringLiteral("record"), position);
    return map;
}

QString HomeScreenState::recordJson(int position) const
{
    if (position < 0 || position >= itemCount())
        return {};
    return QString::fromStdString(m_items[static_cast<std::size_t>(position)].toJson().dump());
}

bool HomeScreenState::searchFind(const QString& text)
{
    // The trimmed text is what gets searched; the field's text is left as typed.
    const QString query = text.trimmed();
    if (query.isEmpty())
        return false;
    load(query);
    return true;
}

void HomeScreenState::searchSubmit(const QString& text)
{
    // Exactly as typed: spaces go to the service, an empty text reloads the default feed.
    load(text);
}

void HomeScreenState::setSearchText(const QString& text)
{
    // An unchanged text sends no signal.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

} // namespace velmor
