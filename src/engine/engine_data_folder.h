#pragma once

#include <cstdint>
#include <string>

namespace velmor {

// The engine's own data folder in the user's cache folder ($XDG_CACHE_HOME/velmor/engine,
// private to the user), which several engines of the user may share: each run saves into
// a run folder of its own ("run-XXXXXX") and holds a lock on it (the file beside it,
// "run-XXXXXX.lock") for as long as it lives. Whatever no live run holds was left by an
// earlier run that could not clean up (it was killed, or the power went), and it goes when
// the next engine opens the folder. Nothing here is deleted at exit: the next start does it.
class EngineDataFolder {
public:
    // Opens the folder at `root` (made with its parents if missing; refused unless private,
    // see ensurePrivateFolder), makes this run's folder and removes what earlier runs left.
    // Blocking file work: call it off the UI thread. Throws EngineError with the reason.
    explicit EngineDataFolder(const std::string& root);
    // Lets go of the run's lock; its folder stays for the next start to remove.
    ~EngineDataFolder();
    EngineDataFolder(const EngineDataFolder&) = delete;
    EngineDataFolder& operator=(const EngineDataFolder&) = delete;

    // This run's folder.
    const std::string& path() const { return m_path; }

    // $XDG_CACHE_HOME/velmor/engine, or ~/.cache/velmor/engine without that variable.
    static std::string defaultRoot();

private:
    void removeLeftovers(const std::string& root) const;

    std::string m_path;
    int m_lock = -1;
};

// Bytes free for an unprivileged user on the file system of `path`; 0 when unknown.
std::int64_t freeSpace(const std::string& path);

} // namespace velmor
