#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmor {

// A manifest key of another JSON type than it must have: the whole check fails.
class ManifestTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The update manifest served at /api/vm-support/update.json. Absent (or null) keys take
// the defaults below; other keys are ignored.
struct UpdateManifest {
    std::int64_t versionCode = 0;   // build number, a fraction cut off
    std::string versionName;        // "" = no version line in the offer
    std::string urlApk;             // Android package; not used by desktop builds
    std::string urlExe;             // Windows installer
    std::string urlDeb;             // Debian package, for Linux builds (a key of our own)

    // Throws ManifestTypeError for a wrongly typed key.
    static UpdateManifest fromJson(const nlohmann::json& object);
};

// Whether a Content-Type header names JSON: application/json, text/json or any "+json" type
// (parameters such as "; charset=utf-8" and letter case do not matter).
bool isJsonMediaType(std::string_view contentType);

// The manifest in an answer, or nullopt when the answer is not a JSON object (another media
// type, a body that does not decode, a JSON value that is not an object).
// Throws ManifestTypeError for a wrongly typed key.
std::optional<UpdateManifest> manifestFromAnswer(std::string_view contentType, std::string_view body);

// An offer is made only for a strictly higher build.
inline bool isNewerBuild(std::int64_t offered, std::int64_t installed) { return offered > installed; }

enum class InstallerPlatform { Windows, Linux };

// The address "Скачать" opens: the Windows build takes url_exe; a Linux build takes url_deb
// when the manifest has one and url_exe otherwise.
std::string installerUrl(const UpdateManifest& manifest, InstallerPlatform platform);

} // namespace velmor
