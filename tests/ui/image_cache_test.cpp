#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

#include "ui/image_cache.h"

TEST(ImageCache, EngineImagesGoThroughTheDiskCacheOfPosters)
{
    QStandardPaths::setTestModeEnabled(true);
    QQmlEngine engine;
    velmor::installImageCache(engine);
    auto* cache = qobject_cast<QNetworkDiskCache*>(engine.networkAccessManager()->cache());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->cacheDirectory(),
              QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/posters/"));
}
