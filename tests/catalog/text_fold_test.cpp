#include <string>

#include <gtest/gtest.h>

#include "catalog/text_fold.h"

using velmor::catalog::foldCase;
using velmor::catalog::foldForSearch;

TEST(TextFold, LowersAsciiAndCyrillicOnly)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"МАТРИЦА Перезагрузка", "матрица перезагрузка"},
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
        {"Ёлки, ЁЖИК", "ёлки, ёжик"},          // Ё sits outside А–Я
        {"ЄІЇЎ", "єіїў"},                      // the rest of U+0400–U+040F
        {"The MATRIX 1999", "the matrix 1999"},
        {"уже строчные ёж", "уже строчные ёж"},
        {"Ünïcode ß 日本 — «x»", "Ünïcode ß 日本 — «x»"}, // other scripts untouched
        {"\xD0" "A", "\xD0" "a"},              // a stray lead byte does not swallow the next letter
        {"Я\xD0", "я\xD0"},                    // truncated sequence at the end
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldCase(c.in), c.out) << c.in;
}

TEST(TextFold, SearchFormReadsYoAsYe)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"Ёлки", "елки"},
        {"ЗЕЛЁНАЯ МИЛЯ ёж", "зеленая миля еж"},
        {"The Green Mile", "the green mile"},
        {"\xD1", "\xD1"},                      // a lone lead byte stays
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldForSearch(c.in), c.out) << c.in;
}
