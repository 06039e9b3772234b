#include "platform/debug_log.h"

#include <string_view>

#include <QDebug>

#include "core/log_text.h"

namespace velmor {

void debugLog(const QString& line)
{
    // Lines carry titles, links and error texts from the network: their control characters
    // are shown as escapes, never handed to the terminal, and a line stays one line.
    const QByteArray bytes = line.toUtf8();
    qDebug().noquote() << QString::fromStdString(
        escapeControls(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

} // namespace velmor
