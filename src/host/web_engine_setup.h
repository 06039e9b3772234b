#pragma once

namespace velmor {

// What Qt WebEngine needs before the application object exists. Cheap: Qt WebEngine is
// loaded, and starts, only when the first web view is created (the instruction page).
void prepareWebEngine();

} // namespace velmor
