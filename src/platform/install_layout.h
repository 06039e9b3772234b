#pragma once

#include <QString>

namespace velmor {

// Where the files that ship with the app live. An installed tree follows the usual layout
// (bin/velmor, lib/velmor/<module>, share/velmor/<data>) under any prefix; the build tree keeps
// everything beside the executable (bin/<module>, bin/data/<data>). Both are found from the
// executable's own folder, so neither depends on the working folder or an absolute prefix.

// The path of a loadable module of the app, e.g. "libvelmor_engine.so".
QString moduleFilePath(const QString& fileName);

// The path of a bundled data file, e.g. "catalog.json" or "help/index.html".
QString bundledDataPath(const QString& relativePath);

// Both functions above, for an executable in exeDir (testable without an application object).
QString moduleFilePath(const QString& exeDir, const QString& fileName);
QString bundledDataPath(const QString& exeDir, const QString& relativePath);

} // namespace velmor
