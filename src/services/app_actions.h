#pragma once

#include <QString>

namespace velmor {

// Labels of the player and downloader choices.
class AppActions {
public:
    // The label of a choice; an identifier not in the table is its own label.
    static QString label(const QString& id);
};

} // namespace velmor
