/*
 * Checks catalogCategory, which maps a release's Torznab category ids together with its parsed
 * name to one of the catalog's category names, or to none. The ids choose the kind, and the name
 * decides between foreign and 'Наши': a film with a Russian-only title is 'ours', while a
 * dual-language or scene title is foreign.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/releases/release_name.h"
#include "catalog/sources/torznab_categories.h"

using velmor::catalog::catalogCategory;
using velmor::catalog::parseReleaseName;

TEST(TorznabCategories, MapToTheCatalogsEight)
{
    // A Russian/English pair, a scene name and a Russian-only title, which the film cases reuse
    // under different ids.
    const std::string foreign = "Дюна / Dune (2021) BDRip";
    const std::string scene = "Dune.2021.1080p.BluRay.x264-GROUP";
    const std::string ours = "Мастер и Маргарита (2024) WEB-DL 1080p";
    const struct {
        std::vector<int> ids;
        std::string name;
        std::optional<std::string> category;
    } cases[] = {
        {{2000}, foreign, "Зарубежные фильмы"},
        {{2040}, scene, "Зарубежные фильмы"},
        {{2000, 2045}, ours, "Наши фильмы"},
        {{5000}, "Одни из нас / The Last of Us [S01] (2023)", "Зарубежные сериалы"},
        {{5040}, "Слово пацана (2023) [S01E01-08 из 08]", "Наши сериалы"},
        // A subcategory says more than its parent, in either order.
        {{5000, 5070}, "Магическая битва / Jujutsu Kaisen [S02]", "Мультипликация"},
        {{5070, 5000}, "Магическая битва / Jujutsu Kaisen [S02]", "Мультипликация"},
        {{1000}, "Game (2023)", "Игры"},
        {{4050}, "Game (2023)", "Игры"},
        {{4000, 4050}, "Game (2023)", "Игры"},
        {{4010}, "Editor 5.1", "Софт"},
        {{3040}, "Artist - Album (2020) FLAC", "Музыка"},
        {{6000}, "adult", std::nullopt},
        {{7020}, "book", std::nullopt},
        {{8000}, "other", std::nullopt},
        {{100001}, foreign, std::nullopt},        // an indexer's own id says nothing we know
        {{100001, 2000}, foreign, "Зарубежные фильмы"},
        {{}, foreign, std::nullopt},
        {{-5, 999, 20000}, foreign, std::nullopt},
    };
    // Ids under 6000, 7000 and 8000, unknown ids and an empty list give nullopt. An unknown id
    // next to a known one does not block the known one.
    for (const auto& c : cases) {
        const auto category = catalogCategory(c.ids, parseReleaseName(c.name));
        // *category is copied into std::string so a value and nullopt compare in one EXPECT.
        EXPECT_EQ(category ? std::optional<std::string>(std::string(*category)) : std::nullopt, c.category) << c.name;
    }
}
