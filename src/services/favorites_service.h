#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace velmor {

class PreferenceStore;

// The user's favorite catalog items, stored under one preference key as a JSON array of
// records (newest first), with process-wide change listeners. A favorite is known by its
// title. Calls run on the UI thread; each one reads the store again (no cache). A toggle
// holds a lock file for its read-change-write, so instances running side by side keep each
// other's changes.
class FavoritesService {
public:
    using Listener = std::function<void()>;

    // The stored records; anything unreadable reads as no favorites.
    static nlohmann::ordered_json::array_t read();
    // Adds the record (at the front) when no favorite has its title, else removes that one.
    // Returns whether it was added. Throws std::runtime_error when the store cannot write
    // or the lock cannot be had; the listeners then hear nothing.
    static bool toggle(const nlohmann::ordered_json& record);

    // Returns an id for removeListener.
    static int addListener(Listener listener);
    static void removeListener(int id);

private:
    static nlohmann::ordered_json::array_t readFrom(const PreferenceStore& store);
    static void write(PreferenceStore& store, const nlohmann::ordered_json::array_t& list);
    static void notify();
};

} // namespace velmor
