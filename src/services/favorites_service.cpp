#include "services/favorites_service.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "core/favorites_value.h"
#include "platform/preference_store.h"

namespace velmor {
namespace {

struct Registration {
    int id;
    FavoritesService::Listener listener;
};

std::vector<Registration>& listeners()
{
    static std::vector<Registration> all;
    return all;
}

// The order of keys is part of the stored form, so records stay ordered_json throughout.
using Json = nlohmann::ordered_json;

// How long a toggle waits for another instance's toggle; each holds the lock for one
// read and one write of the store.
constexpr int kLockWaitMs = 5000;

// Held around a toggle's read-change-write, so that two running instances (or an instance
// and a tool) never write back a list the other has changed meanwhile. It lies beside the
// store's file, under a name of its own: the store locks its file itself while it writes.
class FavoritesLock {
public:
    explicit FavoritesLock(const PreferenceStore& store)
        : m_lock(store.fileName() + QStringLiteral(".favorites-lock"))
    {
        QDir().mkpath(QFileInfo(store.fileName()).absolutePath());
        if (!m_lock.tryLock(kLockWaitMs))
            throw std::runtime_error(m_lock.error() == QLockFile::LockFailedError
                                         ? "the favorites are being changed by another instance"
                                         : "the favorites lock file cannot be created");
    }

private:
    QLockFile m_lock;
};

std::string titleOf(const Json& record)
{
    auto it = record.find("title");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Json::array_t FavoritesService::read()
{
    return readFrom(PreferenceStore());
}

Json::array_t FavoritesService::readFrom(const PreferenceStore& store)
{
    std::optional<QString> text;
    try {
        text = store.readString(prefs::favorites);
    } catch (const PreferenceTypeError&) {
        return {};
    }
    if (!text || text->isEmpty())
        return {};
    const QByteArray bytes = text->toUtf8();
    return favoritesFromText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool FavoritesService::toggle(const Json& record)
{
    bool added = true;
    {
        PreferenceStore store;
        const FavoritesLock lock(store);
        // Read again now that the lock is held: what another instance wrote before is kept.
        store.sync();
        auto list = readFrom(store);
        const std::string title = titleOf(record);
        auto stored = std::find_if(list.begin(), list.end(), [&](const Json& entry) { return titleOf(entry) == title; });
        added = stored == list.end();
        if (added)
            list.insert(list.begin(), record);
        else
            list.erase(stored);
        write(store, list);
    }
    notify();
    return added;
}

void FavoritesService::write(PreferenceStore& store, const Json::array_t& list)
{
    store.writeString(prefs::favorites, QString::fromStdString(Json(list).dump()));
    store.sync();
}

void FavoritesService::notify()
{
    // A snapshot: listeners added or removed meanwhile change only later notifications.
    const std::vector<Registration> snapshot = listeners();
    for (const auto& registration : snapshot)
        registration.listener();
}

int FavoritesService::addListener(Listener listener)
{
    static int nextId = 0;
    listeners().push_back({++nextId, std::move(listener)});
    return nextId;
}

void FavoritesService::removeListener(int id)
{
    auto& all = listeners();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->id == id) {
            all.erase(it);
            return;
        }
    }
}

} // namespace velmor
