// An answer of the update service, as a broken or hostile server may send it: the first line
// is the Content-Type header, the rest the body. Reading it either gives a manifest, nothing
// (not JSON), or ManifestTypeError; the installer address is always one the manifest holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view type = newline == std::string_view::npos ? input : input.substr(0, newline);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    try {
        const auto manifest = velmor::manifestFromAnswer(type, body);
        if (!manifest)
            return 0;
        for (const auto platform : {velmor::InstallerPlatform::Windows, velmor::InstallerPlatform::Linux}) {
            const std::string url = velmor::installerUrl(*manifest, platform);
            if (url != manifest->urlExe && url != manifest->urlDeb)
                std::abort();
        }
    } catch (const velmor::ManifestTypeError&) {
    }
    return 0;
}
