/*
 * Two tests of the poster image cache. The first checks that installImageCache gives a QML engine
 * a QNetworkDiskCache in the "posters" folder under the cache location. The second serves 48
 * posters from an embedded CatalogServer. A QML grid loads them while raising sourceSize, which
 * makes loads restart midway. Each poster kept in the disk cache is then compared byte for byte
 * with a fresh download of the same address.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/catalog_server.h"
#include "catalog/demo/demo_catalog.h"
#include "ui/image_cache.h"

TEST(ImageCache, EngineImagesGoThroughTheDiskCacheOfPosters)
{
    // Test mode sends QStandardPaths locations to a test folder instead of the user's own cache.
    QStandardPaths::setTestModeEnabled(true);
    QQmlEngine engine;
    velmor::installImageCache(engine);
    // qobject_cast gives null unless the engine's cache really is a QNetworkDiskCache.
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
    auto posters = std::make_shared<velmor::demo::DemoCatalog>(velmor::demo::DemoCatalog::Options{
        QStringLiteral(VELMOR_SOURCE_DIR "/data/demo.json"), dir.filePath(QStringLiteral("demo")), {}, 0});
    velmor::catalog::CatalogServer::Options options;
    options.catalogPath = VELMOR_SOURCE_DIR "/data/catalog.json";
    options.extras = posters;
    velmor::catalog::CatalogServer server(options);
    server.start();

    // 48 posters in a grid of 8 columns.
    constexpr int count = 48;
    QStringList urls;
    for (int i = 0; i < count; ++i)
        urls << QString::fromStdString(server.baseUrl()) + QStringLiteral("/posters/c%1.png").arg(i);

    const QString cacheDir = dir.filePath(QStringLiteral("posters"));
    {
        velmor::ImageCacheFactory factory(cacheDir);
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        // posterWidth starts at 100 and grows by 20 each time one of the first six posters becomes
        // ready, ending at 220. readyCount counts only images that are ready at that final width.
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
        std::unique_ptr<QObject> grid(component.createWithInitialProperties({{QStringLiteral("urls"), urls}}));
        ASSERT_NE(grid, nullptr) << qPrintable(component.errorString());
        const auto readyCount = [&] {
            QVariant n;
            QMetaObject::invokeMethod(grid.get(), "readyCount", Q_RETURN_ARG(QVariant, n));
            return n.toInt();
        };
        // Spins the event loop for up to two minutes, until all 48 images are ready at the final
        // width.
        QTRY_COMPARE_WITH_TIMEOUT(readyCount(), count, 120'000);
        // All six resizes took place, so some loads really were restarted.
        ASSERT_EQ(grid->property("resizesLeft").toInt(), 0);
    }

    // What was kept for each address is that address's poster.
    httplib::Client client(server.baseUrl());
    QNetworkDiskCache kept;
    kept.setCacheDirectory(cacheDir);
    int wrong = 0;
    for (const QString& url : urls) {
        // The path alone is fetched again from the server to get the bytes for this address.
        const auto served = client.Get(QUrl(url).path().toStdString());
        ASSERT_TRUE(served && served->status == 200) << url.toStdString();
        // data() gives null when no entry is kept for the address. The caller owns the device it
        // returns.
        std::unique_ptr<QIODevice> cached(kept.data(QUrl(url)));
        ASSERT_NE(cached, nullptr) << url.toStdString();
        // Mismatches are counted and reported one by one, so one run lists every address holding
        // another poster.
        if (cached->readAll().toStdString() != served->body) {
            ++wrong;
            ADD_FAILURE() << url.toStdString() << " holds another poster";
        }
    }
    EXPECT_EQ(wrong, 0);
}
