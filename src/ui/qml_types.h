#pragma once

namespace velmor {

// Registers the C++ types and singletons that the QML views use (module "Velmor.Native").
// Call once, before the first QML engine loads anything.
void registerQmlTypes();

} // namespace velmor
