#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor {

// Where the viewer stopped in one file of one release.
struct ResumeEntry {
    std::string infoHash;            // 40 (or 64) lower-case hex digits
    int fileIndex = -1;              // the engine's file index; -1: the file the engine picked
    double position = 0;             // seconds
    double duration = 0;             // seconds; 0 when not known
    int64_t updatedMs = 0;           // wall clock, ms since the epoch
    std::string label;               // the file's label in the list (episode)
    nlohmann::ordered_json record;   // the catalog record it was watched from
};

// The stored positions: a JSON array of entries, newest first. Reading is forgiving: text
// that is not a JSON array reads as none, and an entry whose fields have the wrong types, or
// whose numbers are out of range, is left out.
class ResumeList {
public:
    static constexpr size_t maxEntries = 50;
    static constexpr double askAfterSeconds = 60;
    static constexpr double finishedFraction = 0.95;

    static ResumeList fromText(std::string_view text);
    std::string toText() const;

    const std::vector<ResumeEntry>& entries() const { return m_entries; }
    const ResumeEntry* find(const std::string& infoHash, int fileIndex) const;
    // Stores a position (newest first). A finished file (>= 95 %) is taken out instead.
    void put(ResumeEntry entry);
    void remove(const std::string& infoHash, int fileIndex);
    // Every file of one release.
    void removeRelease(const std::string& infoHash);
    // Whether to offer "Продолжить с …": more than 1 min in and less than 95 % through.
    static bool worthAsking(double position, double duration);
    static bool finished(double position, double duration);

private:
    std::vector<ResumeEntry> m_entries;
};

} // namespace velmor
