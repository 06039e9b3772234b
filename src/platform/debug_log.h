#pragma once

#include <QString>

namespace velmor {

// The app's one debug log: a single line to standard error through Qt's message handler,
// so tests can capture whole lines.
void debugLog(const QString& line);

} // namespace velmor
