#pragma once

#include <map>
#include <set>

#include <libtorrent/torrent_handle.hpp>

namespace velmor {

// The piece deadlines of one torrent, shared by the streams that read from it. libtorrent
// keeps one deadline a piece, so when two streams want the same piece (the same file
// streamed twice, or a piece that spans the boundary of two streamed files) one stream
// letting it go must not take it from the other: a piece keeps its deadline while any
// stream still holds it. Used on the engine's thread only.
class PieceDeadlines {
public:
    // The holder of the deadline on the first piece fetched before any stream asks.
    static constexpr int kPrefetch = -1;

    explicit PieceDeadlines(lt::torrent_handle handle);

    // `stream` wants `piece` within `ms` from now. The piece gets the earliest deadline any
    // holder asked for most recently: a stream's placeholder never postpones another's
    // deadline ahead of its reader.
    void hold(int stream, int piece, int ms);
    // `stream` no longer wants `piece`; libtorrent forgets the deadline once no stream does.
    void release(int stream, int piece);
    // `stream` lets go of every piece it holds.
    void releaseAll(int stream);

    // Pieces some stream holds a deadline for.
    std::set<int> held() const;
    // The streams that hold `piece`.
    std::set<int> holders(int piece) const;

private:
    lt::torrent_handle m_handle;
    std::map<int, std::map<int, int>> m_holders;   // piece -> stream -> milliseconds asked
};

} // namespace velmor
