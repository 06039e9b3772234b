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

FavoritesService::FavoritesService(QString storeFile)
    : m_storeFile(std::move(storeFile))
{
}

std::unique_ptr<PreferenceStore> FavoritesService::openStore() const
{
    return m_storeFile.isEmpty() ? std::make_unique<PreferenceStore>()
                                 : std::make_unique<PreferenceStore>(m_storeFile);
}

Json::array_t FavoritesService::read() const
{
    return readFrom(*openStore());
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
        const std::unique_ptr<PreferenceStore> opened = openStore();
        PreferenceStore& store = *opened;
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
    const std::vector<Registration> snapshot = m_listeners;
    for (const auto& registration : snapshot)
        registration.listener();
}

int FavoritesService::addListener(Listener listener)
{
    m_listeners.push_back({++m_lastListenerId, std::move(listener)});
    return m_lastListenerId;
}

void FavoritesService::removeListener(int id)
{
    std::erase_if(m_listeners, [id](const Registration& registration) { return registration.id == id; });
}

} // namespace velmor
