#include "platform/install_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmor {
namespace {

// The installed location wins when it holds the file; otherwise the build tree's location is
// the answer, so a missing file is reported where a developer expects it.
QString firstExisting(const QString& installed, const QString& besideExecutable)
{
    if (QFileInfo::exists(installed) && !QFileInfo::exists(besideExecutable))
        return installed;
    return besideExecutable;
}

} // namespace

QString moduleFilePath(const QString& exeDir, const QString& fileName)
{
    const QDir dir(exeDir);
    return firstExisting(QDir::cleanPath(dir.filePath(QStringLiteral("../lib/velmor/") + fileName)),
                         dir.filePath(fileName));
}

QString bundledDataPath(const QString& exeDir, const QString& relativePath)
{
    const QDir dir(exeDir);
    return firstExisting(QDir::cleanPath(dir.filePath(QStringLiteral("../share/velmor/") + relativePath)),
                         dir.filePath(QStringLiteral("data/") + relativePath));
}

QString moduleFilePath(const QString& fileName)
{
    return moduleFilePath(QCoreApplication::applicationDirPath(), fileName);
}

QString bundledDataPath(const QString& relativePath)
{
    return bundledDataPath(QCoreApplication::applicationDirPath(), relativePath);
}

} // namespace velmor
