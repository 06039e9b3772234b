#pragma once

#include <cstdint>
#include <string>

namespace velmor {

// Where one file of a torrent lies: on disk, and among the torrent's pieces.
struct FileLayout {
    std::string path;             // absolute path of the file on disk
    std::string name;             // the file's own name, for URLs and content types
    std::int64_t size = 0;
    std::int64_t torrentOffset = 0; // where the file starts in the torrent's byte stream
    int pieceLength = 0;

    int pieceAt(std::int64_t fileOffset) const
    {
        return static_cast<int>((torrentOffset + fileOffset) / pieceLength);
    }
    int firstPiece() const { return pieceAt(0); }
    int lastPiece() const { return size > 0 ? pieceAt(size - 1) : firstPiece(); }
    // File offset just past the part of `piece` that belongs to this file.
    std::int64_t pieceEnd(int piece) const
    {
        const std::int64_t end = static_cast<std::int64_t>(piece + 1) * pieceLength - torrentOffset;
        return end < size ? end : size;
    }
};

} // namespace velmor
