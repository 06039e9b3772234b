/*
 * Reads the host's command-line options, and the benchmark switches from the environment.
 */
#include "host/host_options.h"

#include <string>
#include <vector>

#include "host/window_size.h"

namespace velmor {

HostOptions parseHostOptions(const QStringList& arguments)
{
    static const QString service = QStringLiteral("--service=");
    static const QString screenshot = QStringLiteral("--screenshot=");

    // The window size follows the same rules as on Windows.
    std::vector<std::string> utf8;
    // The window size is scanned over UTF-8 copies of every argument, before the other options are
    // matched.
    for (const QString& arg : arguments)
        utf8.push_back(arg.toStdString());
    const WindowSize size = scanWindowSize(utf8);

    HostOptions options;
    options.width = size.width;
    options.height = size.height;
    // Each later match overwrites an earlier one, so the last --service= or --screenshot= wins,
    // and all other arguments are skipped.
    for (const QString& arg : arguments) {
        if (arg.startsWith(service))
            options.serviceUrl = arg.mid(service.size());
        else if (arg.startsWith(screenshot))
            options.screenshotPath = arg.mid(screenshot.size());
    }
    return options;
}

BenchSwitches readBenchSwitches()
{
    BenchSwitches switches;
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric variable, so only the exact
    // value 1 turns a switch on.
    switches.frameLog = qEnvironmentVariableIntValue("VELMOR_FRAME_LOG") == 1;
    switches.startupProbe = qEnvironmentVariableIntValue("VELMOR_STARTUP_PROBE") == 1;
    switches.skipWebEngineInit = qEnvironmentVariableIntValue("VELMOR_SKIP_WEBENGINE_INIT") == 1;
    return switches;
}

} // namespace velmor
