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

// The switches the benchmarks in bench/ set in the executable's environment, each on with
// the value 1.
struct BenchSwitches {
    bool frameLog = false;            // VELMOR_FRAME_LOG: a "[frame]" line per frame on screen
    bool startupProbe = false;        // VELMOR_STARTUP_PROBE: the first content frame logged, then exit
    bool skipWebEngineInit = false;   // VELMOR_SKIP_WEBENGINE_INIT: Qt WebEngine's set-up left out
};

// Read once, at the start of main.
BenchSwitches readBenchSwitches();

} // namespace velmor
