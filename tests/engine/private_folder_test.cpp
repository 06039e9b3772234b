/*
 * Tests ensurePrivateFolder, which creates a missing folder and accepts an existing one only when
 * it is a real directory of this user. It refuses a folder open to others (0755 or 0777), a link,
 * a file or another user's folder by throwing EngineError with a reason. Each row prepares a path
 * inside a fresh temporary folder and names the phrase its refusal must contain, or nullptr when
 * the path must end up as a 0700 directory.
 */
#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/libtorrent_engine.h"
#include "engine/private_folder.h"
#include "support/await_task.h"

// A folder only this user may enter: made so, or refused.

namespace velmor {
namespace {

// Owner given to a folder to make it another user's; chown needs root, so this happens only when
// running as root.
constexpr uid_t kNobody = 65534;

struct FolderRow {
    const char* what;
    std::function<std::string(const QString& base)> prepare;   // returns the folder to check
    const char* refusal;                                         // nullptr: accepted
};

// chmod after mkpath sets the exact mode, which the process umask could otherwise have narrowed.
std::string makeFolder(const QString& path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path.toStdString();
}

TEST(PrivateFolder, AcceptsOnlyAFolderOfThisUserClosedToOthers)
{
    const FolderRow rows[] = {
        {"missing: created", [](const QString& base) { return (base + "/new").toStdString(); }, nullptr},
        {"this user's, 0700", [](const QString& base) { return makeFolder(base + "/own", 0700); }, nullptr},
        {"open to the group and others", [](const QString& base) { return makeFolder(base + "/wide", 0755); },
         "is open to other users"},
        {"writable by all", [](const QString& base) { return makeFolder(base + "/all", 0777); },
         "is open to other users"},
        {"a link to a private folder",
         [](const QString& base) {
             makeFolder(base + "/target", 0700);
             QFile::link(base + "/target", base + "/link");
             return (base + "/link").toStdString();
         },
         "is a symbolic link"},
        {"a file",
         [](const QString& base) {
             QFile file(base + "/file");
             file.open(QIODevice::WriteOnly);
             return (base + "/file").toStdString();
         },
         "is not a folder"},
        {"another user's",
         [](const QString& base) {
             // Without root the test cannot give a folder away, so it checks the root directory
             // instead, which root owns.
             if (::geteuid() != 0)
                 return std::string("/");   // root's, and this is not root
             const std::string path = makeFolder(base + "/theirs", 0700);
             ::chown(path.c_str(), kNobody, kNobody);
             return path;
         },
         "belongs to another user"},
    };
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A new temporary base for each row keeps one row's files from affecting the next.
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const std::string path = row.prepare(base.path());
        if (!row.refusal) {
            EXPECT_NO_THROW(ensurePrivateFolder(path));
            struct stat status {};
            // lstat rather than stat, so the accepted path itself must be the directory and not a
            // link to one.
            ASSERT_EQ(::lstat(path.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0700u);
            continue;
        }
        // Only EngineError is caught; an exception of any other type escapes and fails the test.
        try {
            ensurePrivateFolder(path);
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(row.refusal), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace velmor
