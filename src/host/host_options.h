#pragma once

#include <QString>
#include <QStringList>

#include "host/window_size.h"

namespace velmor {

// The executable's command line. Unknown arguments are left alone.
struct HostOptions {
    int width = WindowSize::defaultWidth;
    int height = WindowSize::defaultHeight;
    QString serviceUrl;        // --service=URL
    QString screenshotPath;    // --screenshot=FILE
    // The embedded catalog's port when it is free (then any free port): the same at every
    // start, so poster addresses stay the same for the image cache and stored favorites.
    int catalogPort = 47291;
    // The demo seeder's port when it is free (then any free port), for the same reason: the
    // magnet links of demo releases kept as favorites still reach it after a restart.
    int demoSeederPort = 47292;
};

// Scans every argument in order (program name excluded); the last occurrence of an option
// wins. --width= and --height= follow scanWindowSize.
HostOptions parseHostOptions(const QStringList& arguments);

} // namespace velmor
