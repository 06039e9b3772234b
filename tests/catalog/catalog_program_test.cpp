/*
 * Runs the built catalog program as a child process. One test feeds broken configurations and
 * expects a nonzero exit whose stderr names both the config file and the offending key. The other
 * starts the program against a fake Torznab indexer on a free local port and waits until /healthz
 * reports the imported release. It then searches for that release, terminates the program, and
 * expects a normal exit code 0, an import log line and no trace of the indexer key.
 */
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "catalog/fake_torznab_indexer.h"
#include "support/wait_until.h"

using velmor::test::FakeTorznabIndexer;
using velmor::test::waitUntil;
using namespace std::chrono_literals;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& text)
{
    // The file goes into the temporary directory, and its path is what the program gets through
    // --config.
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

int freePort()
{
    // Binds port 0 so the system picks a free port, reads its number, and releases it when the
    // probe goes out of scope, leaving it for the program to listen on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(CatalogProgram, ABrokenConfigurationNamesTheKeyAndTheFileAndStopsIt)
{
    struct Case {
        std::string text;
        std::string named;
    };
    const Case cases[] = {
        {"{ not json", "catalog.json"},
        {R"({"refresh_minutes": "30"})", "refresh_minutes"},
        {R"({"listen": "0.0.0.0:8091"})", "token"},
        {R"({"sources": [{"name": "home", "torznab": "ftp://x/api"}]})", "sources[0].torznab"},
        {R"({"tmdb": {"apikey_file": "missing.key"}})", "tmdb.apikey_file"},
        {R"({"store": "oracle:/x"})", "store"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString config = writeFile(dir, QStringLiteral("catalog.json"), c.text);
        QProcess program;
        program.start(QStringLiteral(VELMOR_CATALOG_PROGRAM), {QStringLiteral("--config"), config});
        // The program gets 30 seconds to fail and exit for each case.
        ASSERT_TRUE(program.waitForFinished(30'000)) << c.text;
        const std::string err = program.readAllStandardError().toStdString();
        EXPECT_NE(program.exitCode(), 0) << c.text;
        EXPECT_NE(err.find(config.toStdString()), std::string::npos) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
}

TEST(CatalogProgram, ServesItsSourcesHealthUntilTerminated)
{
    // The fake indexer serves one release and demands this key, which reaches the program only
    // through the config file.
    FakeTorznabIndexer indexer("k3y-of-the-indexer", {{"Брат (1997) BDRip 720p", std::string(40, 'c'), 2000, 12, 12, 1 << 30}});
    QTemporaryDir dir;
    const int port = freePort();
    const QString config = writeFile(dir, QStringLiteral("catalog.json"),
        R"({"listen": "127.0.0.1:)" + std::to_string(port) + R"(", "store": "sqlite:catalog.db",
            "sources": [{"name": "home", "torznab": ")" + indexer.endpoint() + R"(", "apikey": "k3y-of-the-indexer"}]})");
    QProcess program;
    program.start(QStringLiteral(VELMOR_CATALOG_PROGRAM), {QStringLiteral("--config"), config});
    ASSERT_TRUE(program.waitForStarted());

    httplib::Client client("127.0.0.1", port);
    std::string body;
    // Polls /healthz for up to 60 seconds until it reports one release, which means the first
    // import from the indexer has finished.
    ASSERT_TRUE(waitUntil([&] {
        const auto health = client.Get("/healthz");
        body = health ? health->body : "";
        return body.find("\"releases\":1") != std::string::npos;
    }, 60s)) << body;
    const auto search = client.Get("/api/vm/search?q=&sort=seeds");
    ASSERT_TRUE(search);
    EXPECT_NE(search->body.find("Брат"), std::string::npos);

    // The program must handle the termination request and exit normally with code 0, not be
    // killed.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString output = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("[catalog] source \"home\": 1 releases imported")));
    // The indexer's key must appear in neither stdout nor stderr.
    EXPECT_FALSE(output.contains(QStringLiteral("k3y-of-the-indexer")));
}
