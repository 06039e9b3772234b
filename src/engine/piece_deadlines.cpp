/*
 * Keeps each stream's requested deadline per piece and mirrors the earliest one onto the
 * libtorrent handle. hold and release update m_holders first and then the handle. They swallow the
 * errors the handle throws once its torrent leaves the session.
 */
#include "engine/piece_deadlines.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace velmor {

PieceDeadlines::PieceDeadlines(lt::torrent_handle handle)
    : m_handle(std::move(handle))
{
}

void PieceDeadlines::hold(int stream, int piece, int ms)
{
    std::map<int, int>& holders = m_holders[piece];
    holders[stream] = ms;
    // With stream 1 at 500 ms and stream 2 at 200 ms, the deadline is 200. If stream 2 then asks
    // for 800, the piece moves to 500.
    const int earliest = std::min_element(holders.begin(), holders.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->second;
    try {
        m_handle.set_piece_deadline(lt::piece_index_t(piece), earliest);
    } catch (const std::exception&) {
        // The torrent is leaving the session; the engine ends its streams.
    }
}

void PieceDeadlines::release(int stream, int piece)
{
    const auto it = m_holders.find(piece);
    // A stream that never held the piece changes nothing.
    if (it == m_holders.end() || it->second.erase(stream) == 0)
        return;
    if (!it->second.empty())
        return;   // another stream still wants it: its deadline stays as it is
    m_holders.erase(it);
    try {
        m_handle.reset_piece_deadline(lt::piece_index_t(piece));
    } catch (const std::exception&) {
        // The torrent is leaving the session.
    }
}

void PieceDeadlines::releaseAll(int stream)
{
    // Iterates a copy from held(), because release can erase entries from m_holders during the
    // loop.
    for (int piece : held()) {
        if (holders(piece).contains(stream))
            release(stream, piece);
    }
}

std::set<int> PieceDeadlines::held() const
{
    std::set<int> pieces;
    for (const auto& [piece, holders] : m_holders)
        pieces.insert(piece);
    return pieces;
}

std::set<int> PieceDeadlines::holders(int piece) const
{
    std::set<int> streams;
    const auto it = m_holders.find(piece);
    if (it != m_holders.end()) {
        for (const auto& [stream, ms] : it->second)
            streams.insert(stream);
    }
    return streams;
}

} // namespace velmor
