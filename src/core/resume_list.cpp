/*
 * Keeps resume positions as a newest-first list capped at maxEntries, read from and written to
 * JSON text. fromText passes each array item through entryFrom, drops malformed and duplicate
 * entries, sorts by updatedMs and caps the list, and toText writes it back. put, remove and
 * removeRelease edit the list in memory, and put consults finished, so a file watched to the end
 * loses its entry instead of gaining one.
 */
#include "core/resume_list.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmor {

namespace {

using json = nlohmann::ordered_json;

bool validHash(const std::string& hash)
{
    return (hash.size() == 40 || hash.size() == 64)
        && std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool validSeconds(double value)
{
    return std::isfinite(value) && value >= 0;
}

std::optional<ResumeEntry> entryFrom(const json& item)
{
    if (!item.is_object())
        return std::nullopt;
    ResumeEntry entry;
    const auto hash = item.find("hash");
    const auto file = item.find("file");
    const auto position = item.find("position");
    const auto duration = item.find("duration");
    const auto updated = item.find("updated_ms");
    // Each required key must be present with its type: position and duration may be integer or
    // float, but file and updated_ms must be integers.
    if (hash == item.end() || !hash->is_string() || file == item.end() || !file->is_number_integer()
        || position == item.end() || !position->is_number() || duration == item.end() || !duration->is_number()
        || updated == item.end() || !updated->is_number_integer())
        return std::nullopt;
    entry.infoHash = hash->get<std::string>();
    entry.fileIndex = file->get<int>();
    entry.position = position->get<double>();
    entry.duration = duration->get<double>();
    entry.updatedMs = updated->get<int64_t>();
    if (!validHash(entry.infoHash) || entry.fileIndex < -1 || !validSeconds(entry.position)
        || !validSeconds(entry.duration))
        return std::nullopt;
    // label and record are optional, but either one present with the wrong type drops the whole
    // entry.
    if (const auto label = item.find("label"); label != item.end()) {
        if (!label->is_string())
            return std::nullopt;
        entry.label = label->get<std::string>();
    }
    if (const auto record = item.find("record"); record != item.end()) {
        if (!record->is_object())
            return std::nullopt;
        entry.record = *record;
    }
    return entry;
}

} // namespace

ResumeList ResumeList::fromText(std::string_view text)
{
    ResumeList list;
    // Bad text parses to a discarded value rather than throwing, and since that value is not an
    // array the list comes back empty.
    const json value = json::parse(text, nullptr, false);
    if (!value.is_array())
        return list;
    for (const json& item : value) {
        // Duplicates are dropped before sorting, so for one hash and file the entry earlier in the
        // text wins, whatever its time.
        if (auto entry = entryFrom(item); entry && !list.find(entry->infoHash, entry->fileIndex))
            list.m_entries.push_back(std::move(*entry));
    }
    std::stable_sort(list.m_entries.begin(), list.m_entries.end(),
                     [](const ResumeEntry& a, const ResumeEntry& b) { return a.updatedMs > b.updatedMs; });
    if (list.m_entries.size() > maxEntries)
        list.m_entries.resize(maxEntries);
    return list;
}

std::string ResumeList::toText() const
{
    json array = json::array();
    for (const ResumeEntry& entry : m_entries) {
        json item = {{"hash", entry.infoHash}, {"file", entry.fileIndex}, {"position", entry.position},
                     {"duration", entry.duration}, {"updated_ms", entry.updatedMs}, {"label", entry.label}};
        // A record never set stays null and is omitted, while label is always written, even when
        // empty.
        if (entry.record.is_object())
            item["record"] = entry.record;
        array.push_back(std::move(item));
    }
    return array.dump();
}

const ResumeEntry* ResumeList::find(const std::string& infoHash, int fileIndex) const
{
    for (const ResumeEntry& entry : m_entries) {
        if (entry.infoHash == infoHash && entry.fileIndex == fileIndex)
            return &entry;
    }
    return nullptr;
}

void ResumeList::put(ResumeEntry entry)
{
    // The old entry for the same file goes first, so even a finished or invalid entry still clears
    // a stale position.
    remove(entry.infoHash, entry.fileIndex);
    if (finished(entry.position, entry.duration) || !validHash(entry.infoHash) || !validSeconds(entry.position))
        return;
    // New entries go in front whatever their updatedMs, and the cap then drops the oldest ones
    // from the end.
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (m_entries.size() > maxEntries)
        m_entries.resize(maxEntries);
}

void ResumeList::remove(const std::string& infoHash, int fileIndex)
{
    std::erase_if(m_entries, [&](const ResumeEntry& e) { return e.infoHash == infoHash && e.fileIndex == fileIndex; });
}

void ResumeList::removeRelease(const std::string& infoHash)
{
    std::erase_if(m_entries, [&](const ResumeEntry& e) { return e.infoHash == infoHash; });
}

bool ResumeList::worthAsking(double position, double duration)
{
    // Example: 120 s of 3000 s gives true (above 60, below 2850); 45 s, or an unknown duration of
    // 0, gives false.
    return position > askAfterSeconds && duration > 0 && position < finishedFraction * duration;
}

bool ResumeList::finished(double position, double duration)
{
    return duration > 0 && position >= finishedFraction * duration;
}

} // namespace velmor
