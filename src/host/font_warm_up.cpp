/*
 * Runs FcInit on a jthread, which joins when the returned object is destroyed.
 */
#include "host/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace velmor {

std::jthread warmUpFontconfig()
{
    return std::jthread([] { FcInit(); });
}

} // namespace velmor
