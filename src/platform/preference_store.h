#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QSettings>
#include <QString>
#include <QStringList>

namespace velmor {

// A stored value of another type than its key holds.
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preference store: strings, booleans and string lists by key, on QSettings.
// Absent keys read as nullopt; a value of the wrong type throws PreferenceTypeError.
class PreferenceStore {
public:
    PreferenceStore();                              // the user's store
    explicit PreferenceStore(const QString& iniPath); // a store in a given file (tests)

    std::optional<QString> readString(const QString& key) const;
    std::optional<bool> readBool(const QString& key) const;
    std::optional<QStringList> readStringList(const QString& key) const;

    void writeString(const QString& key, const QString& value);
    void writeBool(const QString& key, bool value);
    void writeStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);
    // Flushes to disk; throws std::runtime_error when the store cannot be written.
    void sync();

    // The file the store lives in (on Linux the native store is a file too).
    QString fileName() const;

    // Where tests point the default store: $VELMOR_SETTINGS_FILE when set.
    static QString overridePath();

private:
    std::unique_ptr<QSettings> m_settings;
};

// The keys and their defaults.
namespace prefs {
inline const QString categories = QStringLiteral("vmr_categories");
inline const QString sort = QStringLiteral("vmr_sort");
inline const QString listView = QStringLiteral("vmr_list");
inline const QString favorites = QStringLiteral("vmr_favorites");
inline const QString watchAction = QStringLiteral("pref_watch_action");
inline const QString downloadAction = QStringLiteral("pref_download_action");
inline const QString engine = QStringLiteral("pref_engine");
// The search service's base address; empty or absent: the embedded catalog.
inline const QString serviceUrl = QStringLiteral("vmr_service_url");
// The most the built-in engine's saved torrents may take, in whole MiB (see engine_init.h).
inline const QString engineCacheMegabytes = QStringLiteral("pref_engine_cache_mb");
// The desktop speech recogniser's command line (see command_speech_recognizer.h).
inline const QString speechCommand = QStringLiteral("vmr_speech_command");
// A TorrServer on this machine or the network: its address, and the user and password of
// its basic auth (empty: none).
inline const QString torrServerUrl = QStringLiteral("vmr_torrserver_url");
inline const QString torrServerUser = QStringLiteral("vmr_torrserver_user");
inline const QString torrServerPassword = QStringLiteral("vmr_torrserver_password");
} // namespace prefs

// What the home screen takes from the store at start; each field only when it applies.
struct HomeSettings {
    std::optional<QStringList> enabledCategories;   // present and not empty
    std::optional<QString> sort;                    // present and not empty
    std::optional<bool> listView;                   // present
};

// Reads the three home keys by the start-up rules. Throws on a wrongly typed value,
// so the caller keeps every default.
HomeSettings readHomeSettings(const PreferenceStore& store);

} // namespace velmor
