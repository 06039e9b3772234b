#include "engine/engine_data_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "engine/api/torrent_engine.h"
#include "engine/private_folder.h"

namespace velmor {

namespace {

namespace fs = std::filesystem;

constexpr char kRunPrefix[] = "run-";
constexpr char kLockSuffix[] = ".lock";
// Held while a run makes its folder and clears the leftovers, so that no run takes
// another's new folder, not yet locked, for a leftover.
constexpr char kFolderLock[] = ".lock";

// An open, locked file; -1 when it could not be opened or is locked by someone else.
int lockFile(const std::string& path, int openFlags, int lockFlags)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | openFlags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, lockFlags) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

[[noreturn]] void refuse(const std::string& what, const std::string& path)
{
    throw EngineError(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::string EngineDataFolder::defaultRoot()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::toNativeSeparators(QDir(cache).filePath(QStringLiteral("velmor/engine"))).toStdString();
}

EngineDataFolder::EngineDataFolder(const std::string& root)
{
    std::error_code error;
    fs::create_directories(fs::path(root).parent_path(), error);
    if (error)
        throw EngineError("cannot create the data folder " + root + ": " + error.message());
    ensurePrivateFolder(root);

    const int folderLock = lockFile(root + "/" + kFolderLock, O_CREAT, LOCK_EX);
    if (folderLock < 0)
        refuse("cannot lock the data folder", root);
    try {
        std::string pattern = root + "/" + kRunPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data()))
            refuse("cannot make a run folder in", root);
        m_path = pattern;
        m_lock = lockFile(m_path + kLockSuffix, O_CREAT | O_EXCL, LOCK_EX | LOCK_NB);
        if (m_lock < 0)
            refuse("cannot lock the run folder", m_path);
        removeLeftovers(root);
    } catch (...) {
        ::close(folderLock);
        throw;
    }
    ::close(folderLock);
}

EngineDataFolder::~EngineDataFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

void EngineDataFolder::removeLeftovers(const std::string& root) const
{
    const std::string own = fs::path(m_path).filename().string();
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        if (name == kFolderLock || name == own || name == own + kLockSuffix)
            continue;
        const std::string path = root + "/" + name;
        if (name.starts_with(kRunPrefix) && !name.ends_with(kLockSuffix)) {
            // Another run's folder: kept while that run lives and holds its lock.
            const std::string lock = path + kLockSuffix;
            const int fd = lockFile(lock, 0, LOCK_EX | LOCK_NB);
            if (fd < 0 && errno != ENOENT)
                continue;
            fs::remove_all(path, error);   // links are removed, never followed
            ::unlink(lock.c_str());
            if (fd >= 0)
                ::close(fd);
        } else if (name.starts_with(kRunPrefix)) {
            // A lock without its folder: gone with it unless its run still holds it.
            const int fd = lockFile(path, 0, LOCK_EX | LOCK_NB);
            if (fd < 0)
                continue;
            ::unlink(path.c_str());
            ::close(fd);
        } else {
            fs::remove_all(path, error);
        }
    }
}

std::int64_t freeSpace(const std::string& path)
{
    std::error_code error;
    const fs::space_info space = fs::space(path, error);
    return error ? 0 : static_cast<std::int64_t>(space.available);
}

} // namespace velmor
