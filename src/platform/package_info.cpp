#include "platform/package_info.h"

#include "core/product_version.h"

namespace velmor {

// The same product version text that the Windows executable's version block carries.
QString PackageInfo::version()
{
    return QString::fromStdString(splitProductVersion(VELMOR_PRODUCT_VERSION).versionText);
}

QString PackageInfo::buildNumber()
{
    return QString::fromStdString(splitProductVersion(VELMOR_PRODUCT_VERSION).buildNumber);
}

} // namespace velmor
