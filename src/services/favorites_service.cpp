#include "services/favorites_service.h"

#include <utility>
#include <vector>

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

std::string titleOf(const Json& record)
{
    auto it = record.find("title");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Json::array_t FavoritesService::read()
{
    std::optional<QString> text;
    try {
        text = PreferenceStore().readString(prefs::favorites);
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
    auto list = read();
    const std::string title = titleOf(record);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (titleOf(*it) == title) {
            list.erase(it);
            write(list);
            return false;
        }
    }
    list.insert(list.begin(), record);
    write(list);
    return true;
}

void FavoritesService::write(const Json::array_t& list)
{
    PreferenceStore store;
    store.writeString(prefs::favorites, QString::fromStdString(Json(list).dump()));
    store.sync();
    notify();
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
