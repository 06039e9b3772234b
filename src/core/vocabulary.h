#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The catalog's fixed vocabulary: categories, genres, sort keys, size buckets, rating steps.
namespace velmor::vocabulary {

struct Category {
    std::string_view name;   // sent to the service and shown to the user
    std::string_view icon;   // Material Icons ligature name
    bool video;              // candidate for the top selection
    bool enabledByDefault;
};

inline constexpr std::array<Category, 8> categories{{
    {"Зарубежные фильмы", "movie", true, true},
    {"Наши фильмы", "theaters", true, true},
    {"Зарубежные сериалы", "tv", true, true},
    {"Наши сериалы", "live_tv", true, true},
    {"Мультипликация", "animation", true, true},
    {"Игры", "sports_esports", false, false},
    {"Софт", "apps", false, false},
    {"Музыка", "music_note", false, false},
}};

struct Genre {
    std::int64_t id;
    std::string_view name;
};

inline constexpr std::array<Genre, 19> genres{{
    {28, "Боевик"},      {12, "Приключения"}, {16, "Мультфильм"}, {35, "Комедия"},
    {80, "Криминал"},    {99, "Док."},        {18, "Драма"},      {10751, "Семейный"},
    {14, "Фэнтези"},     {36, "История"},     {27, "Ужасы"},      {10402, "Музыка"},
    {9648, "Детектив"},  {10749, "Мелодрама"}, {878, "Фантастика"}, {10752, "Военный"},
    {53, "Триллер"},     {10770, "ТВ"},       {37, "Вестерн"},
}};

struct SortKey {
    std::string_view key;
    std::string_view label;
};

inline constexpr std::array<SortKey, 4> sortKeys{{
    {"seeds", "По сидам"},
    {"date", "По дате"},
    {"size", "По размеру"},
    {"leech", "По пирам"},
}};

inline constexpr std::string_view defaultSort = "seeds";

struct SizeBucket {
    std::string_view key;
    std::string_view label;         // wide filter bar
    std::string_view shortLabel;    // portrait filter sheet
};

inline constexpr std::array<SizeBucket, 5> sizeBuckets{{
    {"all", "Любой размер", "Любой"},
    {"lt2", "до 2 ГБ", "до 2 ГБ"},
    {"2_5", "2–5 ГБ", "2–5 ГБ"},
    {"5_10", "5–10 ГБ", "5–10 ГБ"},
    {"gt10", "от 10 ГБ", "от 10 ГБ"},
}};

inline constexpr std::array<double, 4> ratingSteps{6.0, 7.0, 8.0, 9.0};

// Category lookup; nullptr for a name outside the table.
const Category* findCategory(std::string_view name);
bool isVideoCategory(std::string_view name);
std::vector<std::string> defaultEnabledCategories();

// Russian genre name, or nullopt for an id outside the table.
std::optional<std::string_view> genreName(std::int64_t id);

// Whether sizeMb lies in the bucket; an unknown key keeps every record.
bool inSizeBucket(std::string_view key, double sizeMb);
// The bucket's wide-bar label, or nullopt for an unknown key.
std::optional<std::string_view> sizeBucketLabel(std::string_view key);

// "7+" for 7.0: the step without decimals followed by "+".
std::string ratingStepLabel(double step);

} // namespace velmor::vocabulary
