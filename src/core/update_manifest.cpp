/*
 * Reads the update manifest from an HTTP answer and picks the installer address for the running
 * platform. manifestFromAnswer checks the Content-Type with isJsonMediaType, parses the body
 * without exceptions and hands an object to UpdateManifest::fromJson. The field readers there
 * default absent or null keys and throw ManifestTypeError for a wrong type.
 */
#include "core/update_manifest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace velmor {
namespace {

// The value of `key`, or nullptr when it is absent or null.
const nlohmann::json* present(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string stringField(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        throw ManifestTypeError(std::string("type error: '") + key + "' must be a string, got "
                                + value->type_name());
    return value->get<std::string>();
}

std::int64_t truncatedCode(const nlohmann::json& object)
{
    const auto* value = present(object, "versionCode");
    if (!value)
        return 0;
    // An unsigned code above the int64 maximum is held at that maximum.
    if (value->is_number_integer())
        return value->is_number_unsigned()
            ? static_cast<std::int64_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(),
                                                                std::numeric_limits<std::int64_t>::max()))
            : value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Cut toward zero: 41.9 gives 41.
        const double cut = std::trunc(value->get<double>());
        // Out-of-range values are held at the ends rather than overflowing.
        if (cut >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (cut <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(cut);
    }
    // Strings, booleans, arrays and objects all end up here.
    throw ManifestTypeError(std::string("type error: 'versionCode' must be a number, got ")
                            + value->type_name());
}

std::string lowerTrimmed(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only spaces and tabs are trimmed, after lower-casing, and an all-blank value gives "".
    const auto first = out.find_first_not_of(" \t");
    const auto last = out.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

} // namespace

UpdateManifest UpdateManifest::fromJson(const nlohmann::json& object)
{
    UpdateManifest manifest;
    // versionCode is read first, so a wrong type there throws before any string key is looked at.
    manifest.versionCode = truncatedCode(object);
    manifest.versionName = stringField(object, "versionName");
    manifest.urlApk = stringField(object, "url_apk");
    manifest.urlExe = stringField(object, "url_exe");
    manifest.urlDeb = stringField(object, "url_deb");
    return manifest;
}

bool isJsonMediaType(std::string_view contentType)
{
    // Example: "Application/JSON; charset=utf-8" is cut at ';' and normalised to
    // "application/json".
    const std::string type = lowerTrimmed(contentType.substr(0, contentType.find(';')));
    // The length check rejects a bare "+json", while "application/problem+json" passes.
    return type == "application/json" || type == "text/json"
        || (type.size() > 5 && type.ends_with("+json"));
}

std::optional<UpdateManifest> manifestFromAnswer(std::string_view contentType, std::string_view body)
{
    if (!isJsonMediaType(contentType))
        return std::nullopt;
    const nlohmann::json root = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!root.is_object())   // a parse failure gives a "discarded" value, not an object
        return std::nullopt;
    return UpdateManifest::fromJson(root);
}

std::string installerUrl(const UpdateManifest& manifest, InstallerPlatform platform)
{
    // An empty urlDeb falls back to urlExe, and a Windows build always gets urlExe, which may
    // itself be "".
    if (platform == InstallerPlatform::Linux && !manifest.urlDeb.empty())
        return manifest.urlDeb;
    return manifest.urlExe;
}

} // namespace velmor
