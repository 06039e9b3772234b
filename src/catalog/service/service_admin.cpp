/*
 * Carries out the admin page's actions against the store and this process's importer, turning each
 * outcome into a message for the page. Actions that change something return an empty string on
 * success and a message otherwise; store errors are caught and reported rather than thrown. Adding
 * a source or a TMDB key asks the importer for an early import.
 */
#include "catalog/service/service_admin.h"

#include <algorithm>
#include <chrono>

#include "catalog/service/catalog_importer.h"

namespace velmor::catalog {
namespace {

// One line of visible characters: no blanks, no control characters.
bool oneWord(const std::string& text)
{
    // The byte is read unsigned, so UTF-8 bytes pass; an empty string also passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

bool webAddress(const std::string& text)
{
    return (text.starts_with("http://") || text.starts_with("https://")) && text.size() <= 2048 && oneWord(text)
           && text.find("://", 0) + 3 < text.size();
}

} // namespace

ServiceAdmin::ServiceAdmin(const ServiceConfig& config, std::shared_ptr<CatalogStore> store, CatalogImporter& importer)
    : m_config(config), m_store(std::move(store)), m_importer(importer)
{
}

std::vector<AdminSource> ServiceAdmin::sources() const
{
    std::vector<AdminSource> listed;
    for (const ServiceConfig::Source& source : m_config.sources)
        listed.push_back({source.name, source.torznab, true, {source.name, 0, 0, {}}});
    try {
        for (const ManagedSource& source : m_store->managedSources())
            listed.push_back({source.name, source.torznab, false, {source.name, 0, 0, {}}});
        const auto statuses = m_store->importStatus();
        for (AdminSource& source : listed)
            for (const SourceStatus& status : statuses)
                if (status.source == source.name)
                    source.status = status;
    } catch (const StoreError& e) {
        // On a store error an extra row carrying the error text is appended; the configured
        // sources are still listed.
        listed.push_back({"хранилище", "", true, {"", 0, 0, e.what()}});
    }
    return listed;
}

std::string ServiceAdmin::addSource(const std::string& name, const std::string& torznab, const std::string& apikey)
{
    // The limit is in bytes, so a name in Cyrillic gets about 32 letters.
    if (name.empty() || name.size() > 64)
        return "Нужно имя не длиннее 64 знаков";
    if (!webAddress(torznab))
        return "Адрес Torznab должен начинаться с http:// или https://";
    if (!oneWord(apikey) || apikey.size() > 512)
        return "Ключ API — одна строка без пробелов";
    const bool configured = std::any_of(m_config.sources.begin(), m_config.sources.end(),
                                        [&](const ServiceConfig::Source& s) { return s.name == name; });
    try {
        // A name is refused when it matches a configured source or the store already holds it.
        if (configured || !m_store->addManagedSource({name, torznab, apikey}))
            return "Источник с таким именем уже есть";
    } catch (const StoreError& e) {
        return std::string("Не сохранено: ") + e.what();
    }
    m_importer.importSoon();
    return {};
}

std::string ServiceAdmin::removeSource(const std::string& name)
{
    try {
        // Only sources kept in the store can be removed; a configured name is reported as not
        // found.
        if (!m_store->removeManagedSource(name))
            return "Такого источника нет среди добавленных здесь";
    } catch (const StoreError& e) {
        return std::string("Не удалено: ") + e.what();
    }
    return {};
}

std::string ServiceAdmin::testSource(const std::string& name)
{
    return m_importer.testSourceAndWait(name, std::chrono::seconds(20));
}

bool ServiceAdmin::tmdbKeySet() const
{
    try {
        // A stored key wins even when empty, which reports no key; only a missing setting or a
        // store error falls back to the configuration.
        if (const auto stored = m_store->setting("tmdb_apikey"))
            return !stored->empty();
    } catch (const StoreError&) {
    }
    return !m_config.tmdb.apikey.empty();
}

std::string ServiceAdmin::setTmdbKey(const std::string& key)
{
    if (!oneWord(key) || key.size() > 512)
        return "Ключ TMDB — одна строка без пробелов";
    try {
        m_store->putSetting("tmdb_apikey", key);
    } catch (const StoreError& e) {
        return std::string("Не сохранено: ") + e.what();
    }
    m_importer.importSoon();   // the next round of details uses it
    return {};
}

std::string ServiceAdmin::search(const std::string& text) const
{
    try {
        // Store errors give an empty answer.
        return m_store->search({text, SortKey::Seeds, ""});
    } catch (const StoreError& e) {
        return {};
    }
}

} // namespace velmor::catalog
