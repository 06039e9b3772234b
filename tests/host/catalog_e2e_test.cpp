// The app on the user's own catalog configuration, end to end: a Torznab indexer and TMDB on
// loopback (fakes that speak their formats), the embedded service importing from them, the start
// page with the grouped titles and their posters, and Watch on one of them through the built-in
// engine to a test player, the release seeded by a libtorrent seeder on 127.0.0.1.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/fake_tmdb.h"
#include "catalog/fake_torznab_indexer.h"
#include "engine/support/http_fetch.h"
#include "host/velmor_app.h"
#include "platform/preference_store.h"
#include "seeder/loopback_seeder.h"
#include "services/search_api.h"
#include "support/await_task.h"
#include "ui/home_screen_state.h"

namespace velmor::test {
namespace {

using namespace std::chrono_literals;

const std::string tmdbKey = "0123456789abcdef0123456789abcdef";
const std::string indexerKey = "indexer-key-e2e";

// Creates the parent directories first, then returns true only when the file opened and every byte
// of `bytes` was written, so a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Draws a 342 by 513 image in one colour with the text centred in white and wrapped, and returns
// it PNG-encoded as raw bytes for the fake image server to hand out.
std::string poster(const QColor& colour, const QString& text)
{
    QImage image(342, 513, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Takes the 40 characters after "urn:btih:", the length of a hexadecimal SHA-1 info hash, so the
// indexer can list the seeder's release under its real hash.
std::string infoHashOf(const std::string& magnet)
{
    const std::string marker = "urn:btih:";
    return magnet.substr(magnet.find(marker) + marker.size(), 40);
}

class CatalogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp ends it early, and gtest then skips the test body.
        ASSERT_TRUE(m_dir.isValid());
        // The release that really plays: a file seeded on 127.0.0.1 (its bytes need not be a
        // video; the test player only takes the stream's address).
        const QString clip = m_dir.filePath("seed/Brat.1997.720p.mkv");
        // 3 << 20 is 3,145,728 bytes of 'v'; the test body compares the streamed body against
        // exactly this content.
        ASSERT_TRUE(writeFile(clip, QByteArray(3 << 20, 'v')));
        SeederOptions seeding;
        seeding.file = clip.toStdString();
        m_seeder = std::make_unique<LoopbackSeeder>(seeding);
        // The same magnet supplies both the indexer item's hash and its link, so only this release
        // is one the engine can actually fetch.
        const std::string magnet = m_seeder->magnet();

        m_indexer = std::make_unique<FakeTorznabIndexer>(indexerKey, std::vector<FakeTorznabIndexer::Item>{
            {"Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", std::string(40, 'a'), 2000, 50, 60, 4LL << 30},
            {"Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP", std::string(40, 'b'), 2000, 30, 35, 20LL << 30},
            {"Брат (1997) BDRip 720p", infoHashOf(magnet), 2000, 12, 12, 3 << 20, false, magnet},
            {"Метод / Metod (2015) S01 WEB-DL 1080p | Кириллица", std::string(40, 'd'), 5000, 9, 10, 8LL << 30},
        });
        // Three titles are registered with poster paths that match the image names added below, so
        // each grouped release can get a poster once the catalog looks it up.
        m_tmdb = std::make_unique<FakeTmdb>(tmdbKey);
        m_tmdb->add(false, "Dune: Part Two", {{"id", 693134}, {"title", "Дюна: Часть вторая"}, {"original_language", "en"},
                                              {"poster_path", "/dune.png"}, {"vote_average", 8.2}, {"genre_ids", {878, 12}},
                                              {"release_date", "2024-02-27"}});
        m_tmdb->add(false, "Брат", {{"id", 20992}, {"title", "Брат"}, {"original_language", "ru"}, {"poster_path", "/brat.png"},
                                    {"vote_average", 8.0}, {"genre_ids", {80, 18}}, {"release_date", "1997-05-17"}});
        m_tmdb->add(true, "Metod", {{"id", 64196}, {"name", "Метод"}, {"origin_country", {"RU"}}, {"poster_path", "/metod.png"},
                                    {"vote_average", 7.9}, {"genre_ids", {80, 9648}}});
        m_tmdb->addImage("dune.png", poster(QColor("#C27C0E"), QStringLiteral("DUNE")));
        m_tmdb->addImage("brat.png", poster(QColor("#2D3A4A"), QStringLiteral("БРАТ")));
        m_tmdb->addImage("metod.png", poster(QColor("#5B1E1E"), QStringLiteral("МЕТОД")));

        // The configuration names the indexer as the single source, with its key, and points the
        // metadata client at the fake's API and image bases; it is written under the directory
        // that XDG_CONFIG_HOME is set to below, before the app starts.
        const nlohmann::json config{
            {"sources", {{{"name", "home"}, {"torznab", m_indexer->endpoint()}, {"apikey", indexerKey}}}},
            {"tmdb", {{"apikey", tmdbKey}, {"url", m_tmdb->url()}, {"images", m_tmdb->imagesBase()}}}};
        ASSERT_TRUE(writeFile(m_dir.filePath("config/velmor/catalog.json"), QByteArray::fromStdString(config.dump())));

        // The test player, the desktop's default for Matroska: writes the URL it was given.
        m_received = m_dir.filePath("received-url");
        const QString player = m_dir.filePath("test-player.sh");
        // printf '%s' writes the first argument without a trailing newline, so the file holds
        // exactly the URL and the endsWith check below holds.
        ASSERT_TRUE(writeFile(player, "#!/bin/sh\nprintf '%s' \"$1\" > '" + m_received.toUtf8() + "'\n"));
        // Owner execute permission is needed for the desktop entry to run the script at all.
        QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // %u passes the stream URL as the script's first argument; NoDisplay keeps the entry out
        // of menus.
        ASSERT_TRUE(writeFile(m_dir.filePath("data/applications/velmor-test-player.desktop"),
                              "[Desktop Entry]\nType=Application\nName=VELMOR test player\nExec=" + player.toUtf8()
                                  + " %u\nMimeType=video/x-matroska;\nNoDisplay=true\n"));
        // Makes the test player the default handler for Matroska, the type of the seeded .mkv
        // file.
        ASSERT_TRUE(writeFile(m_dir.filePath("config/mimeapps.list"),
                              "[Default Applications]\nvideo/x-matroska=velmor-test-player.desktop\n"));
        // These variables must be set before the app is constructed, so that it and the desktop's
        // handler lookup use the temporary tree instead of the user's own.
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", m_dir.filePath("cache").toUtf8());
        qunsetenv("VELMOR_SERVICE_URL");
        qputenv("VELMOR_SETTINGS_FILE", m_dir.filePath("prefs.ini").toUtf8());
        // Selects the built-in engine, which this test requires; the assertion after start checks
        // that its module actually loaded.
        PreferenceStore(m_dir.filePath("prefs.ini")).writeString(prefs::engine, QStringLiteral("embedded"));
        // The stream goes to the desktop's handler for its type (the test player), not to the
        // in-app player.
        PreferenceStore(m_dir.filePath("prefs.ini")).writeString(prefs::watchAction, QStringLiteral("system"));

        m_app = std::make_unique<VelmorApp>(HostOptions{});
        // The start gets 60 seconds here because it includes loading the engine and the first
        // import.
        ASSERT_TRUE(awaitTask(m_app->start(), 60s));
        ASSERT_NE(m_app->engine(), nullptr) << "the engine module did not load";
        m_window = qobject_cast<QQuickWindow*>(m_app->qmlEngine()->rootObjects().value(0));
        ASSERT_NE(m_window, nullptr);
        m_window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    }

    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    QQuickItem* focused() const { return m_window->activeFocusItem(); }
    QString focusedLabel() const { return focused() ? focused()->property("label").toString() : QString(); }
    QString focusedTitle() const
    {
        return focused() ? focused()->property("item").toMap().value(QStringLiteral("title")).toString() : QString();
    }
    // Searches the window's content item depth-first and returns the first item with this
    // objectName, or null.
    QQuickItem* find(const QString& name) const { return search(m_window->contentItem(), name); }
    static QQuickItem* search(QQuickItem* item, const QString& name)
    {
        // Each child's own name is checked before its descendants, and its descendants before the
        // next sibling, so the first match in this order wins.
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = search(child, name))
                return found;
        }
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_received;
    std::unique_ptr<LoopbackSeeder> m_seeder;
    std::unique_ptr<FakeTorznabIndexer> m_indexer;
    std::unique_ptr<FakeTmdb> m_tmdb;
    std::unique_ptr<VelmorApp> m_app;
    QQuickWindow* m_window = nullptr;
};

TEST_F(CatalogEndToEnd, TheStartPageShowsTheIndexersTitlesWithPostersAndWatchStreamsOne)
{
    // The first page waited for the first import; the posters follow from TMDB in the
    // background, and the next load shows them.
    const QString search = m_app->search()->requestUrl(QString(), QStringLiteral("seeds"), QString()).toString();
    // Each poll fetches with its own 30-second limit inside the 60-second overall wait, and
    // succeeds only once all three poster names appear in one answer.
    ASSERT_TRUE(waitUntil([&] {
        auto pending = fetchAsync(search);
        if (!await(pending, 30000))
            return false;
        const std::string body = pending.get().body;
        return body.find("brat.png") != std::string::npos && body.find("metod.png") != std::string::npos
            && body.find("dune.png") != std::string::npos;
    }, 60000)) << "no posters from " << search.toStdString();
    // The page already loaded before the posters arrived, so it must reload to show them.
    m_app->home()->reload();
    ASSERT_TRUE(waitUntil([&] { return m_app->home()->hasFinishedLoad() && !m_app->home()->loading(); }, 60000));

    // "Наши фильмы" (TMDB's original language makes "Брат" domestic), its first tile, Watch.
    ASSERT_TRUE(waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }, 60000));
    key(Qt::Key_Down);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Наши фильмы"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !m_app->home()->loading(); }, 60000));
    key(Qt::Key_Right);
    // The tile's title comes from its "item" map, which stays empty until focus is on a record
    // tile.
    ASSERT_TRUE(waitUntil([&] { return !focusedTitle().isEmpty(); }));
    ASSERT_EQ(focusedTitle(), QStringLiteral("Брат"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find("watchButton") && find("watchButton")->isVisible(); }));
    // Two Down presses: the first must reach the first variant card, the second the Watch button,
    // and each step is checked before the next.
    for (const char* next : {"variantCard0", "watchButton"}) {
        key(Qt::Key_Down);
        ASSERT_EQ(focused(), find(next)) << next;
    }
    key(Qt::Key_Return);

    // The script writes the file only when the desktop launches it with the stream URL, which can
    // take up to two minutes while the engine gets the torrent from the seeder.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_received) && QFileInfo(m_received).size() > 0; }, 120000));
    QFile receivedFile(m_received);
    ASSERT_TRUE(receivedFile.open(QIODevice::ReadOnly));
    const QString url = QString::fromUtf8(receivedFile.readAll());
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:")) << url.toStdString();
    EXPECT_TRUE(url.endsWith("Brat.1997.720p.mkv")) << url.toStdString();
    // Fetching the full body and matching all 3 MiB shows that the engine's loopback stream serves
    // the seeded file's bytes.
    const Fetched whole = fetch(url);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.body, std::string(3 << 20, 'v'));
}

} // namespace
} // namespace velmor::test
