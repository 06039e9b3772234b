/*
 * Turns the torrent's piece bitmap into byte ranges of one file, merging each run of held pieces
 * into a single range.
 */
#include "engine/held_ranges.h"

#include <algorithm>

namespace velmor {

QList<HeldRange> heldRangesOf(const FileLayout& layout, const std::vector<bool>& have)
{
    QList<HeldRange> ranges;
    if (layout.size <= 0 || layout.pieceLength <= 0)
        return ranges;
    const auto held = [&have](int piece) {
        return piece >= 0 && static_cast<std::size_t>(piece) < have.size() && have[piece];
    };
    const int last = layout.lastPiece();
    for (int piece = layout.firstPiece(); piece <= last; ++piece) {
        if (!held(piece))
            continue;
        // The first piece may begin before the file: piece 2 of 100-byte pieces with torrentOffset
        // 250 starts at 200 - 250 = -50, clamped to 0.
        const qint64 from = std::max<qint64>(0, static_cast<qint64>(piece) * layout.pieceLength - layout.torrentOffset);
        while (piece < last && held(piece + 1))
            ++piece;
        ranges.append({from, layout.pieceEnd(piece)});
    }
    return ranges;
}

} // namespace velmor
