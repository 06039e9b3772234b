/*
 * Tests the folder LibtorrentEngine picks when no data folder is configured. It should be a "run-"
 * folder under XDG_CACHE_HOME's velmor/engine, closed to other users, with nothing written to
 * TMPDIR. The fixture points both variables at temporary folders and restores them afterwards. One
 * test checks that a start removes earlier runs' leftovers but keeps the folder of a run still
 * holding its lock, without following links. Another checks that a root that is not a private
 * folder stops the start with an error naming the reason.
 */
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/engine_data_folder.h"
#include "engine/libtorrent_engine.h"
#include "engine/support/engine_fixture.h"
#include "support/await_task.h"

// The engine's own data folder, in the user's cache folder: private, one folder per run,
// and what earlier runs left is gone at the next start.

namespace velmor {
namespace {

// The test's own cache and temporary folders, as XDG_CACHE_HOME and TMPDIR.
class DefaultDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cache.isValid() && m_temp.isValid());
        // The old values are saved before being overwritten so that TearDown can put them back.
        for (auto& [name, folder] : {std::pair{"XDG_CACHE_HOME", &m_cache}, std::pair{"TMPDIR", &m_temp}}) {
            m_saved.emplace_back(name, qgetenv(name));
            qputenv(name, QFile::encodeName(folder->path()));
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            // A saved empty value is restored as unset, so a variable that was set but empty comes
            // back unset.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QString root() const { return m_cache.filePath(QStringLiteral("velmor/engine")); }

    // An empty data folder in the config makes the engine choose its default. awaitTask runs start
    // to completion, so dataDir() is settled when this returns.
    static void start(LibtorrentEngine& engine)
    {
        engine.configure(test::EngineFixture::loopbackConfig({}));
        test::awaitTask([](LibtorrentEngine& e) -> QCoro::Task<bool> {
            co_await e.start();
            co_return true;
        }(engine));
    }

    // The parent folders are made first because opening the file does not create them; the ASSERT
    // leaves only this helper.
    static void plantFile(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left over");
    }

    QTemporaryDir m_cache;
    QTemporaryDir m_temp;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

TEST_F(DefaultDataFolder, IsARunFolderInTheUsersCacheClosedToOthersWithNothingInTemp)
{
    LibtorrentEngine engine;
    start(engine);
    EXPECT_EQ(QFileInfo(engine.dataDir()).path(), root());
    EXPECT_TRUE(QFileInfo(engine.dataDir()).fileName().startsWith(QStringLiteral("run-")));
    // lstat does not follow links, so a symbolic link cannot pass for a folder; both the root and
    // the run folder must be mode 0700.
    for (const QString& folder : {root(), engine.dataDir()}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(QDir(m_temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(DefaultDataFolder, StartRemovesWhatEarlierRunsLeftButNotALiveRunsData)
{
    // The live engine is on the heap so that the test can end that run halfway through with
    // reset().
    auto live = std::make_unique<LibtorrentEngine>();
    start(*live);
    const QString liveRun = live->dataDir();
    const QString liveFile = QDir(liveRun).filePath(QStringLiteral("0/movie.mkv"));
    plantFile(liveFile);
    // A run that was killed left its folder and its (released) lock; something else left a
    // file; a link leads outside.
    const QString killed = QDir(root()).filePath(QStringLiteral("run-killed"));
    plantFile(killed + QStringLiteral("/0/movie.mkv"));
    plantFile(killed + QStringLiteral(".lock"));
    plantFile(QDir(root()).filePath(QStringLiteral("stray.bin")));
    QTemporaryDir outside;
    plantFile(outside.filePath(QStringLiteral("keep.txt")));
    // A link named like a run points outside the root; clearing it must remove the link itself,
    // not the files it leads to.
    ASSERT_TRUE(QFile::link(outside.path(), QDir(root()).filePath(QStringLiteral("run-link"))));

    const auto entries = [this] {
        // System is included so that a dangling link would still be listed.
        return QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    };
    // Each run owns its folder plus a sibling "<name>.lock" file.
    const auto runEntries = [](const QString& run) {
        return QStringList{QFileInfo(run).fileName(), QFileInfo(run).fileName() + ".lock"};
    };
    {
        LibtorrentEngine next;
        start(next);
        // With two runs alive, the root holds only the shared ".lock" and each live run's folder
        // and lock. The killed run, the stray file and the link are gone.
        QStringList expected = QStringList{".lock"} + runEntries(liveRun) + runEntries(next.dataDir());
        expected.sort();
        EXPECT_EQ(entries(), expected);
        EXPECT_TRUE(QFile::exists(liveFile));
        EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("keep.txt")))) << "a link was followed";
    }

    // Both runs have ended: the next start removes what they left.
    live.reset();
    LibtorrentEngine last;
    start(last);
    QStringList expected = QStringList{".lock"} + runEntries(last.dataDir());
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

TEST_F(DefaultDataFolder, AFolderThatIsNotPrivateStopsTheStartWithItsReason)
{
    // Each row plants a different root that is not private: a link to the temp folder, a plain
    // file, or a folder others can read and enter. The start's error text must contain the row's
    // reason.
    const std::pair<const char*, std::function<void(const QString&)>> rows[] = {
        {"is a symbolic link",
         [this](const QString& root) {
             QDir().mkpath(QFileInfo(root).path());
             QFile::link(m_temp.path(), root);
         }},
        {"is not a folder", [](const QString& root) { plantFile(root); }},
        {"is open to other users",
         [](const QString& root) {
             QDir().mkpath(root);
             QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
         }},
    };
    for (const auto& [reason, plant] : rows) {
        SCOPED_TRACE(reason);
        // The cache is cleared before each row so that one row's planted root does not meet the
        // next.
        QDir(m_cache.path()).removeRecursively();
        plant(root());
        LibtorrentEngine engine;
        engine.configure(test::EngineFixture::loopbackConfig({}));
        try {
            test::awaitTask([](LibtorrentEngine& e) -> QCoro::Task<bool> {
                co_await e.start();
                co_return true;
            }(engine));
            ADD_FAILURE() << "started";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
        // A failed start leaves the engine unstarted, so even a well-formed link is refused.
        EXPECT_THROW(engine.addLink(QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567")),
                     EngineError);   // not started
        // This removes the planted link or file; a folder is not removed by QFile::remove and is
        // cleared by removeRecursively at the next row.
        QFile::remove(root());
    }
}

} // namespace
} // namespace velmor
