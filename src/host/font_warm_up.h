#pragma once

#include <thread>

namespace velmor {

// Qt reads the system's font configuration when a font is first needed. In this app that is
// the QML loader thread, while it imports the Material style: the longest path of a start.
// This reads it on a thread of its own while Qt starts. fontconfig keeps whichever reading is
// done first, so losing the race costs only the duplicate work.
std::jthread warmUpFontconfig();

} // namespace velmor
