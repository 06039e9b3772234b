/*
 * Checks the fixed vocabulary tables: the default enabled categories and their order, which
 * categories count as video, genre names by id, size buckets in megabytes and their labels.
 */
#include <gtest/gtest.h>

#include "core/vocabulary.h"

namespace voc = velmor::vocabulary;

TEST(Vocabulary, DefaultCategoriesAreTheFiveVideoOnesInOrder)
{
    // A vector is compared element by element, so the order of the categories is part of the rule.
    EXPECT_EQ(voc::defaultEnabledCategories(),
              (std::vector<std::string>{"Зарубежные фильмы", "Наши фильмы", "Зарубежные сериалы",
                                        "Наши сериалы", "Мультипликация"}));
    EXPECT_TRUE(voc::isVideoCategory("Мультипликация"));
    EXPECT_FALSE(voc::isVideoCategory("Игры"));
    EXPECT_FALSE(voc::isVideoCategory("unknown"));
}

TEST(Vocabulary, GenreNames)
{
    EXPECT_EQ(voc::genreName(10770), "ТВ");
    EXPECT_EQ(voc::genreName(28), "Боевик");
    EXPECT_EQ(voc::genreName(10765), std::nullopt);
}

TEST(Vocabulary, SizeBucketEdges)
{
    struct Case {
        const char* key;
        double mb;
        bool passes;
    };
    // Buckets include their lower edge and exclude their upper edge, so 2048 MB falls in "2_5" and
    // not "lt2". "lt2" also excludes 0, and "all" and an unknown key pass every size.
    const Case cases[] = {
        {"lt2", 0, false},     {"lt2", 0.5, true},    {"lt2", 2047.9, true}, {"lt2", 2048, false},
        {"2_5", 2048, true},   {"2_5", 5119, true},   {"2_5", 5120, false},  {"5_10", 5120, true},
        {"5_10", 10240, false}, {"gt10", 10240, true}, {"gt10", 10239, false}, {"all", 0, true},
        {"bogus", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.mb));
        EXPECT_EQ(voc::inSizeBucket(c.key, c.mb), c.passes);
    }
}

TEST(Vocabulary, Labels)
{
    EXPECT_EQ(voc::ratingStepLabel(7.0), "7+");
    EXPECT_EQ(voc::sizeBucketLabel("2_5"), "2–5 ГБ");
    // An unknown bucket key gives no label rather than a fallback.
    EXPECT_EQ(voc::sizeBucketLabel("nope"), std::nullopt);
}
