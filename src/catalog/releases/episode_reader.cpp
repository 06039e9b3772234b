/*
 * Finds season and episode markers in a release's tokens and writes them into a ReleaseName. read
 * tries a combined S…E… word, then a season word beside a range, then an episode word beside a
 * range, and then takes an optional "из"/"of" total. seasons and episodes write only while their
 * fields are still zero, so the first marker in a name wins.
 */
#include "catalog/releases/episode_reader.h"

namespace velmor::catalog {

using namespace release_tokens;

EpisodeReader::EpisodeReader(const std::vector<release_tokens::Token>& tokens, ReleaseName& out)
    : m_tokens(tokens), m_out(out)
{
}

std::size_t EpisodeReader::read(std::size_t i)
{
    const std::string_view w0 = word(i);
    const std::string_view w1 = word(i + 1);
    std::size_t used = 0;
    if (readSeasonEpisodeWord(w0)) {
        used = 1;
    } else if (isSeasonWord(w0) && seasons(range(w1))) {
        used = 2;
    } else if (isSeasonWord(w1) && seasons(range(w0))) {
        used = 2;
    } else if (isEpisodeWord(w0) && episodes(range(w1))) {
        used = 2;
    } else if (isEpisodeWord(w1) && episodes(range(w0))) {
        used = 2;
    }
    // With tokens серии, 1-8, из, 10, where 1-8 reads as a range, the episode pair takes two
    // tokens and the total two more, so read returns 4; a total of zero, or no number after "из",
    // keeps only the first two.
    if (used > 0 && foldedIs(word(i + used), {"из", "of"})) {
        if (const auto total = number(word(i + used + 1)); total && *total > 0) {
            if (m_out.episodeTotal == 0)
                m_out.episodeTotal = *total;
            used += 2;
        }
    }
    return used;
}

std::string_view EpisodeReader::word(std::size_t i) const
{
    // Non-word tokens and positions past the end read as empty, so looking past the last token
    // matches nothing.
    return i < m_tokens.size() && m_tokens[i].kind == Kind::Word ? m_tokens[i].text : std::string_view{};
}

bool EpisodeReader::isSeasonWord(std::string_view w)
{
    return foldedIs(w, {"сезон", "сезоны", "season", "seasons"});
}

bool EpisodeReader::isEpisodeWord(std::string_view w)
{
    return foldedIs(w, {"серии", "серия", "серий", "эпизоды", "episodes", "episode"});
}

bool EpisodeReader::seasons(std::optional<Range> r)
{
    // Seasons must lie within 1 to 99; episodes, below, have no upper bound.
    if (!r || r->first < 1 || r->last > 99)
        return false;
    if (m_out.season == 0) {
        m_out.season = r->first;
        m_out.lastSeason = r->last;
    }
    return true;
}

bool EpisodeReader::episodes(std::optional<Range> r)
{
    if (!r || r->first < 1)
        return false;
    if (m_out.firstEpisode == 0) {
        m_out.firstEpisode = r->first;
        m_out.lastEpisode = r->last;
    }
    return true;
}

bool EpisodeReader::readSeasonEpisodeWord(std::string_view w)
{
    // Requiring a digit after the S keeps words such as "Season" from being read as a marker.
    if (w.size() < 2 || (w[0] != 'S' && w[0] != 's') || w[1] < '0' || w[1] > '9')
        return false;
    const std::size_t e = w.find_first_of("Ee");
    if (e == std::string_view::npos)
        return seasons(range(w.substr(1), 'S'));
    const auto season = number(w.substr(1, e - 1), 2);
    const auto eps = range(w.substr(e + 1), 'E');
    // Because of the short-circuit, seasons runs only after both the season number and the episode
    // range have parsed.
    if (!season || !eps || !seasons(Range{*season, *season}))
        return false;
    return episodes(eps);
}

} // namespace velmor::catalog
