#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QString>

namespace velmor::demo {

// One file of a demo release: a clip ffmpeg makes from a test source with a tone, or a text.
struct DemoFile {
    std::string name;
    std::string source;   // ffmpeg lavfi video source ("testsrc2", "smptehdbars", "life", ...)
    int width = 0;
    int height = 0;
    int seconds = 0;
    int tone = 0;         // Hz
    std::string text;     // a text file when source is empty

    bool isVideo() const { return !source.empty(); }
};

// One release: a single file, or a folder shared as one multi-file torrent.
struct DemoVariant {
    std::string quality;
    std::string folder;   // empty: the one file is the torrent
    std::vector<DemoFile> files;

    // What is shared, relative to the media folder: the folder, or the one file.
    std::string item() const { return folder.empty() ? files.front().name : folder; }
};

struct DemoRelease {
    std::string title;
    std::string category;
    std::string overview;
    std::vector<std::int64_t> genreIds;
    std::string posterColour;
    std::string posterPattern;
    std::vector<DemoVariant> variants;
};

// The recipes (data/demo.json). Throws std::runtime_error naming what is wrong.
std::vector<DemoRelease> readRecipes(const std::string& path);

// The ffmpeg arguments that write `file` to `output`.
QStringList ffmpegArguments(const DemoFile& file, const QString& output);

// The folder under `root` that holds a complete set of the releases' media (named after the
// recipes' fingerprint), or an empty string when there is none.
QString existingMedia(const std::vector<DemoRelease>& releases, const QString& root);

// Makes the media of every release under `cacheRoot`, in a folder named after the recipes'
// fingerprint, and returns that folder. Media made before are reused; a new set is written
// under a temporary name and renamed at the end, so a half-made set is never used. The set
// holds each variant's torrent too (torrentPath), so nobody hashes the clips again. Blocks
// for as long as ffmpeg runs: call it off the UI thread. Throws std::runtime_error, also
// when `cancel` is set between two files.
QString ensureMedia(const std::vector<DemoRelease>& releases, const QString& cacheRoot,
                    const std::atomic<bool>& cancel);

// Where a set of media keeps the torrent of a variant.
QString torrentPath(const QString& mediaFolder, const DemoVariant& variant);

} // namespace velmor::demo
