#include "platform/debug_log.h"

#include <QDebug>

namespace velmor {

void debugLog(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace velmor
