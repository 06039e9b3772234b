#pragma once

#include <QString>

namespace velmor {

// Labels of the player and downloader choices.
class AppActions {
public:
    // The in-app player; on the desktop it plays when no player has been chosen.
    static inline const QString builtinPlayer = QStringLiteral("velmor.player");
    static inline const QString defaultPlayer = builtinPlayer;

    // The label of a choice; an identifier not in the table is its own label.
    static QString label(const QString& id);
};

} // namespace velmor
