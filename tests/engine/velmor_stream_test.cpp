/*
 * Starts the velmor-stream executable once per row, with XDG_CACHE_HOME pointing at a fresh
 * temporary folder so that the engine's folder is expected at velmor/engine inside it. Each row
 * first spoils that spot, or the folder chosen with --data. The run must then end by itself within
 * 20 seconds with exit code 1, print the reason after the velmor-stream prefix on standard error,
 * and write nothing to standard output.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// velmor-stream, the engine on the command line: a data folder the engine refuses ends it
// at once with the reason, never a silent wait.

namespace {

const QString kMagnet = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");

TEST(VelmorStream, ARefusedDataFolderEndsItWithTheReason)
{
    struct Row {
        const char* what;
        std::function<void(const QString& root)> plant;   // root: where the engine's folder goes
        QStringList arguments;                               // besides the magnet link
        const char* reason;
    };
    const Row rows[] = {
        {"a link planted where the folder goes",
         [](const QString& root) {
             QDir().mkpath(QFileInfo(root).path());
             // The link is made before its target exists; creating the target afterwards keeps it
             // from dangling, so only the link itself can be the refused part.
             QFile::link(QDir(QFileInfo(root).path()).filePath("elsewhere"), root);
             QDir().mkpath(QDir(QFileInfo(root).path()).filePath("elsewhere"));
         },
         {}, "is a symbolic link"},
        {"a folder open to others",
         [](const QString& root) {
             QDir().mkpath(root);
             // Mode 0705: the owner has full rights, the group none, and others may read and
             // enter.
             QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
         },
         {}, "is open to other users"},
        {"a chosen folder under a file",
         [](const QString& root) {
             QDir().mkpath(QFileInfo(root).path());
             // An empty regular file at velmor/file; the row's --data argument then names a folder
             // below it.
             QFile file(QFileInfo(root).path() + "/file");
             file.open(QIODevice::WriteOnly);
         },
         {"--data=FILE/data"}, "cannot create the data folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir cache;
        ASSERT_TRUE(cache.isValid());
        const QString root = cache.filePath("velmor/engine");
        row.plant(root);
        QProcess stream;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", cache.path());
        stream.setProcessEnvironment(environment);
        QStringList arguments{kMagnet, "--loopback"};
        for (const QString& argument : row.arguments)
            arguments << QString(argument).replace("FILE", cache.filePath("velmor/file"));
        stream.start(VELMOR_STREAM_EXE, arguments);
        const bool ended = stream.waitForFinished(20000);
        // A run that hangs is killed, so the next row starts without it and the check below
        // reports it.
        if (!ended)
            stream.kill();
        EXPECT_TRUE(ended) << "still running after 20 s";
        EXPECT_EQ(stream.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(stream.exitCode(), 1);
        const QString errors = QString::fromUtf8(stream.readAllStandardError());
        EXPECT_TRUE(errors.contains("velmor-stream: ")) << errors.toStdString();
        EXPECT_TRUE(errors.contains(row.reason)) << errors.toStdString();
        EXPECT_TRUE(stream.readAllStandardOutput().isEmpty());
    }
}

} // namespace
