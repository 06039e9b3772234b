/*
 * Opens the data folder and the libtorrent session on a detached thread while the coroutine awaits
 * a QFuture that the thread's QPromise finishes. The result and the error text live in shared
 * pointers, so they outlive whichever side ends first. Success is judged by whether a session was
 * set; otherwise the worker's message is rethrown as EngineError.
 */
#include "engine/session_opening.h"

#include <filesystem>
#include <thread>

#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QCoroFuture>

#include "engine/torrent_session.h"

namespace velmor {

namespace {

// Blocking: runs on the worker thread.
void openFolderAndSession(OpenedSession& opened, const EngineConfig& config, const std::string& ownRoot)
{
    // With no folder named, the engine's own folder is made under ownRoot and kept alive by
    // ownFolder for as long as the OpenedSession lives.
    if (config.dataDir.isEmpty()) {
        opened.ownFolder = std::make_unique<EngineDataFolder>(ownRoot);
        opened.dataDir = opened.ownFolder->path();
    } else {
        // A folder the caller chose is theirs to keep safe.
        opened.dataDir = QDir::toNativeSeparators(config.dataDir).toStdString();
        // This error_code overload reports failure instead of throwing, and a folder that already
        // exists is no error.
        std::error_code error;
        std::filesystem::create_directories(opened.dataDir, error);
        if (error)
            throw EngineError("cannot create the data folder " + opened.dataDir + ": " + error.message());
    }
    // Free space is measured only once the folder is known to exist.
    opened.freeBytes = freeSpace(opened.dataDir);
    opened.session = TorrentSession::makeSession(config);
}

} // namespace

QCoro::Task<std::unique_ptr<OpenedSession>> openSession(EngineConfig config, std::string ownRoot)
{
    // Shared with the worker, which the caller's end does not wait for.
    auto opened = std::make_shared<OpenedSession>();
    auto error = std::make_shared<std::string>();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    std::thread([opened, error, config = std::move(config), ownRoot = std::move(ownRoot),
                 promise = std::move(promise)]() mutable {
        try {
            openFolderAndSession(*opened, config, ownRoot);
        } catch (const std::exception& failure) {
            *error = failure.what();
        }
        // Reached whether the work succeeded or threw a std::exception, so the awaiting coroutine
        // resumes in both cases.
        promise.finish();
    }).detach();
    co_await done;
    // A null session means the worker stopped before the session was made, and error holds what()
    // of the exception it caught.
    if (!opened->session)
        throw EngineError(*error);
    // The filled struct is moved out of the shared copy into one the caller owns alone.
    co_return std::make_unique<OpenedSession>(std::move(*opened));
}

} // namespace velmor
