// Not a test: renders the variants screen and the favorites screen to PNGs for a look.
//   variants_gallery OUT_DIR
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "services/favorites_service.h"
#include "ui/app_services.h"
#include "ui/variants_screen_state.h"

// Links the statically built QML module, so the pages loaded below can import its types.
Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

// Keeps processing events for ms milliseconds, in passes of at most 20 ms each, so bindings,
// layout and animations settle before a capture.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sample record whose variants cycle through four quality and size pairs, one of them empty, to
// show blank fields. Seeders fall by 400 and leechers by 20 per variant, so the fourth variant has
// 332 and 27. Each magnet repeats one letter, starting with a.
velmor::Torrent film(const char* title, int variants)
{
    velmor::Torrent t;
    t.title = title;
    t.rating = 8.04;
    t.genreIds = {878, 12};
    t.overview = "Пол Атрейдес объединяется с Чани и фрименами, чтобы отомстить заговорщикам, "
                 "уничтожившим его семью. Перед выбором между любовью всей жизни и судьбой "
                 "известной вселенной он пытается предотвратить ужасное будущее, которое видит только он.";
    const char* qualities[] = {"BDRip 1080p | Лицензия | HDR10", "WEB-DL 720p", "",
                               "UHD BDRemux 2160p | Dolby Vision | Очень длинное описание раздачи"};
    const char* sizes[] = {"14.2 GB", "4.4 GB", "", "62.8 GB"};
    for (int i = 0; i < variants; ++i) {
        velmor::TorrentVariant v;
        v.size = sizes[i % 4];
        v.quality = qualities[i % 4];
        v.seeders = 1532 - i * 400;
        v.leechers = 87 - i * 20;
        v.magnet = "magnet:?xt=urn:btih:" + std::string(40, char('a' + i));
        t.variants.push_back(v);
    }
    return t;
}

struct Page {
    QQuickView view;
    std::unique_ptr<velmor::VariantsScreenState> state;

    // The qrc:/ import path lets the page find modules compiled into resources. services is passed
    // as an initial property, so it is already set when the page's bindings first evaluate.
    Page(const char* qml, int width, int height, velmor::ServiceHub* services = nullptr)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        if (services)
            view.setInitialProperties({{QStringLiteral("services"), QVariant::fromValue(static_cast<QObject*>(services))}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(VELMOR_SOURCE_DIR "/tests/ui/qml/") + qml));
        view.resize(width, height);
        view.show();
    }
    // Builds the state with default VariantsDeps and hands it to the page through its screenState
    // property.
    void showState(velmor::Torrent t)
    {
        state = std::make_unique<velmor::VariantsScreenState>(std::move(t), velmor::VariantsDeps{});
        view.rootObject()->setProperty("screenState", QVariant::fromValue<QObject*>(state.get()));
    }
    // Lets the scene settle for half a second, then writes the window's rendering to out under
    // name.
    void save(const QDir& out, const char* name)
    {
        spin(500);
        const QString path = out.filePath(QString::fromUtf8(name));
        view.grabWindow().save(path);
        qInfo().noquote() << "wrote" << path;
    }
    // Breadth-first search by objectName over the visual item tree. The list grows as each item's
    // children are appended, so the index loop rereads size each pass, where a range-for would be
    // invalidated.
    QQuickItem* find(const char* name)
    {
        QList<QQuickItem*> all = view.contentItem()->childItems();
        for (int i = 0; i < all.size(); ++i) {
            if (all[i]->objectName() == QLatin1String(name))
                return all[i];
            all.append(all[i]->childItems());
        }
        return nullptr;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, because the platform plugin is chosen then;
    // offscreen lets captures run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsDir;
    // The settings path and the favorites service use the same file in a temporary directory,
    // which is removed when main returns.
    qputenv("VELMOR_SETTINGS_FILE", settingsDir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    velmor::FavoritesService favorites(settingsDir.filePath(QStringLiteral("prefs.ini")));
    velmor::AppServices services;
    services.favorites = &favorites;
    velmor::ServiceHub hub(services);
    QGuiApplication app(argc, argv);
    velmor::setUpGui();
    // The first argument names the output directory; without it, images go to the system temporary
    // directory.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());

    {
        // Each page lives in its own block, so its window and state are torn down before the next
        // page is built.
        Page wide("VariantsPage.qml", 1920, 1080);
        wide.showState(film("Дюна: Часть вторая", 4));
        spin(100);
        if (auto* card = wide.find("variantCard1"))
            card->forceActiveFocus();
        wide.save(out, "variants-1920x1080.png");
        // The same page is captured again with the streaming overlay, first without a buffer value
        // and then at half. The rate is 3,145,728 + 307,200 = 3,452,928 bytes per second.
        wide.state->setPreparing(true);
        wide.state->setSeeds(12);
        wide.state->setPeers(5);
        wide.state->setRate(3 * 1024 * 1024 + 300 * 1024);
        wide.save(out, "overlay-0.png");
        wide.state->setBuffer(0.5);
        wide.save(out, "overlay-50.png");
    }
    {
        Page narrow("VariantsPage.qml", 400, 800);
        narrow.showState(film("Очень длинное название фильма, которое не помещается в одну строку", 3));
        narrow.save(out, "variants-400x800.png");
        if (auto* link = narrow.find("descriptionLink")) {
            link->forceActiveFocus();
            // Activates the link as a key press would, so the next capture shows the description
            // dialog.
            QMetaObject::invokeMethod(link, "activate");
        }
        narrow.save(out, "description-dialog.png");
    }
    {
        Page empty("FavoritesPage.qml", 1280, 720, &hub);
        empty.save(out, "favorites-empty.png");
    }
    // Favorites are stored between the two captures, and a fresh page is built so that it loads
    // the three stored records.
    for (const char* title : {"Интерстеллар", "Дюна: Часть вторая", "Очень странные дела"})
        favorites.toggle(film(title, 2).toJson());
    {
        Page full("FavoritesPage.qml", 1280, 720, &hub);
        if (auto* row = full.find("favoriteRow1"))
            row->forceActiveFocus();
        full.save(out, "favorites-full.png");
    }
    return 0;
}
