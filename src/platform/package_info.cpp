#include "platform/package_info.h"

namespace velmor {

QString PackageInfo::version() { return QStringLiteral(VELMOR_VERSION); }
QString PackageInfo::buildNumber() { return QStringLiteral(VELMOR_BUILD_NUMBER); }

} // namespace velmor
