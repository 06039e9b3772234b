#pragma once

#include <QVariantList>

struct mpv_node;

namespace velmor {

// mpv's track-list as rows for the player's lists: {id, type, label, selected}. Entries
// without an id or a type are skipped; a label is made from the title, the language and
// the codec ("Дорожка N" when mpv knows none of them).
QVariantList tracksFromNode(const mpv_node& list);

} // namespace velmor
