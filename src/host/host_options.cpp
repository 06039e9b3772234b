#include "host/host_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace velmor {
namespace {

int readLeadingInteger(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

HostOptions parseHostOptions(const QStringList& arguments)
{
    static const QString width = QStringLiteral("--width=");
    static const QString height = QStringLiteral("--height=");
    static const QString service = QStringLiteral("--service=");
    static const QString screenshot = QStringLiteral("--screenshot=");

    HostOptions options;
    for (const QString& arg : arguments) {
        if (arg.startsWith(width))
            options.width = readLeadingInteger(arg.mid(width.size()));
        else if (arg.startsWith(height))
            options.height = readLeadingInteger(arg.mid(height.size()));
        else if (arg.startsWith(service))
            options.serviceUrl = arg.mid(service.size());
        else if (arg.startsWith(screenshot))
            options.screenshotPath = arg.mid(screenshot.size());
    }
    options.width = std::max(options.width, HostOptions::minimumWidth);
    options.height = std::max(options.height, HostOptions::minimumHeight);
    return options;
}

} // namespace velmor
