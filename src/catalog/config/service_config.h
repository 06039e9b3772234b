#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/config/secret_text.h"

namespace velmor::catalog {

// The catalog service's configuration file (JSON). Every key may be left out; the defaults
// are the members' initial values. Keys: listen, store, refresh_minutes, token / token_file,
// admin_password / admin_password_file,
// update_manifest, sources [{name, torznab, apikey / apikey_file}], tmdb {apikey / apikey_file,
// url, images, language}. Relative paths are read from the configuration file's folder.
struct ServiceConfig {
    struct Source {
        std::string name;
        std::string torznab;     // http(s) address of the indexer's Torznab API
        SecretText apikey;       // empty when the indexer takes none
    };
    struct Tmdb {
        SecretText apikey;       // empty: no enrichment
        std::string url = "https://api.themoviedb.org/3";
        std::string images = "https://image.tmdb.org/t/p/w342";
        std::string language = "ru-RU";
    };

    std::string listenHost = "127.0.0.1";
    int listenPort = 8091;
    std::string store = "sqlite:/var/lib/velmor/catalog.db";
    int refreshMinutes = 30;
    SecretText token;            // required when listenHost is not a loopback address
    SecretText adminPassword;    // the admin page's password; without one /admin is not served
    std::filesystem::path updateManifest; // empty: the bundled manifest
    std::vector<Source> sources;
    Tmdb tmdb;
};

// A configuration that cannot be used. what() reads "FILE: KEY: reason" (the key as a path,
// "sources[0].apikey_file"), and never holds a key's value.
class ConfigError : public std::runtime_error {
public:
    ConfigError(const std::string& file, const std::string& key, const std::string& reason);

    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

// Reads and checks the file; `defaults` gives the value of every key the file leaves out
// (the embedded service keeps its store in the user's data folder). Throws ConfigError.
ServiceConfig loadServiceConfig(const std::filesystem::path& file, const ServiceConfig& defaults = {});
// The same for the file's text; `file` names it in errors and anchors relative paths.
ServiceConfig parseServiceConfig(std::string_view text, const std::filesystem::path& file,
                                 const ServiceConfig& defaults = {});

// Whether a listen host is this machine only: 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackHost(std::string_view host);

} // namespace velmor::catalog
