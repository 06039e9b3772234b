#pragma once

#include <cstdio>
#include <string>

#include "catalog/import/catalog_release.h"

namespace velmor::catalog::testing {

// A release as the import hands it to a store; `hashNumber` tells torrents apart.
inline CatalogRelease makeRelease(const std::string& groupKey, const std::string& title, const std::string& original,
                                  int hashNumber, std::int64_t seeders,
                                  const std::string& category = "Зарубежные фильмы")
{
    char hash[41];
    std::snprintf(hash, sizeof hash, "%040x", hashNumber);
    CatalogRelease release;
    release.groupKey = groupKey;
    release.title = title;
    release.category = category;
    release.name.title = title;
    release.name.originalTitle = original;
    release.name.year = 2024;
    TorrentVariant& v = release.variant;
    v.magnet = std::string("magnet:?xt=urn:btih:") + hash;
    v.size = "1.0 GB";
    v.sizeMb = 1024.0 + hashNumber;
    v.seeders = seeders;
    v.leechers = hashNumber % 7;
    v.quality = "1080p WEB-DL";
    v.detailUrl = "https://tracker.example/t/" + std::to_string(hashNumber);
    v.category = category;
    v.dateMs = 1700000000000 + hashNumber * 1000LL;
    v.addMs = 1710000000000;
    return release;
}

} // namespace velmor::catalog::testing
