#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces a release name is read in: its words and brackets, numbers, ranges and years.
namespace velmor::catalog::release_tokens {

// A name is read as a row of tokens: words, brackets, " / " title separators and the " | "
// that starts the voice-over list of the Russian trackers.
enum class Kind { Word, Open, Close, Slash, Pipe };

struct Token {
    Kind kind;
    std::size_t begin;
    std::size_t end;
    std::string_view text;
};

// The largest length up to `limit` that does not cut a UTF-8 sequence.
std::size_t utf8Cut(std::string_view text, std::size_t limit);

// The name up to maxReleaseNameBytes, control characters as spaces; a scene name (no spaces,
// words joined by dots or underscores) gets spaces between its words, keeping the dot of
// "H.264" and "H.265".
std::string prepare(std::string_view name);

// Tokens that view into `text`.
std::vector<Token> tokenize(std::string_view text);

// A word of at most `maxDigits` decimal digits.
std::optional<int> number(std::string_view word, std::size_t maxDigits = 4);

struct Range {
    int first = 0;
    int last = 0;
};

// "8", "1-8", "01-08" or "1–8" (en dash); `prefix` may stand before the second number ("E01-E08").
std::optional<Range> range(std::string_view word, char prefix = '\0');

// 1900–2099, or the first year of "2019-2023"; 0 for any other word.
int yearOf(std::string_view word);

// Whether the word is one of the lower-case spellings, ignoring case (ASCII and Cyrillic).
bool foldedIs(std::string_view word, std::initializer_list<std::string_view> spellings);

} // namespace velmor::catalog::release_tokens
