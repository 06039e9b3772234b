/*
 * Maps a player choice identifier to the label shown to the user, through a fixed table of five
 * entries.
 */
#include "services/app_actions.h"

#include <array>
#include <utility>

namespace velmor {

QString AppActions::label(const QString& id)
{
    static const std::array<std::pair<QString, QString>, 5> table{{
        {QStringLiteral("velmor.player"), QStringLiteral("Встроенный плеер")},
        {QStringLiteral("system"), QStringLiteral("Системный выбор")},
        {QStringLiteral("com.mxtech.videoplayer.ad"), QStringLiteral("MX Player")},
        {QStringLiteral("org.videolan.vlc"), QStringLiteral("VLC")},
        {QStringLiteral("net.gtvbox.videoplayer"), QStringLiteral("Vimu")},
    }};
    for (const auto& [key, label] : table)
        if (key == id)
            return label;
    // An identifier not in the table, the empty one included, falls through and is shown as
    // itself.
    return id;
}

} // namespace velmor
