#pragma once

namespace velmor {

// What Qt WebEngine needs before the application object exists. Cheap: Qt WebEngine is
// loaded, and starts, only when the first web view is created (the instruction page).
// $VELMOR_SKIP_WEBENGINE_INIT=1 leaves it out, to measure what it costs at start.
void prepareWebEngine();

} // namespace velmor
