#pragma once

#include <string>
#include <string_view>

namespace velmor::catalog {

// Lower-cases UTF-8 text for case-insensitive matching: ASCII A–Z and the basic
// Cyrillic capitals U+0400–U+042F (Ё and А–Я included). Every mapping keeps the byte
// length, so a byte-wise find on folded text is a character-wise find. Other bytes,
// malformed sequences included, pass through unchanged.
std::string foldCase(std::string_view text);

// foldCase, and "ё" read as "е" (also a two-byte letter): the form in which catalog titles
// and search text are compared.
std::string foldForSearch(std::string_view text);

} // namespace velmor::catalog
