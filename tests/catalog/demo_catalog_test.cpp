// The embedded service's demo: records whose magnet links a real engine resolves over
// 127.0.0.1, whose clips it streams byte for byte, and generated posters served as PNG.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrl>

#include "catalog/catalog_server.h"
#include "catalog/demo/demo_catalog.h"
#include "catalog/demo/demo_media.h"
#include "catalog/demo/poster_painter.h"
#include "engine/support/engine_fixture.h"
#include "seeder/loopback_port.h"
#include "seeder/loopback_seeder.h"

namespace velmor::test {
namespace {

const QString recipes = QStringLiteral(VELMOR_SOURCE_DIR "/data/demo.json");
const std::string bundled = VELMOR_SOURCE_DIR "/data/catalog.json";
// Shared by every run of the tests, as the app's cache is shared by its runs: clips are
// made once per change of the recipes.
const QString cacheRoot = QStringLiteral(VELMOR_BINARY_DIR "/test-demo-cache");

class DemoCatalogTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_demo = std::make_shared<demo::DemoCatalog>(demo::DemoCatalog::Options{recipes, cacheRoot, {}, 0});
        catalog::CatalogServer::Options options;
        options.catalogPath = bundled;
        options.extras = m_demo;
        m_server = std::make_unique<catalog::CatalogServer>(options);
        m_server->start();
        m_demo->start();
        m_demo->startSeeding();
    }

    nlohmann::json get(const std::string& path, std::string* type = nullptr, int* status = nullptr)
    {
        httplib::Client client(m_server->baseUrl());
        client.set_read_timeout(120);
        const auto result = client.Get(path.c_str());
        EXPECT_TRUE(result) << path;
        if (!result)
            return {};
        if (type)
            *type = result->get_header_value("Content-Type");
        if (status)
            *status = result->status;
        m_body = result->body;
        return result->status == 200 && type == nullptr ? nlohmann::json::parse(result->body) : nlohmann::json();
    }

    std::shared_ptr<demo::DemoCatalog> m_demo;
    std::unique_ptr<catalog::CatalogServer> m_server;
    std::string m_body;
};

std::string pathOf(const std::string& url)
{
    return QUrl(QString::fromStdString(url)).path().toStdString();
}

TEST_F(DemoCatalogTest, DemoRecordsLeadAnswersAndTheirMagnetsPlay)
{
    // A search waits up to 30 s for the clips and then answers without them; making them on a
    // first run can take longer on a loaded machine, so ask again (bounded) until they lead.
    nlohmann::json all;
    for (int attempt = 0; attempt < 20; ++attempt) {
        all = get("/api/vm/search?q=&sort=seeds");
        if (!all.is_object() || all["results"].empty()
            || all["results"][0].value("title", "") == "Демо-ролик: испытательная таблица")
            break;
    }
    const auto& results = all.at("results");
    ASSERT_GE(results.size(), 4u);
    EXPECT_EQ(results[0].at("title"), "Демо-ролик: испытательная таблица");
    EXPECT_EQ(results[1].at("title"), "Демо-ролик: цветные полосы");
    EXPECT_EQ(results[2].at("title"), "Демо-сериал: три серии");
    EXPECT_EQ(results[3].at("title"), "Демо-мультфильм: игра «Жизнь»");
    for (int i = 0; i < 4; ++i) {
        for (const auto& variant : results[i].at("variants"))
            EXPECT_NE(variant.at("magnet").get<std::string>().find("&x.pe=127.0.0.1:"), std::string::npos);
    }
    // A category answer holds its own demo record first, and no other.
    const nlohmann::json series = get("/api/vm/search?q=&sort=date&category=%D0%97%D0%B0%D1%80%D1%83%D0%B1%D0%B5%D0%B6%D0%BD%D1%8B%D0%B5%20%D1%81%D0%B5%D1%80%D0%B8%D0%B0%D0%BB%D1%8B");
    ASSERT_GT(series.at("results").size(), 1u);
    EXPECT_EQ(series["results"][0].at("title"), "Демо-сериал: три серии");
    EXPECT_NE(series["results"][1].at("title"), "Демо-ролик: испытательная таблица");

    // The series: three episodes and a text file, in the torrent's order.
    const int seriesId = addAndAwaitFiles(QString::fromStdString(results[2]["variants"][0].at("magnet")));
    QStringList names;
    for (const TorrentFileEntry& file : m_engine.listFiles(seriesId))
        names << file.name.section(u'/', -1);
    EXPECT_EQ(names.join(u','), "Velmor.Demo.Series.S01E01.mkv,Velmor.Demo.Series.S01E02.mkv,"
                                "Velmor.Demo.Series.S01E03.mkv,readme.txt");

    // A single clip streams byte for byte.
    const int clipId = addAndAwaitFiles(QString::fromStdString(results[1]["variants"][0].at("magnet")));
    const StreamSnapshot stream = m_engine.streamFile(clipId, -1, 524288000);
    QFile clip(QDir(m_demo->mediaFolder()).filePath(QStringLiteral("velmor-demo-bars-480p.mp4")));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray expected = clip.readAll();
    ASSERT_GT(expected.size(), 100000);
    const Fetched whole = fetch(stream.url);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.body.size(), std::size_t(expected.size()));
    EXPECT_TRUE(whole.body == expected.toStdString());
    EXPECT_EQ(results[1]["variants"][0].at("size"), QString::number(expected.size() / 1024.0, 'f', 1).toStdString() + " KB");
    EXPECT_DOUBLE_EQ(results[1]["variants"][0].at("size_mb").get<double>(), expected.size() / 1048576.0);
}

TEST_F(DemoCatalogTest, EveryRecordHasAGeneratedPngPoster)
{
    const nlohmann::json all = get("/api/vm/search?q=&sort=seeds");
    const auto& results = all.at("results");
    ASSERT_GT(results.size(), 100u);
    for (std::size_t i : {std::size_t(0), std::size_t(2), std::size_t(50), results.size() - 1}) {
        const std::string url = results[i].at("poster_url");
        ASSERT_EQ(url.rfind(m_server->baseUrl() + "/posters/", 0), 0u) << url;
        std::string type;
        int status = 0;
        get(pathOf(url), &type, &status);
        EXPECT_EQ(status, 200) << url;
        EXPECT_EQ(type, "image/png");
        const QImage image = QImage::fromData(QByteArray::fromStdString(m_body), "PNG");
        EXPECT_EQ(image.size(), QSize(320, 440)) << url;
    }
    for (const char* missing : {"/posters/nothing.png", "/posters/demo99.png", "/posters/demo01.png",
                                "/posters/c99999.png", "/posters/..%2Fcatalog.json"}) {
        int status = 0;
        std::string type;
        get(missing, &type, &status);
        EXPECT_EQ(status, 404) << missing;
    }
}

// The demo's clips are hashed once: later starts seed them from the kept torrent at once.
TEST_F(EngineFixture, AKeptTorrentIsSeededAsItIsAndRemadeWhenItNoLongerFits)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
    const std::string kept = dir.filePath(QStringLiteral(".torrents/clip.mkv.torrent")).toStdString();
    const auto writeClip = [&](char fill, int bytes) {
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray data(bytes, fill);
        for (int i = 0; i < bytes; i += 4093)
            data[i] = char(i / 4093);
        file.write(data);
    };
    const auto shareAgain = [&] {
        LoopbackSeeder seeder(SeederOptions{});
        return seeder.share(clip.toStdString(), kept);
    };
    const auto hashOf = [](const std::string& magnet) { return magnet.substr(0, magnet.find('&')); };

    writeClip('a', 3 << 20);
    const std::string first = shareAgain();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(kept)));

    // Same size, other bytes: the kept torrent is trusted as it is (nothing hashed again).
    writeClip('b', 3 << 20);
    EXPECT_EQ(hashOf(shareAgain()), hashOf(first));

    // Another size, or a kept file that is not a torrent: hashed again and kept anew.
    writeClip('c', (3 << 20) + 1);
    const std::string resized = shareAgain();
    EXPECT_NE(hashOf(resized), hashOf(first));
    EXPECT_EQ(hashOf(shareAgain()), hashOf(resized));
    {
        QFile broken(QString::fromStdString(kept));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("d8:announce");
    }
    EXPECT_EQ(hashOf(shareAgain()), hashOf(resized));

    // A kept torrent seeds in seed mode: a client still gets the file byte for byte.
    LoopbackSeeder seeder(SeederOptions{});
    const int id = addAndAwaitFiles(QString::fromStdString(seeder.share(clip.toStdString(), kept)));
    const StreamSnapshot stream = m_engine.streamFile(id, -1, 524288000);
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Fetched whole = fetch(stream.url);
    ASSERT_TRUE(whole.ok);
    EXPECT_TRUE(whole.body == file.readAll().toStdString());
}

// The port of a demo magnet link's one peer (x.pe=127.0.0.1:PORT).
int peerPort(const std::string& magnet)
{
    const std::string marker = "&x.pe=127.0.0.1:";
    const auto at = magnet.find(marker);
    return at == std::string::npos ? 0 : std::stoi(magnet.substr(at + marker.size()));
}

bool somethingListensAt(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(5000);
}

// Clips made at build time: the records are there at once, nothing is made or hashed in the
// user's cache, and the seeder listens at the links' port only once it is asked to start
// (the app asks after its first frame).
TEST_F(EngineFixture, ClipsThatComeWithTheAppGiveTheRecordsAtOnceAndSeedWhenAsked)
{
    const std::atomic<bool> never = false;
    const QString bundled = demo::ensureMedia(demo::readRecipes(recipes.toStdString()), cacheRoot, never);
    QTemporaryDir userCache;
    demo::DemoCatalog demoCatalog({recipes, userCache.path(), cacheRoot, 0});
    demoCatalog.start();

    const auto records = demoCatalog.leadingRecords(std::chrono::seconds(60));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 4u);
    EXPECT_EQ(demoCatalog.mediaFolder(), bundled);
    EXPECT_TRUE(QDir(userCache.path()).isEmpty());
    const std::string magnet = (*records)[1]["variants"][0].at("magnet");
    const int port = peerPort(magnet);
    ASSERT_GT(port, 0) << magnet;
    for (const auto& record : *records) {
        for (const auto& variant : record.at("variants"))
            EXPECT_EQ(peerPort(variant.at("magnet")), port);
    }
    EXPECT_FALSE(somethingListensAt(port));

    demoCatalog.startSeeding();
    const int id = addAndAwaitFiles(QString::fromStdString(magnet));
    const StreamSnapshot stream = m_engine.streamFile(id, -1, 524288000);
    QFile clip(QDir(bundled).filePath(QStringLiteral("velmor-demo-bars-480p.mp4")));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const Fetched whole = fetch(stream.url);
    ASSERT_TRUE(whole.ok);
    EXPECT_TRUE(whole.body == clip.readAll().toStdString());
}

// The seeder's port is picked before the seeder starts: the preferred one when TCP and UDP
// can both take it, another free one otherwise.
TEST(LoopbackPort, ThePreferredPortUnlessTCPOrUDPHoldsIt)
{
    QTcpServer tcpHolder;
    ASSERT_TRUE(tcpHolder.listen(QHostAddress::LocalHost));
    QUdpSocket udpHolder;
    ASSERT_TRUE(udpHolder.bind(QHostAddress::LocalHost, 0));
    const int free = freeLoopbackPort();
    ASSERT_GT(free, 0);

    const struct {
        const char* name;
        int preferred;
        bool keeps;
    } cases[] = {
        {"free", free, true},
        {"taken for TCP", tcpHolder.serverPort(), false},
        {"taken for UDP", udpHolder.localPort(), false},
        {"none", 0, false},
    };
    for (const auto& c : cases) {
        const int port = freeLoopbackPort(c.preferred);
        EXPECT_GT(port, 0) << c.name;
        EXPECT_EQ(port == c.preferred, c.keeps) << c.name;
        QTcpServer tcp;
        EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, quint16(port))) << c.name;
        QUdpSocket udp;
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, quint16(port))) << c.name;
    }

    // A seeder told to listen there does, and its links name that port.
    SeederOptions options;
    options.ports = {free};
    LoopbackSeeder seeder(options);
    EXPECT_EQ(seeder.ports(), std::vector<int>{free});
}

TEST(PosterPainter, SameTitleSamePictureOtherTitleAnother)
{
    const QByteArray first = demo::paintPoster(QStringLiteral("Шоу"));
    EXPECT_EQ(first, demo::paintPoster(QStringLiteral("Шоу")));
    EXPECT_NE(first, demo::paintPoster(QStringLiteral("Другое шоу")));
    EXPECT_NE(first, demo::paintPoster(QStringLiteral("Шоу"), QStringLiteral("#2563EB"), QStringLiteral("grid")));
}

TEST(DemoRecipes, BadRecipesAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{", "demo recipes"},
        {R"({"releases":[{"title":"x","variants":[]}]})", "has no variants"},
        {R"({"releases":[{"title":"x","variants":[{"files":[{"name":"../up.mkv","source":"testsrc"}]}]}]})", "bad file name"},
        {R"({"releases":[{"title":"x","variants":[{"files":[{"name":"a.mkv"},{"name":"b.mkv"}]}]}]})", "a folder for several"},
        {R"({"releases":[{"title":"x","variants":[{"folder":"../x","files":[{"name":"a.mkv"}]}]}]})", "bad folder name"},
        {R"({"releases":[{"title":5,"variants":[]}]})", "demo recipes"},
    };
    for (const auto& c : cases) {
        QFile file(dir.filePath(QStringLiteral("demo.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        try {
            demo::readRecipes(file.fileName().toStdString());
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(demo::readRecipes(recipes.toStdString()).size(), 4u);
}

} // namespace
} // namespace velmor::test
