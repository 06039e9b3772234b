#pragma once

#include <QString>

namespace velmor {

// The app's one debug log: a single line to standard error through Qt's message handler,
// so tests can capture whole lines. Control characters in the line are written as escapes
// (escapeControls), so text from the network cannot drive the terminal or split the line.
void debugLog(const QString& line);

} // namespace velmor
