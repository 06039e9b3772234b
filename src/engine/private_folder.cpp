/*
 * Creates the engine's data folder with mode 0700, or accepts an existing one, then checks it with
 * lstat. It refuses a symbolic link, a non-folder, a folder owned by another user, or any group or
 * other permission bit, each time by throwing EngineError naming the folder.
 */
#include "engine/private_folder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/api/torrent_engine.h"

namespace velmor {

void ensurePrivateFolder(const std::string& path)
{
    const std::string folder = "the data folder " + path;
    // EEXIST passes because an existing folder still goes through every check below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EngineError("cannot create " + folder + ": " + std::strerror(errno));
    // lstat: a link is judged as itself, never by what it points to.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw EngineError("cannot read " + folder + ": " + std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        throw EngineError(folder + " is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        throw EngineError(folder + " is not a folder");
    if (status.st_uid != ::geteuid())
        throw EngineError(folder + " belongs to another user");
    // 077 masks the group and other bits: for example 0750 leaves 050 and is refused.
    if ((status.st_mode & 077) != 0)
        throw EngineError(folder + " is open to other users");
}

} // namespace velmor
