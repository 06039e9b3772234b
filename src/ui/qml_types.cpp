#include "ui/qml_types.h"

#include <QtQml>

namespace velmor {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Registrations are added here, one line per type.
}

} // namespace velmor
