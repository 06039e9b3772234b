/*
 * Wraps one QSettings object, either the native per-user store or an INI file, and reads values
 * back with type checks suited to what QSettings returns. Reads answer nullopt for an absent key
 * and throw PreferenceTypeError for a value of another type. sync flushes and throws when
 * QSettings reports an error. readHomeSettings combines the three home-screen reads.
 */
#include "platform/preference_store.h"

namespace velmor {
namespace {

[[noreturn]] void typeError(const QString& key, const char* expected, const QVariant& value)
{
    // For example, vmr_list holding the text "yes" gives: preference 'vmr_list' must be a boolean,
    // got QString.
    throw PreferenceTypeError(QStringLiteral("preference '%1' must be %2, got %3")
                                  .arg(key, QLatin1String(expected),
                                       QLatin1String(value.typeName()))
                                  .toStdString());
}

} // namespace

PreferenceStore::PreferenceStore()
{
    const QString path = overridePath();
    // An unset or empty variable selects the native store under organisation and application
    // "velmor"; otherwise an INI file at that path.
    m_settings = path.isEmpty()
        ? std::make_unique<QSettings>(QStringLiteral("velmor"), QStringLiteral("velmor"))
        : std::make_unique<QSettings>(path, QSettings::IniFormat);
}

PreferenceStore::PreferenceStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

QString PreferenceStore::overridePath()
{
    return qEnvironmentVariable("VELMOR_SETTINGS_FILE");
}

// The INI format keeps no types: a one-element list reads back as a string, and booleans
// come back as the text "true" or "false". Those forms are accepted; anything else is not.
std::optional<QString> PreferenceStore::readString(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    // Only QString passes; a stored list of two strings reads back as QStringList and throws.
    if (value.typeId() != QMetaType::QString)
        typeError(key, "a string", value);
    return value.toString();
}

std::optional<bool> PreferenceStore::readBool(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    // Native formats give Bool; INI gives the text "true" or "false"; "1" or "yes" throws.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    typeError(key, "a boolean", value);
}

std::optional<QStringList> PreferenceStore::readStringList(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // A one-element list written to INI reads back as a string: "a" becomes ["a"].
        return QStringList{value.toString()};
    case QMetaType::UnknownType:   // how an empty list is stored
        return QStringList{};
    default:
        typeError(key, "a list of strings", value);
    }
}

void PreferenceStore::writeString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::writeBool(const QString& key, bool value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::writeStringList(const QString& key, const QStringList& value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::remove(const QString& key)
{
    m_settings->remove(key);
}

void PreferenceStore::sync()
{
    m_settings->sync();
    // Status is checked after sync: an unwritable file leaves an error status, which throws.
    if (m_settings->status() != QSettings::NoError)
        throw std::runtime_error("the preference store could not be written");
}

QString PreferenceStore::fileName() const
{
    return m_settings->fileName();
}

HomeSettings readHomeSettings(const PreferenceStore& store)
{
    HomeSettings settings;
    // All three reads run before any field is set, so a type error in any of them leaves the
    // caller with no partial settings.
    const auto categories = store.readStringList(prefs::categories);
    const auto sort = store.readString(prefs::sort);
    const auto listView = store.readBool(prefs::listView);
    // An empty list or string counts as not set, so the home screen keeps its default.
    if (categories && !categories->isEmpty())
        settings.enabledCategories = categories;
    if (sort && !sort->isEmpty())
        settings.sort = sort;
    settings.listView = listView;
    return settings;
}

} // namespace velmor
