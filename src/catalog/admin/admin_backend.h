#pragma once

#include <string>
#include <vector>

#include "catalog/store/catalog_store.h"

namespace velmor::catalog {

// A Torznab source as the admin page lists it.
struct AdminSource {
    std::string name;
    std::string torznab;         // the address, without its key
    bool fromConfiguration = false;  // listed in the configuration file: shown, not removable here
    SourceStatus status;         // the last import; lastImportMs 0 when none yet
};

// What the admin page manages, implemented by the catalog service. Every call may run on any
// HTTP worker thread. Texts returned are shown to the admin as they are (escaped).
class AdminBackend {
public:
    virtual ~AdminBackend() = default;

    virtual std::vector<AdminSource> sources() const = 0;
    // "" when added; otherwise why not ("Источник с таким именем уже есть", a bad address...).
    virtual std::string addSource(const std::string& name, const std::string& torznab, const std::string& apikey) = 0;
    virtual std::string removeSource(const std::string& name) = 0;
    // Asks the source for its capabilities now; the result as one line.
    virtual std::string testSource(const std::string& name) = 0;
    virtual bool tmdbKeySet() const = 0;
    virtual std::string setTmdbKey(const std::string& key) = 0;
    // The app's answer for a text search ({"results":[...]}).
    virtual std::string search(const std::string& text) const = 0;
};

} // namespace velmor::catalog
