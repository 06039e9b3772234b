#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "catalog/releases/release_name.h"
#include "catalog/releases/release_tokens.h"

namespace velmor::catalog {

// Reads season and episode markers; each setter keeps what an earlier marker gave.
class EpisodeReader {
public:
    EpisodeReader(const std::vector<release_tokens::Token>& tokens, ReleaseName& out);

    // The number of tokens the marker at `i` takes, 0 when none starts there.
    std::size_t read(std::size_t i);

private:
    std::string_view word(std::size_t i) const;
    static bool isSeasonWord(std::string_view w);
    static bool isEpisodeWord(std::string_view w);
    bool seasons(std::optional<release_tokens::Range> r);
    bool episodes(std::optional<release_tokens::Range> r);

    // "S01", "S01-S03", "S01-03", "S01E05", "S01E01-08", "S01E01-E08".
    bool readSeasonEpisodeWord(std::string_view w);

    const std::vector<release_tokens::Token>& m_tokens;
    ReleaseName& m_out;
};

} // namespace velmor::catalog
