#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

namespace velmor {

// Network managers for the QML engine whose replies go through one disk cache of
// posters (<cache location>/posters), shared by every image the engine loads. A reply
// whose body passes BodyLimit::kPosterBytes is aborted.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kMaxCacheBytes = 256LL * 1024 * 1024;

    explicit ImageCacheFactory(QString directory);
    QNetworkAccessManager* create(QObject* parent) override;

    static QString defaultDirectory();

private:
    QString m_directory;
};

// Installs the factory on the engine; it lives as long as the engine. Call before loading QML.
void installImageCache(QQmlEngine& engine);

} // namespace velmor
