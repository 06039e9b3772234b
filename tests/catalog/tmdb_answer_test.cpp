#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "catalog/tmdb/tmdb_answer.h"
#include "catalog/tmdb/tmdb_error.h"

using velmor::catalog::readTmdbSearchAnswer;
using velmor::catalog::TmdbError;
using velmor::catalog::TmdbQuery;

namespace {

const std::string images = "https://img.example/t/p/w342";

} // namespace

TEST(TmdbAnswer, ReadsAFilmResult)
{
    const auto match = readTmdbSearchAnswer(
        R"({"page":1,"results":[{"adult":false,"id":693134,"title":"Дюна: Часть вторая","original_title":"Dune: Part Two",
            "original_language":"en","overview":"Пол Атрейдес...","poster_path":"/abc.jpg","release_date":"2024-02-27",
            "vote_average":8.2,"genre_ids":[878,12,"x",35.5]}],"total_pages":1,"total_results":1})",
        {"Dune: Part Two", 2024, false}, images);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->id, 693134);
    EXPECT_EQ(match->title, "Дюна: Часть вторая");
    EXPECT_EQ(match->originalTitle, "Dune: Part Two");
    EXPECT_EQ(match->posterUrl, images + "/abc.jpg");
    EXPECT_DOUBLE_EQ(match->rating, 8.2);
    EXPECT_EQ(match->genreIds, (std::vector<std::int64_t>{878, 12}));
    EXPECT_EQ(match->overview, "Пол Атрейдес...");
    EXPECT_FALSE(match->domestic());
}

TEST(TmdbAnswer, ChoosesBySeriesFieldsYearAndCountry)
{
    struct Case {
        const char* name;
        std::string body;
        TmdbQuery query;
        std::optional<std::int64_t> id;
        bool domestic = false;
    };
    const Case cases[] = {
        {"series fields, origin country RU", R"({"results":[{"id":5,"name":"Метод","original_name":"Метод","origin_country":["RU"],
            "first_air_date":"2015-10-19","poster_path":null}]})", {"Метод", 2021, true}, 5, true},
        {"a film's year off by more than one is passed over", R"({"results":[{"id":1,"title":"A","release_date":"1984-01-01"},
            {"id":2,"title":"A","release_date":"2021-09-15","original_language":"ru"}]})", {"A", 2022, false}, 2, true},
        {"no result of the year: none", R"({"results":[{"id":1,"title":"A","release_date":"1984-01-01"}]})", {"A", 2021, false},
            std::nullopt},
        {"an undated result stands in when nothing fits", R"({"results":[{"id":3,"title":"A","release_date":""}]})",
            {"A", 2021, false}, 3},
        {"empty results", R"({"page":1,"results":[],"total_pages":0,"total_results":0})", {"A", 0, false}, std::nullopt},
        {"a result without id is skipped", R"({"results":[{"title":"A"},{"id":9,"title":"A"}]})", {"A", 0, false}, 9},
    };
    for (const Case& c : cases) {
        const auto match = readTmdbSearchAnswer(c.body, c.query, images);
        ASSERT_EQ(match.has_value(), c.id.has_value()) << c.name;
        if (match) {
            EXPECT_EQ(match->id, *c.id) << c.name;
            EXPECT_EQ(match->domestic(), c.domestic) << c.name;
        }
    }
}

TEST(TmdbAnswer, PosterPathsThatAreNotFileNamesGiveNoPoster)
{
    for (const std::string path : {"", "/", "abc.jpg", "/a/../b.jpg", "/x.jpg?y", "/x/y.jpg", "//evil.example/x.jpg"}) {
        const std::string body = R"({"results":[{"id":1,"title":"A","poster_path":")" + path + R"("}]})";
        const auto match = readTmdbSearchAnswer(body, {"A", 0, false}, images);
        ASSERT_TRUE(match) << path;
        EXPECT_EQ(match->posterUrl, "") << path;
    }
}

TEST(TmdbAnswer, BrokenAnswersAreErrors)
{
    for (const std::string body : {"", "<html>busy</html>", "[]", R"({"page":1})", R"({"results":{}})", R"({"results":[1]})",
                                   R"({"results":[{"id":"1"}]})", R"({"results":[{"id":1,"title":5}]})",
                                   R"({"results":[{"id":1,"vote_average":"8"}]})", R"({"results":[{"id":1,"genre_ids":28}]})",
                                   R"({"results":[{"id":1,"title":"A"}],)"})
        EXPECT_THROW(readTmdbSearchAnswer(body, {"A", 0, false}, images), TmdbError) << body;
}
