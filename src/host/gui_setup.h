#pragma once

namespace velmor {

// What every window of the app is drawn with: the Material style, the Inter font and the
// app's own QML types. The executable, the tests that start its screens and the tools that
// render them all call this once, after the application object is made and before the first
// QML load, so they draw exactly what users see.
void setUpGui();

} // namespace velmor
