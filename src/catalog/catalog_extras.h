#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor::catalog {

// What a host adds to the catalog it serves: records that lead every answer (made
// later, e.g. after media have been generated), changes to the file's records, and
// images. Called from the server's worker threads; implementations lock for themselves.
class CatalogExtras {
public:
    virtual ~CatalogExtras() = default;

    // Once, before the first answer, with the server's own address ("http://127.0.0.1:PORT").
    virtual void adjustRecords(nlohmann::ordered_json& records, const std::string& baseUrl) = 0;
    // The leading records once they exist; waits at most `limit` for them. nullopt: not
    // ready yet (asked again on the next search); an empty list: there will be none.
    virtual std::optional<std::vector<nlohmann::ordered_json>> leadingRecords(std::chrono::milliseconds limit) = 0;
    // The PNG bytes of GET /posters/NAME; nullopt: no such poster.
    virtual std::optional<std::string> poster(const std::string& name) = 0;
};

} // namespace velmor::catalog
