/*
 * Turns catalog records from the search service into Torrent and TorrentVariant values and back.
 * Each field goes through a reader that gives a default for an absent or null key and throws
 * RecordTypeError, naming the key and the JSON type found, for a wrong type. Torrent::fromJson
 * reads the title-level fields and then the variants, falling back to reading the record itself as
 * its only variant. toJson writes both levels with a fixed key order.
 */
#include "torrent.h"

#include <cmath>
#include <limits>

namespace velmor {
namespace {

using nlohmann::json;

bool isAbsent(const json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// Message example: "type error: 'seeders' must be a number, got string".
[[noreturn]] void typeError(const char* key, const char* expected, const json& value)
{
    throw RecordTypeError(std::string("type error: '") + key + "' must be " + expected
                          + ", got " + value.type_name());
}

std::string readString(const json& object, const char* key)
{
    if (isAbsent(object, key))
        return {};
    const json& value = object.at(key);
    if (!value.is_string())
        typeError(key, "a string", value);
    return value.get<std::string>();
}

// Any JSON number, truncated towards zero; values beyond 64 bits are clamped.
std::int64_t truncateNumber(const json& value)
{
    // Signed integers pass unchanged, and unsigned values above the int64 maximum become that
    // maximum.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : static_cast<std::int64_t>(u);
    }
    // Floats are cut toward zero, 3.9 to 3 and -3.9 to -3; the bounds are 2^63 as a double, so
    // anything at or past them clamps instead of reaching the cast.
    const double d = std::trunc(value.get<double>());
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::int64_t readInteger(const json& object, const char* key)
{
    if (isAbsent(object, key))
        return 0;
    const json& value = object.at(key);
    if (!value.is_number())
        typeError(key, "a number", value);
    return truncateNumber(value);
}

double readReal(const json& object, const char* key)
{
    if (isAbsent(object, key))
        return 0.0;
    const json& value = object.at(key);
    if (!value.is_number())
        typeError(key, "a number", value);
    return value.get<double>();
}

void requireObject(const json& object)
{
    if (!object.is_object())
        throw RecordTypeError(std::string("type error: a record must be an object, got ")
                              + object.type_name());
}

} // namespace

TorrentVariant TorrentVariant::fromJson(const json& object)
{
    requireObject(object);
    TorrentVariant v;
    v.magnet = readString(object, "magnet");
    v.size = readString(object, "size");
    v.seeders = readInteger(object, "seeders");
    // A null or absent "leechers" falls back to "peers", and when both are absent the count is 0.
    v.leechers = isAbsent(object, "leechers") ? readInteger(object, "peers")
                                              : readInteger(object, "leechers");
    v.quality = readString(object, "quality");
    v.detailUrl = readString(object, "detail_url");
    v.category = readString(object, "category");
    v.dateMs = readInteger(object, "date_ms");
    v.addMs = readInteger(object, "add_ms");
    v.sizeMb = readReal(object, "size_mb");
    return v;
}

nlohmann::ordered_json TorrentVariant::toJson() const
{
    nlohmann::ordered_json o;
    o["magnet"] = magnet;
    o["size"] = size;
    o["seeders"] = seeders;
    o["leechers"] = leechers;
    o["quality"] = quality;
    o["detail_url"] = detailUrl;
    o["category"] = category;
    o["date_ms"] = dateMs;
    o["add_ms"] = addMs;
    o["size_mb"] = sizeMb;
    return o;
}

Torrent Torrent::fromJson(const json& object)
{
    requireObject(object);
    Torrent t;
    t.title = readString(object, "title");
    t.posterUrl = readString(object, "poster_url");
    t.category = readString(object, "category");
    t.rating = readReal(object, "rating");
    t.overview = readString(object, "overview");

    // Unlike the scalar fields, a wrongly typed genre_ids or a non-number id is skipped rather
    // than rejected.
    if (auto it = object.find("genre_ids"); it != object.end() && it->is_array()) {
        for (const json& id : *it) {
            if (id.is_number())
                t.genreIds.push_back(truncateNumber(id));
        }
    }

    // Non-object elements are skipped, but an object element with a wrongly typed field throws and
    // rejects the whole record.
    if (auto it = object.find("variants"); it != object.end() && it->is_array()) {
        for (const json& element : *it) {
            if (element.is_object())
                t.variants.push_back(TorrentVariant::fromJson(element));
        }
    }
    // The flat form: the item carries its one release's fields itself.
    if (t.variants.empty())
        t.variants.push_back(TorrentVariant::fromJson(object));
    return t;
}

nlohmann::ordered_json Torrent::toJson() const
{
    nlohmann::ordered_json o;
    o["title"] = title;
    o["poster_url"] = posterUrl;
    o["category"] = category;
    o["rating"] = rating;
    o["overview"] = overview;
    o["genre_ids"] = genreIds;
    // variants is written even when empty, so the stored form always has the key.
    auto list = nlohmann::ordered_json::array();
    for (const auto& v : variants)
        list.push_back(v.toJson());
    o["variants"] = std::move(list);
    return o;
}

const TorrentVariant& Torrent::best() const
{
    // A static default release lets a default-constructed Torrent, whose variants is empty, still
    // answer best() and seeders() with zeros and empty strings.
    static const TorrentVariant empty;
    return variants.empty() ? empty : variants.front();
}

} // namespace velmor
