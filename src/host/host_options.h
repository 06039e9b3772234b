#pragma once

#include <QString>
#include <QStringList>

namespace velmor {

// The executable's command line. Unknown arguments are left alone.
struct HostOptions {
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 720;
    static constexpr int minimumWidth = 320;
    static constexpr int minimumHeight = 240;

    int width = defaultWidth;
    int height = defaultHeight;
    QString serviceUrl;        // --service=URL
    QString screenshotPath;    // --screenshot=FILE
};

// Scans every argument in order (program name excluded); the last occurrence of an option
// wins. Numbers read like strtol: leading blanks and a sign allowed, reading stops at the
// first non-digit, no digits gives 0; then the minimums apply.
HostOptions parseHostOptions(const QStringList& arguments);

} // namespace velmor
