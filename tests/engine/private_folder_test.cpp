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

// The engine's data folder in the shared temporary directory: its own user's, or refused.

namespace velmor {
namespace {

constexpr uid_t kNobody = 65534;

struct FolderRow {
    const char* what;
    std::function<std::string(const QString& base)> prepare;   // returns the folder to check
    const char* refusal;                                         // nullptr: accepted
};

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
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const std::string path = row.prepare(base.path());
        if (!row.refusal) {
            EXPECT_NO_THROW(ensurePrivateFolder(path));
            struct stat status {};
            ASSERT_EQ(::lstat(path.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0700u);
            continue;
        }
        try {
            ensurePrivateFolder(path);
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(row.refusal), std::string::npos) << error.what();
        }
    }
}

// The engine without a folder of its own choosing, in a temporary directory of the test's.
class DefaultDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }
    void TearDown() override
    {
        if (m_savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTemp);
    }

    QString ownFolder() const { return m_temp.filePath(QStringLiteral("velmor-engine-%1").arg(::geteuid())); }

    static EngineConfig loopback()
    {
        EngineConfig config;
        config.loopbackOnly = true;
        config.enableDht = false;
        config.enableLsd = false;
        config.enableUpnp = false;
        return config;
    }

    QTemporaryDir m_temp;
    QByteArray m_savedTemp;
};

TEST_F(DefaultDataFolder, IsThisUsersOwnFolderUnderTheTemporaryDirectory)
{
    LibtorrentEngine engine;
    engine.configure(loopback());
    ASSERT_EQ(engine.dataDir(), ownFolder());
    QCoro::waitFor(engine.start());
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(ownFolder()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(DefaultDataFolder, AFolderPlantedAsALinkStopsTheStart)
{
    // Another user got there first with a link into a folder of theirs.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), ownFolder()));
    LibtorrentEngine engine;
    engine.configure(loopback());
    const auto start = [&engine]() -> QCoro::Task<bool> {
        co_await engine.start();
        co_return true;
    };
    EXPECT_THROW(test::awaitTask(start()), EngineError);
    EXPECT_THROW(engine.addLink(QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567")),
                 EngineError);   // not started
}

} // namespace
} // namespace velmor
