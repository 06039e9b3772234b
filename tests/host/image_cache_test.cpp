/*
 * Tests the image cache set up for QML engines. installImageCache puts the poster disk cache under
 * the cache location. Posters fetched while Image items keep changing size each end up cached
 * under their own address. A poster body over BodyLimit::kPosterBytes makes the image fail, while
 * one exactly at that size loads. Each test uses a temporary folder and a local server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/catalog_server.h"
#include "catalog/demo/demo_catalog.h"
#include "host/image_cache.h"
#include "services/body_limit.h"
#include "support/oversized_body.h"
#include "support/wait_until.h"

TEST(ImageCache, EngineImagesGoThroughTheDiskCacheOfPosters)
{
    // Test mode points writableLocation at test folders, so the user's real cache is not touched.
    // The expected path is built with the same call, plus "/posters/" with its trailing slash.
    QStandardPaths::setTestModeEnabled(true);
    QQmlEngine engine;
    velmor::installImageCache(engine);
    auto* cache = qobject_cast<QNetworkDiskCache*>(engine.networkAccessManager()->cache());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->cacheDirectory(),
              QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/posters/"));
}

// Posters of the embedded catalog service, loaded by Image items that are resized while their
// posters arrive (as tiles are while the window settles), so loads are cancelled midway and
// asked for again: every address must end up with its own poster in the disk cache, which
// holds the bytes the tile decoded and is what the next start shows.
TEST(ImageCache, PostersLoadedWhileTilesChangeSizeEachKeepTheirOwnPicture)
{
    QTemporaryDir dir;
    // The demo catalog, with its source JSON and a working folder, is passed to the catalog server
    // as extras. The final loop asserts that each poster address below is answered with status
    // 200.
    auto posters = std::make_shared<velmor::demo::DemoCatalog>(velmor::demo::DemoCatalog::Options{
        QStringLiteral(VELMOR_SOURCE_DIR "/data/demo.json"), dir.filePath(QStringLiteral("demo")), {}, 0});
    velmor::catalog::CatalogServer::Options options;
    options.catalogPath = VELMOR_SOURCE_DIR "/data/catalog.json";
    options.extras = posters;
    velmor::catalog::CatalogServer server(options);
    server.start();

    // 48 posters in an 8-column grid. The six resizes raise posterWidth from 100 to 220 in steps
    // of 20.
    constexpr int count = 48;
    QStringList urls;
    for (int i = 0; i < count; ++i)
        urls << QString::fromStdString(server.baseUrl()) + QStringLiteral("/posters/c%1.png").arg(i);

    const QString cacheDir = dir.filePath(QStringLiteral("posters"));
    {
        // The factory, engine and grid end at the closing brace. The check below then reads the
        // folder with its own QNetworkDiskCache, not through the engine.
        velmor::ImageCacheFactory factory(cacheDir);
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Grid {
                property var urls: []
                property int posterWidth: 100
                property int resizesLeft: 6
                property int ready: 0
                columns: 8
                Repeater {
                    model: urls
                    Image {
                        required property string modelData
                        source: modelData
                        asynchronous: true
                        width: 40
                        height: 55
                        sourceSize.width: posterWidth
                        onStatusChanged: {
                            if (status !== Image.Ready)
                                return
                            // The first posters to arrive resize every tile: the loads still
                            // under way are cancelled and asked for again at the new size.
                            if (resizesLeft > 0) {
                                resizesLeft -= 1
                                posterWidth += 20
                            }
                        }
                    }
                }
                function readyCount() {
                    let n = 0
                    for (let i = 0; i < children.length; ++i)
                        if (children[i].status === Image.Ready && children[i].sourceSize.width === posterWidth)
                            ++n
                    return n
                }
            })", QUrl());
        // The URLs are given as an initial property, so the Repeater starts with all 48 at once.
        std::unique_ptr<QObject> grid(component.createWithInitialProperties({{QStringLiteral("urls"), urls}}));
        ASSERT_NE(grid, nullptr) << qPrintable(component.errorString());
        const auto readyCount = [&] {
            QVariant n;
            QMetaObject::invokeMethod(grid.get(), "readyCount", Q_RETURN_ARG(QVariant, n));
            return n.toInt();
        };
        // readyCount counts only images that are Ready at the final posterWidth. A poster that
        // loaded at an earlier width does not count. The wait allows up to 120 s.
        QTRY_COMPARE_WITH_TIMEOUT(readyCount(), count, 120'000);
        // Confirms that all six resizes happened while the posters were still arriving.
        ASSERT_EQ(grid->property("resizesLeft").toInt(), 0);
    }

    // What was kept for each address is that address's poster.
    httplib::Client client(server.baseUrl());
    QNetworkDiskCache kept;
    kept.setCacheDirectory(cacheDir);
    int wrong = 0;
    for (const QString& url : urls) {
        // The poster is fetched again over plain HTTP, and its body is compared byte for byte with
        // what the disk cache kept. A missing cache entry stops the test.
        const auto served = client.Get(QUrl(url).path().toStdString());
        ASSERT_TRUE(served && served->status == 200) << url.toStdString();
        std::unique_ptr<QIODevice> cached(kept.data(QUrl(url)));
        ASSERT_NE(cached, nullptr) << url.toStdString();
        if (cached->readAll().toStdString() != served->body) {
            ++wrong;
            ADD_FAILURE() << url.toStdString() << " holds another poster";
        }
    }
    EXPECT_EQ(wrong, 0);
}

namespace {

using velmor::BodyLimit;
using velmor::test::HttpTestServer;
using velmor::test::OversizedBody;

// A small valid PNG: what follows its end does not stop it from loading.
std::string pngBytes()
{
    // An 8×12 image filled with one colour and saved as PNG into a byte array.
    QImage image(8, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A poster address whose body passes 10 MiB ends at once, declared or endless, and the
// image fails as a broken one does: the tile keeps its placeholder.
TEST(ImageCache, APosterPastTheSizeCapFailsLikeABrokenImage)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    HttpTestServer server;
    const QString url = QString::fromStdString(server.baseUrl()) + QStringLiteral("/poster.png");
    const std::string png = pngBytes();
    // Three declared lengths: −1, one byte over the cap, and 4 GiB (4 << 30).
    const OversizedBody bodies[] = {
        {"image/png", png, -1},
        {"image/png", png, BodyLimit::kPosterBytes + 1},
        {"image/png", png, 4LL << 30},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.declaredLength);
        body.serve(server);
        // A new factory and engine for each body, so no reply or cache state carries over between
        // cases.
        velmor::ImageCacheFactory factory(cacheDir.path());
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        ASSERT_NE(image, nullptr) << component.errorString().toStdString();
        image->setProperty("source", url);
        // Image.Ready is 1, Image.Error 3.
        const auto status = [&] { return image->property("status").toInt(); };
        // Waits up to 30 s for either final status. Any other status at the end fails this assert.
        ASSERT_TRUE(velmor::test::waitUntil([&] { return status() == 1 || status() == 3; }, std::chrono::seconds(30)));
        EXPECT_EQ(status(), 3) << "the image must fail, not load";
        // Fewer than three times the cap sent shows that the client stopped reading soon after the
        // cap, not at the 4 GiB declared.
        EXPECT_LT(body.sent(), 3 * BodyLimit::kPosterBytes) << "the client went on reading";
    }
}

TEST(ImageCache, APosterOfExactlyTheCapLoads)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    HttpTestServer server;
    std::string body = pngBytes();
    // Pads the PNG with spaces to exactly kPosterBytes, so the body equals the cap rather than
    // exceeding it.
    body.resize(static_cast<std::size_t>(BodyLimit::kPosterBytes), ' ');
    server.respondWith(200, body, "image/png");
    velmor::ImageCacheFactory factory(cacheDir.path());
    // The manager is made directly by the factory, without a QML engine. The unique_ptrs own both
    // it and the reply.
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(QString::fromStdString(server.baseUrl() + "/p.png")))));
    ASSERT_TRUE(velmor::test::waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    // Reading back the full length shows that nothing was cut off at the cap.
    EXPECT_EQ(reply->readAll().size(), BodyLimit::kPosterBytes);
}

} // namespace
