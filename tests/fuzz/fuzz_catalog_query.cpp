// The catalog service's search: the input is the request's q, sort and category parameters,
// separated by NUL bytes, against the bundled catalog. Every answer is a JSON object whose
// results hold at most maxResults records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalog/catalog_index.h"

namespace {

const velmor::catalog::CatalogIndex& index()
{
    static const auto loaded = velmor::catalog::CatalogIndex::loadFile(VELMOR_SOURCE_DIR "/data/catalog.json");
    return loaded;
}

std::string_view nextField(std::string_view& rest)
{
    const auto end = rest.find('\0');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view query = nextField(rest);
    const std::string_view sort = nextField(rest);
    const std::string_view category = nextField(rest);

    const std::string body = index().search(query, sort, category);
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || !answer.contains("results") || !answer["results"].is_array())
        std::abort();
    const auto& results = answer["results"];
    if (results.size() > velmor::catalog::CatalogIndex::maxResults)
        std::abort();
    return 0;
}
