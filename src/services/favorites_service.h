#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include <nlohmann/json.hpp>

namespace velmor {

class PreferenceStore;

// The user's favorite catalog items, stored under one preference key as a JSON array of
// records (newest first), with change listeners. A favorite is known by its title. Calls run
// on the UI thread; each one reads the store again (no cache). A toggle holds a lock file for
// its read-change-write, so instances running side by side keep each other's changes.
// One per app; its listeners hear the toggles made through it.
class FavoritesService {
public:
    using Listener = std::function<void()>;

    // `storeFile`: the INI file of the store; empty: the user's store.
    explicit FavoritesService(QString storeFile = {});
    FavoritesService(const FavoritesService&) = delete;
    FavoritesService& operator=(const FavoritesService&) = delete;

    // The stored records; anything unreadable reads as no favorites.
    nlohmann::ordered_json::array_t read() const;
    // Adds the record (at the front) when no favorite has its title, else removes that one.
    // Returns whether it was added. Throws std::runtime_error when the store cannot write
    // or the lock cannot be had; the listeners then hear nothing.
    bool toggle(const nlohmann::ordered_json& record);

    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    struct Registration {
        int id;
        Listener listener;
    };

    std::unique_ptr<PreferenceStore> openStore() const;
    static nlohmann::ordered_json::array_t readFrom(const PreferenceStore& store);
    static void write(PreferenceStore& store, const nlohmann::ordered_json::array_t& list);
    void notify();

    QString m_storeFile;
    std::vector<Registration> m_listeners;
    int m_lastListenerId = 0;
};

} // namespace velmor
