// Renders the catalog tiles, rows and chips offscreen into a PNG to look at:
//   tile_gallery /tmp/velmor-tiles.png
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "ui/tile_data.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

// The first variant gets the given size and later ones "2.1 GB". Seeders fall by 100 and leechers
// rise by 1 per variant, so three variants give 1532/87, 1432/88, 1332/89.
velmor::Torrent item(const char* title, double rating, std::vector<std::int64_t> genres, int variants,
                     const char* size, const char* poster)
{
    velmor::Torrent t;
    t.title = title;
    t.rating = rating;
    t.genreIds = std::move(genres);
    t.posterUrl = poster;
    for (int i = 0; i < variants; ++i) {
        velmor::TorrentVariant v;
        v.size = i == 0 ? size : "2.1 GB";
        v.seeders = 1532 - i * 100;
        v.leechers = 87 + i;
        t.variants.push_back(v);
    }
    return t;
}

// A landscape test picture, so that cover scaling (crop, no stretch) shows.
QString testPoster()
{
    QImage image(600, 300, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 600, 0);
    g.setColorAt(0, QColor("#7C3AED"));
    g.setColorAt(1, QColor("#F97316"));
    p.fillRect(image.rect(), g);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(300, 150), 120, 120);
    // Written under a fixed name in the temp directory and overwritten on each run; the save
    // result is not checked.
    const QString path = QDir::temp().filePath(QStringLiteral("velmor-gallery-poster.png"));
    image.save(path);
    return path;
}

// main never enters app.exec(), so this busy loop processes events for the given milliseconds,
// letting bindings, image loads and animations advance between screenshots.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    // An explicit QT_QPA_PLATFORM is kept. The software scene graph renders on the CPU, so
    // grabWindow() works offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    velmor::setUpGui();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/velmor-tiles.png");

    QVariantList items;
    // The set covers a title too long for two lines, a poster on refusing port 9 that fails to
    // load, a non-http poster that tileData() drops, and an unknown first genre id with no badge.
    items << velmor::tileData(item("Дюна: Часть вторая", 8.04, {878, 12}, 3, "14.2 GB", ""))
          << velmor::tileData(item("Очень длинное название фильма, которое не помещается в две строки", 7.26,
                                   {10770}, 1, "1.4 GB", "https://127.0.0.1:9/unreachable.jpg"))
          << velmor::tileData(item("Без рейтинга, два варианта", 0, {999999, 28}, 2, "", "ftp://example.org/a.jpg"));
    QVariantMap withPoster = velmor::tileData(item("С постером", 6.5, {28}, 2, "700 MB", ""));
    // The gallery feeds a local picture directly; tileData() itself admits only http(s).
    withPoster.insert(QStringLiteral("posterUrl"), QUrl::fromLocalFile(testPoster()).toString());
    items << withPoster;
    items << velmor::tileData(item("Фокус", 9.1, {16}, 5, "3 GB", ""));

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl::fromLocalFile(QStringLiteral(VELMOR_SOURCE_DIR "/tests/ui/qml/TileGallery.qml")));
    // The process returns 1 if the QML did not load, for example because of a QML error.
    if (view.status() != QQuickView::Ready)
        return 1;
    view.rootObject()->setProperty("items", items);
    view.show();
    spin(300);

    // The last tile and the second row hold the focus in turn: show the tile's mark.
    auto* tile = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("tile4"));
    // Walks the whole visual tree breadth-first by appending children to the list being scanned.
    // The index loop keeps working while the list grows. A "tile4" found here replaces the
    // findChild result, and the list is reused later for "row1".
    QList<QQuickItem*> all = view.contentItem()->childItems();
    for (int i = 0; i < all.size(); ++i) {
        QQuickItem* it = all[i];
        if (it->objectName() == QStringLiteral("tile4"))
            tile = it;
        all.append(it->childItems());
    }
    if (tile)
        tile->forceActiveFocus();
    // The toast is shown only when the root exposes a "toaster" object; otherwise the picture is
    // taken without one.
    if (auto* toaster = view.rootObject()->property("toaster").value<QObject*>())
        QMetaObject::invokeMethod(toaster, "show", Q_ARG(QString, QStringLiteral("Добавлено в избранное")));
    spin(1500); // failed poster load, fade-ins, focus mark animation

    const QImage shot = view.grabWindow();
    if (!shot.save(out))
        return 1;

    // A second picture with a focused list row.
    for (QQuickItem* it : all)
        if (it->objectName() == QStringLiteral("row1"))
            it->forceActiveFocus();
    spin(400);
    // Only the first grab's save is checked for the exit code. This one and the width grabs are
    // saved without a check. The name swaps ".png" for "-row.png", so an output path without
    // ".png" is reused unchanged.
    const QString rowsOut = QString(out).replace(QStringLiteral(".png"), QStringLiteral("-row.png"));
    view.grabWindow().save(rowsOut);
    qInfo().noquote() << out << rowsOut;

    // The tile widths of a 1024 × 768 window (4 columns) and of an 800 × 600 one (3 columns).
    for (const auto& [width, name] : {std::pair{177, "-1024.png"}, std::pair{165, "-800.png"}}) {
        // 177 and 165 are the tile widths the comment above names for 4 columns at 1024 wide and 3
        // columns at 800 wide.
        view.rootObject()->setProperty("tileWidth", width);
        spin(400);
        const QString narrowOut = QString(out).replace(QStringLiteral(".png"), QString::fromLatin1(name));
        view.grabWindow().save(narrowOut);
        qInfo().noquote() << narrowOut;
    }
    return 0;
}
