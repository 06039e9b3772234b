#pragma once

#include <QDirIterator>
#include <QString>

namespace velmor::test {

// A demo clip as the build made it (build/bin/data/demo); "" when it is not there.
inline QString demoClip(const QString& name)
{
    QDirIterator it(QStringLiteral(VELMOR_BINARY_DIR "/bin/data/demo"), {name}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String(".partial-")))
            return path;
    }
    return {};
}

} // namespace velmor::test
