#include "ui/home_screen_state.h"

#include <exception>
#include <memory>

#include <QPointer>

#include "core/vocabulary.h"
#include "platform/debug_log.h"
#include "platform/preference_store.h"
#include "services/search_api.h"

namespace velmor {
namespace {

QStringList defaultCategories()
{
    QStringList names;
    for (const auto& name : vocabulary::defaultEnabledCategories())
        names << QString::fromStdString(name);
    return names;
}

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

HomeScreenState::HomeScreenState(PreferenceStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_sort(QString::fromUtf8(vocabulary::defaultSort.data(), vocabulary::defaultSort.size()))
    , m_enabledCategories(defaultCategories())
{
}

void HomeScreenState::initState()
{
    // The first request already uses the stored sort and categories.
    [](QPointer<HomeScreenState> self) -> QCoro::Task<> {
        co_await self->loadSettings();
        if (self)
            co_await self->load();
    }(this);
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
    if (settings.enabledCategories)
        m_enabledCategories = *settings.enabledCategories;
    if (settings.sort)
        m_sort = *settings.sort;
    if (settings.listView)
        m_listView = *settings.listView;
    emit stateChanged();
}

QCoro::Task<std::vector<Torrent>> HomeScreenState::fetch(QString query)
{
    if (!query.isEmpty())
        co_return co_await SearchApi::search(query, m_sort);
    if (!m_categoryFilter.isEmpty())
        co_return co_await SearchApi::search(QString(), m_sort, m_categoryFilter);

    // The start page: the general feed plus one per enabled category, all at once,
    // joined in request order. The first failure to happen is the one reported.
    const QStringList categories = m_enabledCategories;
    const QString sort = m_sort;
    struct Join {
        std::vector<std::vector<Torrent>> results;
        std::exception_ptr firstError;
    };
    auto join = std::make_shared<Join>();
    join->results.resize(categories.size() + 1);

    auto one = [](std::shared_ptr<Join> join, qsizetype slot, QString sort,
                  QString category) -> QCoro::Task<> {
        try {
            join->results[slot] = co_await SearchApi::search(QString(), sort, category);
        } catch (...) {
            if (!join->firstError)
                join->firstError = std::current_exception();
        }
    };
    std::vector<QCoro::Task<>> running;
    running.push_back(one(join, 0, sort, QString()));
    for (qsizetype i = 0; i < categories.size(); ++i)
        running.push_back(one(join, i + 1, sort, categories[i]));
    for (auto& task : running)
        co_await task;

    if (join->firstError)
        std::rethrow_exception(join->firstError);
    std::vector<Torrent> all;
    for (auto& part : join->results)
        all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    co_return all;
}

QCoro::Task<> HomeScreenState::load(QString query)
{
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.clear();
    m_lastQuery = query;
    emit stateChanged();

    QPointer<HomeScreenState> self(this);
    std::vector<Torrent> records;
    std::exception_ptr failure;
    try {
        records = co_await fetch(query);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[vm-search] _load(\"") + query + QStringLiteral("\") ERROR: ")
                 + errorText(failure));
    if (!self)
        co_return;   // the screen is gone
    if (generation != m_loadGeneration)
        co_return;   // a newer load owns the screen now

    if (failure) {
        m_error = loadErrorText;
    } else {
        m_items = std::move(records);
    }
    m_loading = false;
    ++m_finishedLoads;
    emit stateChanged();
    emit loadFinished();
}

void HomeScreenState::startLoad(const QString& query)
{
    load(query);
}

void HomeScreenState::reload()
{
    load(m_lastQuery);
}

void HomeScreenState::setCategoryFilter(const QString& category)
{
    m_categoryFilter = category;
    emit stateChanged();
    load();
}

void HomeScreenState::snack(const QString& text)
{
    emit toastRequested(text);
}

QVariantList HomeScreenState::itemsForView() const
{
    QVariantList list;
    list.reserve(static_cast<qsizetype>(m_items.size()));
    for (const Torrent& t : m_items) {
        list.append(QVariantMap{
            {QStringLiteral("title"), QString::fromStdString(t.title)},
            {QStringLiteral("category"), QString::fromStdString(t.category)},
            {QStringLiteral("size"), QString::fromStdString(t.best().size)},
            {QStringLiteral("seeders"), static_cast<qint64>(t.seeders())},
        });
    }
    return list;
}

} // namespace velmor
