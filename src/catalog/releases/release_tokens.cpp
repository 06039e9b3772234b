/*
 * Provides the low-level pieces the release-name parser reads with. prepare cuts and cleans a raw
 * name. tokenize splits the cleaned text into tokens whose views point into it, so that text must
 * outlive the tokens. number, range and yearOf read numeric words, and foldedIs compares a word
 * case-insensitively against fixed lower-case spellings.
 */
#include "catalog/releases/release_tokens.h"

#include "catalog/releases/release_name.h"
#include "catalog/text_fold.h"

namespace velmor::catalog::release_tokens {
namespace {

// Brackets, slash and pipe both end a word and become tokens of their own. Dot, dash and
// underscore do not end a word, so "WEB-DL" and "H.264" stay whole.
bool breaksWord(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case ',': case ';': case ':':
    case '(': case ')': case '[': case ']': case '{': case '}': case '/': case '|':
        return true;
    default:
        return false;
    }
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Steps back over continuation bytes (top bits 10) until the cut sits before a lead byte. If the
// limit falls on the second byte of a two-byte Cyrillic letter, the cut moves back by one.
// text[cut] is in range because the text is longer than the limit here.
std::size_t utf8Cut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Order matters: the text is cut first, so a long name never gets a space added past the limit and
// is judged on its first 1024 bytes.
std::string prepare(std::string_view name)
{
    std::string text(name.substr(0, utf8Cut(name, maxReleaseNameBytes)));
    for (char& c : text) {
        // Control characters become spaces, so tabs and newlines separate words like a space.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    // Any space marks the tracker style, and dots stay as written ("Dr. Who").
    if (text.find(' ') != std::string::npos)
        return text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            text[i] = ' ';
        } else if (text[i] == '.') {
            // A dot is kept only after an "h" or "H" that does not follow a letter or digit, and
            // only when "26" comes next. In "Movie.2024.H.265" that dot stays, while every other
            // dot becomes a space.
            const bool codecDot = i > 0 && (text[i - 1] == 'h' || text[i - 1] == 'H')
                && (i < 2 || !isAsciiAlnum(text[i - 2])) && text.compare(i + 1, 2, "26") == 0;
            if (!codecDot)
                text[i] = ' ';
        }
    }
    return text;
}

// A bracket, slash or pipe is a one-character token; a word runs to the next break character.
std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        Kind kind = Kind::Word;
        if (c == '(' || c == '[' || c == '{')
            kind = Kind::Open;
        else if (c == ')' || c == ']' || c == '}')
            kind = Kind::Close;
        else if (c == '/')
            kind = Kind::Slash;
        else if (c == '|')
            kind = Kind::Pipe;
        else if (breaksWord(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (kind == Kind::Word) {
            while (end < text.size() && !breaksWord(text[end]))
                ++end;
        }
        tokens.push_back({kind, i, end, text.substr(i, end - i)});
        i = end;
    }
    return tokens;
}

// The digit cap (4 by default) keeps the value far from int overflow. Leading zeros are allowed
// ("0042" gives 42); a sign or any other character gives nullopt.
std::optional<int> number(std::string_view word, std::size_t maxDigits)
{
    if (word.empty() || word.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A hyphen is looked for first, then the three-byte dash, whose length sets `after`.
std::optional<Range> range(std::string_view word, char prefix)
{
    std::size_t dash = word.find('-');
    std::size_t after = dash + 1;
    if (dash == std::string_view::npos) {
        dash = word.find("\xE2\x80\x93");
        after = dash + 3;
    }
    if (dash == std::string_view::npos) {
        // With no dash, a single number n gives the range {n, n}.
        const auto single = number(word);
        return single ? std::optional<Range>({*single, *single}) : std::nullopt;
    }
    std::string_view second = word.substr(after);
    // Only the second number may carry the prefix, in either ASCII case (+32 turns 'E' into 'e').
    // "01-E08" with 'E' gives {1, 8}; "8-1" gives nullopt because the range is reversed.
    if (prefix != '\0' && !second.empty() && (second[0] == prefix || second[0] == prefix + 32))
        second.remove_prefix(1);
    const auto first = number(word.substr(0, dash));
    const auto last = number(second);
    if (!first || !last || *last < *first)
        return std::nullopt;
    return Range{*first, *last};
}

// "2019-2023" gives 2019. "1899" gives 0 because it is out of range, and "12345" gives 0 because
// it has more than four digits.
int yearOf(std::string_view word)
{
    if (word.size() == 9 && (word[4] == '-'))
        word = word.substr(0, 4); // "2019-2023": the years of a series
    const auto value = number(word);
    return word.size() == 4 && value && *value >= 1900 && *value <= 2099 ? *value : 0;
}

// Words over 32 bytes are false without folding; every spelling must already be in folded lower
// case.
bool foldedIs(std::string_view word, std::initializer_list<std::string_view> spellings)
{
    if (word.size() > 32)
        return false;
    const std::string folded = foldCase(word);
    for (std::string_view s : spellings) {
        if (folded == s)
            return true;
    }
    return false;
}

} // namespace velmor::catalog::release_tokens
