/*
 * Checks how moduleFilePath and bundledDataPath resolve a file from the executable's bin folder
 * under a temporary root. In a build tree, files sit in bin and bin/data; in an installed tree,
 * they sit in the prefix's lib/velmor and share/velmor; when neither has the file, the build-tree
 * path is returned. Paths are compared after cleanPath.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/install_layout.h"

using velmor::bundledDataPath;
using velmor::moduleFilePath;

namespace {

// Creates the parent folders and an empty file; the ASSERT leaves only this helper.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class InstallLayoutTest : public ::testing::Test {
protected:
    // cleanPath normalises the joined path so it compares equal to the resolved one.
    QString at(const QString& relative) const { return QDir::cleanPath(root.filePath(relative)); }
    QString bin() const { return at(QStringLiteral("bin")); }
    // A fresh root for each test, removed when the fixture ends.
    QTemporaryDir root;
};

TEST_F(InstallLayoutTest, BuildTreeKeepsEverythingBesideTheExecutable)
{
    touch(at(QStringLiteral("bin/libvelmor_engine.so")));
    touch(at(QStringLiteral("bin/data/catalog.json")));
    EXPECT_EQ(moduleFilePath(bin(), QStringLiteral("libvelmor_engine.so")), at(QStringLiteral("bin/libvelmor_engine.so")));
    EXPECT_EQ(bundledDataPath(bin(), QStringLiteral("catalog.json")), at(QStringLiteral("bin/data/catalog.json")));
}

TEST_F(InstallLayoutTest, InstalledTreeUsesTheLibAndShareFoldersOfItsPrefix)
{
    // Only the prefix's lib and share files exist; the bin folder itself is never created.
    touch(at(QStringLiteral("lib/velmor/libvelmor_engine.so")));
    touch(at(QStringLiteral("share/velmor/catalog.json")));
    touch(at(QStringLiteral("share/velmor/help/index.html")));
    EXPECT_EQ(moduleFilePath(bin(), QStringLiteral("libvelmor_engine.so")),
              at(QStringLiteral("lib/velmor/libvelmor_engine.so")));
    EXPECT_EQ(bundledDataPath(bin(), QStringLiteral("catalog.json")), at(QStringLiteral("share/velmor/catalog.json")));
    EXPECT_EQ(bundledDataPath(bin(), QStringLiteral("help/index.html")),
              at(QStringLiteral("share/velmor/help/index.html")));
}

TEST_F(InstallLayoutTest, MissingFileIsReportedBesideTheExecutable)
{
    // A build tree lacking a file names the place the build would have put it.
    EXPECT_EQ(moduleFilePath(bin(), QStringLiteral("libvelmor_engine.so")), at(QStringLiteral("bin/libvelmor_engine.so")));
    // Nested names keep their relative part, and a missing one resolves under bin/data.
    EXPECT_EQ(bundledDataPath(bin(), QStringLiteral("update.json")), at(QStringLiteral("bin/data/update.json")));
}

} // namespace
