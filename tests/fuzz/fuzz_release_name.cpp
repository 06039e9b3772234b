// Release names as indexers send them: any bytes parse to fields within their bounds, and the
// grouping key and variant text are made from them without reading past the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalog/releases/release_grouping.h"
#include "catalog/releases/release_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const velmor::catalog::ReleaseName release = velmor::catalog::parseReleaseName(name);
    if (release.title.size() > velmor::catalog::maxReleaseNameBytes
        || release.originalTitle.size() > velmor::catalog::maxReleaseNameBytes || release.voiceOver.size() > 40
        || release.lastSeason < release.season || release.lastEpisode < release.firstEpisode)
        std::abort();
    const std::string key = velmor::catalog::groupingKey(release);
    const std::string quality = velmor::catalog::variantQuality(release);
    if (key.size() > 3 * velmor::catalog::maxReleaseNameBytes || quality.size() > 1024)
        std::abort();
    return 0;
}
