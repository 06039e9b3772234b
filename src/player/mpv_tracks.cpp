/*
 * Turns mpv's track-list node into rows of plain values. field looks up a key in a node map by
 * linear search, and textField reads that key only when its value is a string. tracksFromNode
 * walks the array and skips entries that lack an integer id or a type.
 */
#include "player/mpv_tracks.h"

#include <mpv/client.h>

#include <QStringList>
#include <QVariantMap>

namespace velmor {

namespace {

const mpv_node* field(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

QString textField(const mpv_node& map, const char* key)
{
    const mpv_node* node = field(map, key);
    return node && node->format == MPV_FORMAT_STRING ? QString::fromUtf8(node->u.string) : QString();
}

} // namespace

QVariantList tracksFromNode(const mpv_node& list)
{
    QVariantList rows;
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list)
        return rows;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& track = list.u.list->values[i];
        const mpv_node* id = field(track, "id");
        const QString type = textField(track, "type");
        if (!id || id->format != MPV_FORMAT_INT64 || type.isEmpty())
            continue;
        const mpv_node* selected = field(track, "selected");
        QStringList parts;
        const QString title = textField(track, "title");
        const QString lang = textField(track, "lang");
        const QString codec = textField(track, "codec");
        if (!title.isEmpty())
            parts << title;
        if (!lang.isEmpty())
            parts << (title.isEmpty() ? lang : QStringLiteral("(") + lang + QStringLiteral(")"));
        if (!codec.isEmpty())
            parts << QStringLiteral("— ") + codec;
        // Title "Dub", lang "rus" and codec "aac" give "Dub (rus) — aac". A lang alone with that
        // codec gives "rus — aac". With neither title nor lang, track 2 with codec "aac" gives
        // "Дорожка 2 — aac".
        const QString label = parts.isEmpty() || (title.isEmpty() && lang.isEmpty())
            ? QStringLiteral("Дорожка %1").arg(id->u.int64) + (codec.isEmpty() ? QString() : QStringLiteral(" — ") + codec)
            : parts.join(QLatin1Char(' '));
        // selected is true only when mpv gives it as a set flag; a missing field reads as false.
        rows.append(QVariantMap{
            {QStringLiteral("id"), int(id->u.int64)},
            {QStringLiteral("type"), type},
            {QStringLiteral("label"), label},
            {QStringLiteral("selected"), selected && selected->format == MPV_FORMAT_FLAG && selected->u.flag != 0},
        });
    }
    return rows;
}

} // namespace velmor
