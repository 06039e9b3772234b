#include "host/image_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

#include "services/body_limit.h"

namespace velmor {

ImageCacheFactory::ImageCacheFactory(QString directory) : m_directory(std::move(directory)) {}

QString ImageCacheFactory::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/posters");
}

namespace {

// Qt Quick's image loader asks for HTTP pipelining on every image request. When a load is
// cancelled while its request waits in a connection's pipeline (a tile re-made or resized
// while its poster loads), Qt 6.4 loses track of which response belongs to which request
// on that connection: the next requests get the responses meant for others, so tiles show
// other titles' posters, and the disk cache keeps them under the wrong addresses. One
// request at a time per connection keeps every response with its own request.
// Every reply is also capped: a poster address that streams without end fails like a broken
// image (the tile keeps its placeholder) instead of filling memory and the disk cache.
class PosterNetworkManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkRequest unpipelined(request);
        unpipelined.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, unpipelined, data);
        BodyLimit::attach(reply, BodyLimit::kPosterBytes);
        return reply;
    }
};

} // namespace

// Called from the engine's loader threads; each manager (and its cache object) lives in
// the thread that asked for it, and they share the directory.
QNetworkAccessManager* ImageCacheFactory::create(QObject* parent)
{
    auto* manager = new PosterNetworkManager(parent);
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
