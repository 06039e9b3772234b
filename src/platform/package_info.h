#pragma once

#include <QString>

namespace velmor {

// The running app's version text and build number, from the project version.
struct PackageInfo {
    static QString version();       // "2.4.36"
    static QString buildNumber();   // "2276"
};

} // namespace velmor
