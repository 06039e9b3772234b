#include "ui/image_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

namespace velmor {

ImageCacheFactory::ImageCacheFactory(QString directory) : m_directory(std::move(directory)) {}

QString ImageCacheFactory::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/posters");
}

// Called from the engine's loader threads; each manager (and its cache object) lives in
// the thread that asked for it, and they share the directory.
QNetworkAccessManager* ImageCacheFactory::create(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(kMaxCacheBytes);
    manager->setCache(cache);
    return manager;
}

void installImageCache(QQmlEngine& engine)
{
    // The engine does not own its factory; it goes with the engine.
    auto* factory = new ImageCacheFactory(ImageCacheFactory::defaultDirectory());
    engine.setNetworkAccessManagerFactory(factory);
    QObject::connect(&engine, &QObject::destroyed, [factory] { delete factory; });
}

} // namespace velmor
