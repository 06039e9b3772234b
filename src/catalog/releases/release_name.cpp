/*
 * Reads a torrent release name into a ReleaseName. A Parser prepares the text (cut to length,
 * scene dots turned into spaces) and tokenizes it. run then reads in a fixed order: a leading
 * bracket group as the releaser, then the title zone, then every later token for year, qualities,
 * episodes and voice-over, and last a trailing scene group. The EpisodeReader shares the parser's
 * tokens and result, so season and episode markers found in the title zone or after it land in the
 * same ReleaseName. HDR flags are gathered across all words and turned into text only at the end.
 * A voice-over from a " | " list wins over one named by a word.
 */
#include "catalog/releases/release_name.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "catalog/releases/episode_reader.h"
#include "catalog/releases/release_tags.h"
#include "catalog/releases/release_tokens.h"
#include "catalog/text_fold.h"

namespace velmor::catalog {
namespace {

using namespace release_tokens;

// Byte cap for a voice-over copied as written, such as a studio in brackets or a list entry.
// capped cuts it on a UTF-8 boundary.
constexpr std::size_t maxVoiceOverBytes = 40;

// True for any resolution, source, codec or HDR word, so "1080p" or "x265" closes the title zone.
// The excluded words are still read as qualities later, because readQualityWord does not consult
// this.
bool endsTitle(std::string_view w)
{
    // Words that are also ordinary title words ("Web", "Cam", "TS", "DV") never end a title.
    if (foldedIs(w, {"web", "cam", "ts", "dv", "dovi", "uhd", "dvd", "avc"}))
        return false;
    // Only the return value matters here; the flags are thrown away.
    release_tags::HdrFlags ignored;
    return !release_tags::resolution(w).empty() || !release_tags::source(w).empty()
        || !release_tags::codec(w).empty() || release_tags::addHdr(w, ignored);
}

// Once a dash is stripped, the space before it is left behind, so the loop repeats until a pass
// removes nothing. For "Dune" followed by space, dash, space, the first pass removes the trailing
// space and then the dash. The second pass removes the remaining space, and the third pass changes
// nothing and returns.
std::string_view trimmed(std::string_view text, std::string_view junk = " -:.,")
{
    // Also trims an en or em dash written between title and year.
    for (;;) {
        // A pass that leaves the size unchanged has nothing more to strip.
        const std::size_t before = text.size();
        while (!text.empty() && junk.find(text.front()) != std::string_view::npos)
            text.remove_prefix(1);
        while (!text.empty() && junk.find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
        for (std::string_view dash : {"\xE2\x80\x93", "\xE2\x80\x94"}) {
            if (text.starts_with(dash))
                text.remove_prefix(dash.size());
            if (text.ends_with(dash))
                text.remove_suffix(dash.size());
        }
        if (text.size() == before)
            return text;
    }
}

// Drops leading spaces, shortens each run to one space and drops a trailing one: "  a   b "
// becomes "a b".
std::string collapseSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence, then trims any space or comma
// left at the cut edge.
std::string capped(std::string_view text, std::size_t limit)
{
    return std::string(trimmed(text.substr(0, utf8Cut(text, limit)), " ,"));
}

// Meant for one run per instance: run moves m_out out.
class Parser {
public:
    // Members are built in declaration order: m_text first, then m_tokens viewing into it, then
    // m_episodes bound to m_tokens and m_out.
    explicit Parser(std::string_view name)
        : m_text(prepare(name)), m_tokens(tokenize(m_text)), m_episodes(m_tokens, m_out)
    {
    }

    // The order matters. The leading group must be consumed first, or its bracket would end the
    // title at once. readTitle returns where quality reading starts. readGroup comes last and does
    // nothing when the leading group already named the releaser.
    ReleaseName run()
    {
        const std::size_t start = skipLeadingGroup();
        const std::size_t titleEnd = readTitle(start);
        readQualities(titleEnd);
        readGroup();
        // The flags are built across all words, so "HDR10+ ... DV" and "DV ... HDR10+" give the
        // same text.
        m_out.hdr = release_tags::hdrText(m_hdr);
        // A voice-over from the " | " list, set in readQualities, takes precedence; the best
        // word-named one is only a fallback.
        if (m_out.voiceOver.empty())
            m_out.voiceOver = m_wordVoice;
        return std::move(m_out);
    }

private:
    // Index of the Close matching the Open at `open`, or the token count when unclosed.
    std::size_t closeOf(std::size_t open) const
    {
        // Depth counts brackets of any shape together: "[a (b)]" returns the index of "]". An Open
        // of one shape can be closed by a Close of another.
        int depth = 0;
        for (std::size_t i = open; i < m_tokens.size(); ++i) {
            if (m_tokens[i].kind == Kind::Open)
                ++depth;
            else if (m_tokens[i].kind == Kind::Close && --depth == 0)
                return i;
        }
        return m_tokens.size();
    }

    // Whether the group holds season or episode markers and no year or quality word.
    bool isEpisodeGroup(std::size_t open, std::size_t close)
    {
        // A throwaway result, so probing leaves m_out untouched. The real read happens later
        // through m_episodes.
        ReleaseName probe;
        EpisodeReader reader(m_tokens, probe);
        bool marker = false;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (m_tokens[i].kind != Kind::Word)
                continue;
            // Skips the extra tokens a multi-token marker used.
            if (const std::size_t used = reader.read(i); used > 0) {
                marker = true;
                i += used - 1;
            } else if (yearOf(m_tokens[i].text) != 0 || endsTitle(m_tokens[i].text)) {
                return false;
            }
        }
        return marker;
    }

    // "[Group] Title ..." (anime and game releases): the leading group names the releaser.
    std::size_t skipLeadingGroup()
    {
        // Returns the index of the first title token: 0 unless the name opens with a bracket group
        // that is taken as the releaser.
        if (m_tokens.empty() || m_tokens[0].kind != Kind::Open)
            return 0;
        const std::size_t close = closeOf(0);
        // An unclosed bracket, or an episode-only group such as "[S01]", stays in the title zone.
        if (close >= m_tokens.size() || isEpisodeGroup(0, close))
            return 0;
        // A year inside the leading bracket ("[2019] ...") means it is not a releaser's tag.
        for (std::size_t i = 1; i < close; ++i) {
            if (m_tokens[i].kind == Kind::Word && yearOf(m_tokens[i].text) != 0)
                return 0;
        }
        // The text strictly between the brackets, at most 32 bytes.
        m_out.group = capped(std::string_view(m_text).substr(m_tokens[0].end, m_tokens[close].begin - m_tokens[0].end), 32);
        return close + 1;
    }

    // "Blade Runner 2049 (2017)", "Бегущий по лезвию 2049 / Blade Runner 2049": a year that
    // follows a word and precedes the release's year or another title is the title's own.
    bool isTitleYear(std::size_t i) const
    {
        // Only called with i > start, so i - 1 is in range. Example, "Бегущий по лезвию 2049 /
        // Blade Runner 2049 (2017)": the first 2049 is followed by a Slash, so it belongs to the
        // title. For the second 2049, the next word (past the Open) is 2017, so it belongs to the
        // title too. 2017 has no year after it, so it ends the title.
        const bool afterWord = m_tokens[i - 1].kind == Kind::Word;
        if (afterWord && i + 1 < m_tokens.size() && m_tokens[i + 1].kind == Kind::Slash)
            return true;
        return nextWordIsYear(i);
    }

    bool nextWordIsYear(std::size_t i) const
    {
        // Only the first word after i decides. A Pipe stops the search, since what follows it is
        // the voice-over list.
        for (std::size_t k = i + 1; k < m_tokens.size(); ++k) {
            if (m_tokens[k].kind == Kind::Word)
                return yearOf(m_tokens[k].text) != 0;
            if (m_tokens[k].kind == Kind::Pipe)
                return false;
        }
        return false;
    }

    // The title zone runs to the first year, season, quality word, bracket group or " | ";
    // groups that only hold seasons or episodes are read and cut out of it. Returns the
    // index of the first token after the zone.
    std::size_t readTitle(std::size_t start)
    {
        // Holds the title text with any cut-out episode groups left out; pieceBegin marks where
        // the current piece of text starts.
        std::string zone;
        std::size_t pieceBegin = start < m_tokens.size() ? m_tokens[start].begin : m_text.size();
        std::size_t i = start;
        for (; i < m_tokens.size(); ++i) {
            const Token& t = m_tokens[i];
            if (t.kind == Kind::Pipe)
                break;
            if (t.kind == Kind::Open) {
                // An unclosed bracket or any non-episode group, such as "(2019)", ends the title.
                const std::size_t close = closeOf(i);
                if (close >= m_tokens.size() || !isEpisodeGroup(i, close))
                    break;
                for (std::size_t k = i + 1; k < close; ++k) {
                    // Episode markers inside the group are written into m_out now; readQualities
                    // starts after the zone and will not see them.
                    if (const std::size_t used = m_episodes.read(k); used > 0)
                        k += used - 1;
                }
                zone += m_text.substr(pieceBegin, t.begin - pieceBegin);
                pieceBegin = m_tokens[close].end;
                // The loop's ++i then moves past the Close.
                i = close;
                continue;
            }
            if (t.kind != Kind::Word)
                continue;
            if (m_episodes.read(i) > 0)
                break;
            // A year as the very first title word stays in the title: "1917 (2019)" gives title
            // "1917", and 2019 is read later as the release year.
            const bool year = yearOf(t.text) != 0 && i > start && !isTitleYear(i);
            if (year || endsTitle(t.text))
                break;
        }
        // Everything from pieceBegin to the token that stopped the zone, or to the end of the
        // text, is the last piece.
        const std::size_t zoneEnd = i < m_tokens.size() ? m_tokens[i].begin : m_text.size();
        if (zoneEnd > pieceBegin)
            zone += m_text.substr(pieceBegin, zoneEnd - pieceBegin);
        splitTitles(zone);
        return i;
    }

    // Splits only on " / " with spaces on both sides and keeps the first part as the title and the
    // last as the original. Middle parts are dropped. Example: "Дюна: Часть вторая / Dune: Part
    // Two " gives "Дюна: Часть вторая" and "Dune: Part Two".
    void splitTitles(std::string_view zone)
    {
        std::vector<std::string> parts;
        std::size_t from = 0;
        for (;;) {
            const std::size_t slash = zone.find(" / ", from);
            // When slash is npos, the count slash - from is huge and substr takes the rest of the
            // zone.
            const std::string part = collapseSpaces(trimmed(zone.substr(from, slash - from), " -:.,/"));
            if (!part.empty())
                parts.push_back(part);
            if (slash == std::string_view::npos)
                break;
            // Skips the three bytes of " / ".
            from = slash + 3;
        }
        if (parts.empty())
            return;
        m_out.title = parts.front();
        if (parts.size() > 1)
            m_out.originalTitle = parts.back();
    }

    // Each token is tried in turn as an episode marker, a year, a quality word, a voice word and
    // finally a dash-joined word; the first that matches is used.
    void readQualities(std::size_t from)
    {
        for (std::size_t i = from; i < m_tokens.size(); ++i) {
            const Token& t = m_tokens[i];
            if (t.kind == Kind::Pipe) {
                readVoiceList(i);
                continue;
            }
            if (t.kind != Kind::Word)
                continue;
            if (const std::size_t used = m_episodes.read(i); used > 0) {
                i += used - 1;
                continue;
            }
            // Only the first year counts. A year word still goes on through the checks below and
            // matches none of them.
            if (m_out.year == 0)
                m_out.year = yearOf(t.text);
            if (readQualityWord(t.text))
                continue;
            if (const std::string_view voice = release_tags::voiceWord(t.text); !voice.empty()) {
                readVoiceWord(i, voice);
                continue;
            }
            // A word with no dash is left as it is by readJoinedWord.
            readJoinedWord(t.text);
        }
    }

    // "WEB-DLRip-AVC", "x265-GROUP": the longest known word at each dash, then the rest.
    void readJoinedWord(std::string_view w)
    {
        // Worked example, "WEB-DLRip-AVC": the whole word is not known. Cutting at the last dash
        // gives "WEB-DLRip", a source, so from becomes 10. No dash remains, so the tail "AVC" is
        // read as codec H.264. When no prefix is known, end jumps to the next dash and that piece
        // is skipped.
        std::size_t from = 0;
        while (from < w.size() && w.find('-', from) != std::string_view::npos) {
            std::size_t end = w.size();
            for (;;) {
                if (readQualityWord(w.substr(from, end - from)))
                    break;
                // end stays at least 1 here, since it starts at w.size() and only moves to a dash
                // lying after from.
                const std::size_t dash = w.rfind('-', end - 1);
                if (dash == std::string_view::npos || dash <= from) {
                    end = std::min(w.find('-', from), w.size());
                    break;
                }
                end = dash;
            }
            from = end + 1;
        }
        // from > 0 means at least one dash was passed; the text after the last one is read on its
        // own ("x265-GROUP" reads "GROUP", which matches nothing).
        if (from > 0 && from < w.size())
            readQualityWord(w.substr(from));
    }

    // The checks run in this order: resolution, source, codec, HDR. True when the word is any of
    // them. "UHD" is caught here as 2160p even though it does not end a title.
    bool readQualityWord(std::string_view w)
    {
        if (const auto r = release_tags::resolution(w); !r.empty()) {
            // "UHD BDRemux 2160p" or "4K": the first resolution stands.
            if (m_out.resolution.empty())
                m_out.resolution = r;
            return true;
        }
        if (const auto s = release_tags::source(w); !s.empty()) {
            // "BluRay REMUX": a remux of the disc, whatever came first.
            if (m_out.source.empty() || (s == "BDRemux" && m_out.source == "Blu-ray"))
                m_out.source = s;
            return true;
        }
        if (const auto c = release_tags::codec(w); !c.empty()) {
            // The first codec named is kept.
            if (m_out.codec.empty())
                m_out.codec = c;
            return true;
        }
        // HDR words only add flags; nothing is ever cleared.
        return release_tags::addHdr(w, m_hdr);
    }

    // "MVO (LostFilm)": the studio in brackets says more than the kind of voice-over.
    void readVoiceWord(std::size_t i, std::string_view voice)
    {
        // The first voice word wins, except that a spoken kind replaces subtitles: "Sub ... MVO"
        // ends as multi-voice.
        const bool better = m_wordVoice.empty() || (release_tags::isSubtitles(m_wordVoice) && !release_tags::isSubtitles(voice));
        if (!better)
            return;
        m_wordVoice = voice;
        if (i + 2 < m_tokens.size() && m_tokens[i + 1].kind == Kind::Open && !release_tags::isSubtitles(voice)) {
            const std::size_t close = closeOf(i + 1);
            // The bracket must close within a few tokens of the word. "MVO (LostFilm)" has its
            // Close three tokens after the word, so the studio "LostFilm" is shown instead of the
            // kind.
            if (close < m_tokens.size() && close - i <= 5) {
                const std::size_t begin = m_tokens[i + 1].end;
                m_wordVoice = capped(std::string_view(m_text).substr(begin, m_tokens[close].begin - begin), maxVoiceOverBytes);
            }
        }
    }

    // " | D, P, A" or " | LostFilm": the first entry after the bar; a known kind is shown by
    // its name, anything else (a studio) as written. Bars that list qualities are passed over.
    void readVoiceList(std::size_t pipe)
    {
        // The first list that yields a voice-over wins; later bars are ignored.
        if (!m_out.voiceOver.empty())
            return;
        const std::size_t begin = m_tokens[pipe].end;
        std::size_t end = m_text.size();
        // The list runs to the next bar or to the end of the text.
        for (std::size_t k = pipe + 1; k < m_tokens.size(); ++k) {
            if (m_tokens[k].kind == Kind::Pipe) {
                end = m_tokens[k].begin;
                break;
            }
        }
        const std::string_view list = std::string_view(m_text).substr(begin, end - begin);
        // Only the first comma-separated entry counts: " | D, P, A" reads "D".
        const std::string_view entry = trimmed(list.substr(0, list.find(',')), " ");
        if (entry.empty())
            return;
        // Letter codes are tried first, then any known voice word such as "Дубляж".
        if (const std::string_view kind = release_tags::voiceListEntry(entry); !kind.empty()) {
            m_out.voiceOver = kind;
            return;
        }
        // A bar followed by qualities (" | 1080p, HDR", " | 60fps") is not a voice-over list and
        // sets nothing.
        for (const Token& t : tokenize(entry)) {
            release_tags::HdrFlags ignoredHdr;
            if (t.kind == Kind::Word && (endsTitle(t.text) || release_tags::addHdr(t.text, ignoredHdr)
                                         || foldedIs(t.text, {"fps", "60fps", "open", "extended", "director's"})))
                return;
        }
        // Anything else is taken as a studio name, copied as written up to the byte cap.
        m_out.voiceOver = capped(entry, maxVoiceOverBytes);
    }

    // "...x265-GROUP": the scene group after the last dash of the last word.
    void readGroup()
    {
        // Not run when the leading bracket already gave the group, or when the name ends with a
        // bracket rather than a word.
        if (!m_out.group.empty() || m_tokens.empty() || m_tokens.back().kind != Kind::Word)
            return;
        const std::string_view last = m_tokens.back().text;
        const std::size_t dash = last.rfind('-');
        // A trailing dash gives nothing. So does a last word that is itself a quality word, such
        // as "WEB-DL", whose dash is not a group separator.
        if (dash == std::string_view::npos || dash + 1 >= last.size() || endsTitle(last))
            return;
        const std::string_view group = last.substr(dash + 1);
        bool letter = false;
        // The group needs at least one letter, where any byte of 0x80 or above counts as a letter.
        // "x264-1080" therefore gives no group.
        for (char c : group)
            letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) >= 0x80);
        // At most 32 bytes, and not a quality or source word.
        if (letter && group.size() <= 32 && !endsTitle(group) && release_tags::source(group).empty())
            m_out.group = group;
    }

    // Owns the prepared text that every token's view points into, so it must stay declared before
    // m_tokens.
    std::string m_text;
    std::vector<Token> m_tokens;
    ReleaseName m_out;
    EpisodeReader m_episodes;
    // Collected across all words; turned into text once in run.
    release_tags::HdrFlags m_hdr;
    // The best voice-over named by a word; used only when no " | " list gave one.
    std::string m_wordVoice;
};

} // namespace

// A fresh Parser for each name, so no state carries over between names.
ReleaseName parseReleaseName(std::string_view name)
{
    return Parser(name).run();
}

} // namespace velmor::catalog
