/*
 * Turns the JSON text of the catalog service's configuration into a ServiceConfig that starts as a
 * copy of the caller's defaults and takes each key the file gives. loadServiceConfig reads the
 * file within a size limit and passes its text to parseServiceConfig. That function parses it and
 * walks the top-level object with an ObjectReader, which it passes to the per-section helpers.
 * Each nested object (each source, tmdb) gets a reader of its own whose path prefixes its error
 * keys. Every reader records the keys it asked for, and its finish() rejects all others, so each
 * section's reads must come before its finish(); any problem ends the parse with a ConfigError
 * naming the file and the key path.
 */
#include "catalog/config/service_config.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace velmor::catalog {
namespace {

using nlohmann::json;

// 1 << 20 is 1,048,576 bytes; the whole configuration file must fit within it.
constexpr std::uintmax_t maxConfigBytes = 1 << 20;
// Checked against a key file's size before any of its text is read.
constexpr std::uintmax_t maxKeyFileBytes = 4096;
// Upper bound on a source name's length in bytes, checked in readSource.
constexpr std::size_t maxSourceNameBytes = 64;

// Reads one JSON object of the file, naming each key by its path in errors, and refuses keys
// it does not know (a misspelt key would otherwise be a silent default).
class ObjectReader {
public:
    // Keeps references to the JSON object and the file path, not copies, so both must outlive the
    // reader; a value that is not an object fails at once, with the reader's own path as the key.
    ObjectReader(const json& object, std::string path, const std::filesystem::path& file)
        : m_object(object), m_path(std::move(path)), m_file(file)
    {
        if (!object.is_object())
            fail("", "expected an object");
    }

    // Always throws; the key is joined to the reader's path, so fail("apikey", ...) on the reader
    // for sources[2] names "sources[2].apikey".
    [[noreturn]] void fail(std::string_view key, const std::string& reason) const
    {
        throw ConfigError(m_file.string(), keyPath(key), reason);
    }

    // An empty key names the object itself; at the top level, whose path is empty, the key stands
    // alone.
    std::string keyPath(std::string_view key) const
    {
        if (m_path.empty())
            return std::string(key);
        return key.empty() ? m_path : m_path + "." + std::string(key);
    }

    // Marks the key as known before looking it up, so a key that is absent still counts as read
    // for finish(); a JSON null is treated as absent, and callers then fall back to their default.
    const json* find(std::string_view key)
    {
        m_known.insert(std::string(key));
        const auto it = m_object.find(key);
        return it == m_object.end() || it->is_null() ? nullptr : &*it;
    }

    // Absent or null gives nullopt; a value of any other JSON type fails instead of falling back.
    std::optional<std::string> string(std::string_view key)
    {
        const json* value = find(key);
        if (value == nullptr)
            return std::nullopt;
        if (!value->is_string())
            fail(key, "expected a string");
        return value->get<std::string>();
    }

    // Only JSON integers pass, so 30.0 or "30" fail; the range is checked on the 64-bit value
    // before narrowing, so 5000000000 gets the range message instead of wrapping.
    std::optional<int> integer(std::string_view key, int low, int high)
    {
        const json* value = find(key);
        if (value == nullptr)
            return std::nullopt;
        if (!value->is_number_integer())
            fail(key, "expected a whole number");
        const auto number = value->get<std::int64_t>();
        if (number < low || number > high)
            fail(key, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int>(number);
    }

    // A secret given inline (`key`) or in a file of its own (`key`_file), not both.
    std::optional<SecretText> secret(const std::string& key)
    {
        // Both names are read, and so marked known, before either is checked; an inline value must
        // then be one line with no blanks.
        const auto inline_ = string(key);
        const auto fileName = string(key + "_file");
        if (inline_ && fileName)
            fail(key, "give either \"" + key + "\" or \"" + key + "_file\", not both");
        if (inline_) {
            if (!singleLine(*inline_))
                fail(key, "expected one line without blanks");
            return SecretText(*inline_);
        }
        if (!fileName)
            return std::nullopt;
        // A relative file name is taken from the configuration file's folder.
        return SecretText(readKeyFile(key + "_file", resolve(*fileName)));
    }

    // Example: "keys/tmdb" in /etc/velmor/catalog.json gives /etc/velmor/keys/tmdb; an absolute
    // name stays as given.
    std::filesystem::path resolve(const std::string& name) const
    {
        const std::filesystem::path path(name);
        return path.is_absolute() ? path : m_file.parent_path() / path;
    }

    // Called last: any key of the object that nothing read is a mistake.
    void finish() const
    {
        for (const auto& [key, value] : m_object.items()) {
            // Only keys passed to find(), directly or through string(), integer() or secret(), are
            // known here.
            if (!m_known.contains(key))
                fail(key, "unknown key");
        }
    }

private:
    // True only for non-empty text with no byte at or below 0x20 (space, tab, line ends, other
    // controls) and no DEL; bytes above 0x7F, as in UTF-8, pass.
    static bool singleLine(std::string_view text)
    {
        return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
        });
    }

    // The size is checked before anything is read, so an oversized file is never loaded; blanks at
    // both ends are trimmed, so a key saved with a trailing newline passes, while a blank inside
    // it still fails singleLine.
    std::string readKeyFile(const std::string& key, const std::filesystem::path& path) const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        std::ifstream in(path, std::ios::binary);
        if (error || !in)
            fail(key, "cannot read " + path.string());
        if (size > maxKeyFileBytes)
            fail(key, path.string() + " is larger than " + std::to_string(maxKeyFileBytes) + " bytes");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto notBlank = [](char c) { return c != ' ' && c != '\n' && c != '\r' && c != '\t'; };
        text.erase(text.begin(), std::find_if(text.begin(), text.end(), notBlank));
        text.erase(std::find_if(text.rbegin(), text.rend(), notBlank).base(), text.end());
        if (!singleLine(text))
            fail(key, path.string() + " should hold the key alone, on one line");
        return text;
    }

    const json& m_object;
    std::string m_path;
    const std::filesystem::path& m_file;
    std::set<std::string> m_known;
};

bool isWebAddress(std::string_view url)
{
    std::string_view rest;
    if (url.starts_with("http://"))
        rest = url.substr(7);
    else if (url.starts_with("https://"))
        rest = url.substr(8);
    else
        return false;
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
    return clean && !rest.empty() && rest.front() != '/' && rest.front() != ':' && rest.front() != '?';
}

// Absent or null gives the fallback unchanged; a present but malformed value fails instead of
// falling back.
std::string webAddress(ObjectReader& reader, std::string_view key, std::string fallback)
{
    const auto value = reader.string(key);
    if (!value)
        return fallback;
    if (!isWebAddress(*value))
        reader.fail(key, "expected an http:// or https:// address");
    return *value;
}

void readListen(ObjectReader& reader, ServiceConfig& config)
{
    const auto listen = reader.string("listen");
    if (!listen)
        return;
    // The port follows the last colon and brackets around the host are dropped: "[::1]:8091" gives
    // host "::1" and port 8091. The port must be the whole rest of the text, from 1 to 65535, so
    // text with no colon, an empty host or "host:80x" fails.
    const std::size_t colon = listen->rfind(':');
    std::string host = colon == std::string::npos ? "" : listen->substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    int port = 0;
    const char* portBegin = listen->data() + colon + 1;
    const char* end = listen->data() + listen->size();
    const auto parsed = colon == std::string::npos ? std::from_chars_result{portBegin, std::errc::invalid_argument}
                                                   : std::from_chars(portBegin, end, port);
    if (host.empty() || parsed.ec != std::errc() || parsed.ptr != end || port < 1 || port > 65535)
        reader.fail("listen", "expected HOST:PORT such as 127.0.0.1:8091");
    config.listenHost = host;
    config.listenPort = port;
}

void readStore(ObjectReader& reader, ServiceConfig& config)
{
    const auto store = reader.string("store");
    if (!store)
        return;
    // A database server's address is taken as it is; libpq reads it when the store opens.
    if (store->starts_with("postgresql://") || store->starts_with("postgres://")) {
        config.store = *store;
        return;
    }
    constexpr std::string_view scheme = "sqlite:";
    // Any text other than the two database schemes must be "sqlite:" followed by a non-empty path.
    if (!store->starts_with(scheme) || store->size() == scheme.size())
        reader.fail("store", "expected \"sqlite:PATH\" or \"postgresql://USER@HOST/DATABASE\"");
    // Example: "sqlite:catalog.db" beside /etc/velmor/catalog.json becomes
    // "sqlite:/etc/velmor/catalog.db".
    config.store = std::string(scheme) + reader.resolve(store->substr(scheme.size())).string();
}

ServiceConfig::Source readSource(const json& value, std::size_t index, const std::filesystem::path& file)
{
    // Each entry gets its own reader, so its errors read "sources[N].key" and unknown keys inside
    // it are rejected by its finish(); name and torznab are required, and a missing apikey gives
    // an empty SecretText.
    ObjectReader reader(value, "sources[" + std::to_string(index) + "]", file);
    ServiceConfig::Source source;
    const auto name = reader.string("name");
    if (!name || name->empty() || name->size() > maxSourceNameBytes)
        reader.fail("name", "expected a name of 1 to " + std::to_string(maxSourceNameBytes) + " bytes");
    source.name = *name;
    // Tells an absent or null torznab apart from a malformed one, which webAddress reports; the
    // empty fallback is never returned here.
    if (reader.find("torznab") == nullptr)
        reader.fail("torznab", "missing: the address of the indexer's Torznab API");
    source.torznab = webAddress(reader, "torznab", "");
    source.apikey = reader.secret("apikey").value_or(SecretText());
    reader.finish();
    return source;
}

void readSources(ObjectReader& reader, ServiceConfig& config, const std::filesystem::path& file)
{
    const json* sources = reader.find("sources");
    if (sources == nullptr)
        return;
    if (!sources->is_array())
        reader.fail("sources", "expected an array");
    // A present "sources" array replaces the defaults' list entirely, and an empty array leaves no
    // sources; only an absent or null key keeps the defaults.
    config.sources.clear();
    std::set<std::string> names;
    for (std::size_t i = 0; i < sources->size(); ++i) {
        ServiceConfig::Source source = readSource((*sources)[i], i, file);
        // A repeated name fails at the later entry's index.
        if (!names.insert(source.name).second)
            reader.fail("sources[" + std::to_string(i) + "].name", "\"" + source.name + "\" names another source too");
        config.sources.push_back(std::move(source));
    }
}

void readTmdb(ObjectReader& parent, ServiceConfig& config, const std::filesystem::path& file)
{
    const json* tmdb = parent.find("tmdb");
    if (tmdb == nullptr)
        return;
    ObjectReader reader(*tmdb, "tmdb", file);
    // Starts from the defaults' tmdb settings, so url, images and language left out keep their
    // earlier values, passed to webAddress as fallbacks.
    ServiceConfig::Tmdb& out = config.tmdb;
    if (auto key = reader.secret("apikey"))
        out.apikey = std::move(*key);
    out.url = webAddress(reader, "url", out.url);
    out.images = webAddress(reader, "images", out.images);
    if (const auto language = reader.string("language")) {
        // 1 to 16 ASCII letters or hyphens; digits and underscores fail.
        const bool tag = !language->empty() && language->size() <= 16
            && std::all_of(language->begin(), language->end(), [](char c) {
                   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
               });
        if (!tag)
            reader.fail("language", "expected a language tag such as ru-RU");
        out.language = *language;
    }
    reader.finish();
}

// "line 3, column 7" for a byte offset, counted in the text itself: nlohmann's own message
// quotes the text it stopped at, which may be part of a key.
std::string placeOf(std::string_view text, std::size_t byte)
{
    byte = std::min(byte, text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n');
    const std::size_t lineStart = text.rfind('\n', byte == 0 ? 0 : byte - 1);
    const std::size_t column = lineStart == std::string_view::npos ? byte : byte - lineStart - 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column == 0 ? 1 : column);
}

} // namespace

ConfigError::ConfigError(const std::string& file, const std::string& key, const std::string& reason)
    : std::runtime_error(file + ": " + (key.empty() ? "" : key + ": ") + reason), m_key(key)
{
}

bool isLoopbackHost(std::string_view host)
{
    // Text comparison only, with no name lookup: any host starting "127." counts, while "::1" and
    // "localhost" must match exactly.
    return host.starts_with("127.") || host == "::1" || host == "localhost";
}

ServiceConfig parseServiceConfig(std::string_view text, const std::filesystem::path& file, const ServiceConfig& defaults)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        // One is taken off the parser's byte position, unless it is zero, before it is turned into
        // a line and column.
        throw ConfigError(file.string(), "", "not valid JSON (" + placeOf(text, e.byte == 0 ? 0 : e.byte - 1) + ")");
    }
    // Every key the file leaves out keeps the value from defaults, nested tmdb settings and the
    // sources list included.
    ServiceConfig config = defaults;
    ObjectReader reader(document, "", file);
    readListen(reader, config);
    readStore(reader, config);
    // From 1 minute to 7 * 24 * 60 = 10,080, one week.
    if (const auto minutes = reader.integer("refresh_minutes", 1, 7 * 24 * 60))
        config.refreshMinutes = *minutes;
    if (auto token = reader.secret("token"))
        config.token = std::move(*token);
    if (auto password = reader.secret("admin_password")) {
        // The length is counted in bytes of the revealed text, not in characters.
        if (password->reveal().size() < 12)
            reader.fail("admin_password", "expected at least 12 characters");
        config.adminPassword = std::move(*password);
    }
    if (const auto manifest = reader.string("update_manifest")) {
        // Refused because an empty updateManifest means the bundled manifest.
        if (manifest->empty())
            reader.fail("update_manifest", "expected the path of a file");
        config.updateManifest = reader.resolve(*manifest);
    }
    readSources(reader, config, file);
    readTmdb(reader, config, file);
    // Comes after every top-level read, the sections included, so only keys that none of them
    // asked for are rejected.
    reader.finish();
    if (!isLoopbackHost(config.listenHost) && config.token.empty())
        reader.fail("token", "listening on " + config.listenHost + " needs a \"token\" that the app sends");
    return config;
}

ServiceConfig loadServiceConfig(const std::filesystem::path& file, const ServiceConfig& defaults)
{
    std::error_code error;
    // The size is checked before reading, so an oversized file is never loaded; a missing file
    // fails file_size and the open and is reported as unreadable.
    const auto size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in)
        throw ConfigError(file.string(), "", "cannot be read");
    if (size > maxConfigBytes)
        throw ConfigError(file.string(), "", "is larger than " + std::to_string(maxConfigBytes) + " bytes");
    std::ostringstream text;
    text << in.rdbuf();
    return parseServiceConfig(text.str(), file, defaults);
}

} // namespace velmor::catalog
