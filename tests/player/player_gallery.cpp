// Not a test: plays a clip in the player screen and saves what the viewer sees to PNGs
// (the OSD, the audio list, the resume question, a failure). Run it in a real window with
// OpenGL (Xvfb and Mesa) to see the picture too:
//   player_gallery OUT_DIR CLIP [--width=1920 --height=1080]
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "platform/preference_store.h"
#include "services/resume_store.h"
#include "ui/player_screen_state.h"

// Imports the statically linked QML plugin so that the PlayerScreen.qml loaded from qrc can find
// its types.
Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

using namespace velmor;

// Runs the event loop in 20 ms slices until done() holds or boundMs passes. It returns silently on
// a timeout, so the next picture may show an earlier state.
void spinUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One player screen in its own window. The state is given to the QML root as screenState, and
// dispose() is called on it when the Screen is destroyed.
struct Screen {
    QQuickView view;
    PlayerScreenState* state;

    Screen(PlayRequest request, ResumeStore* resume, QSize size)
        : state(new PlayerScreenState(std::move(request), resume))
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("screenState"), QVariant::fromValue<QObject*>(state)}});
        view.setSource(QUrl(QStringLiteral("qrc:/Velmor/player/PlayerScreen.qml")));
        view.resize(size);
        view.show();
        view.requestActivate();
    }
    ~Screen() { state->dispose(); }

    // Sends a press and then a release, as a single tap would.
    void key(int k, bool repeat = false)
    {
        state->keyPressed(k, repeat);
        state->keyReleased(k, repeat);
    }
    void save(const QDir& out, const char* name)
    {
        // The condition never holds, so this only spins the event loop for 400 ms, letting the
        // view update before the grab.
        spinUntil([] { return false; }, 400);
        const QString path = out.filePath(QString::fromUtf8(name));
        view.grabWindow().save(path);
        qInfo().noquote() << "wrote" << path;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    setUpGui();
    QCommandLineParser parser;
    parser.addPositionalArgument("out", "folder for the PNGs");
    parser.addPositionalArgument("clip", "a video file");
    parser.addOption({"width", "window width", "px", "1920"});
    parser.addOption({"height", "window height", "px", "1080"});
    parser.process(app);
    // Anything other than exactly an output folder and a clip prints the help and exits with code
    // 2.
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(2);
    const QDir out(parser.positionalArguments()[0]);
    const QUrl clip = QUrl::fromLocalFile(parser.positionalArguments()[1]);
    const QSize size(parser.value("width").toInt(), parser.value("height").toInt());

    QTemporaryDir settings;
    PreferenceStore store(settings.filePath("prefs.ini"));
    ResumeStore resume(&store);
    const std::string hash(40, 'a');
    PlayRequest request{clip, QStringLiteral("Демо-ролик: испытательная таблица"),
                        {QVariantMap{{"label", "Серия 1 (S01E01) - Демо"}, {"selected", true}},
                         QVariantMap{{"label", "Серия 2 (S01E02) - Демо"}, {"selected", false}}},
                        ResumeKey{hash, 0, "Серия 1", {}}};
    {
        Screen screen(request, &resume, size);
        MpvPlayer* player = screen.state->player();
        // Waits up to 30 s for more than 3 s of playback before pausing, so the OSD picture has a
        // frame behind it.
        spinUntil([&] { return player->position() > 3; }, 30000);
        screen.key(Qt::Key_Return);   // pause, OSD
        spinUntil([&] { return player->paused(); }, 5000);
        screen.save(out, "player-osd.png");
        // A tap is followed by a press and a repeat with no release, so the held seek's target is
        // still on screen for the grab. The release comes after the picture.
        screen.key(Qt::Key_Right);
        screen.state->keyPressed(Qt::Key_Right, false);
        screen.state->keyPressed(Qt::Key_Right, true);
        screen.save(out, "player-seek.png");
        screen.state->keyReleased(Qt::Key_Right, false);
        screen.key(Qt::Key_Down);
        screen.key(Qt::Key_Return);   // the audio list
        screen.save(out, "player-audio-list.png");
        screen.key(Qt::Key_Escape);
        screen.key(Qt::Key_Right);
        screen.key(Qt::Key_Right);
        screen.key(Qt::Key_Return);   // the episodes
        screen.save(out, "player-episodes.png");
    }
    // The entry stores 3733 s of 7200 s under the same hash and file 0 as the request, so the next
    // Screen opens with the resume question.
    ResumeEntry stopped{hash, 0, 3733, 7200, 0, "Серия 1", {}};
    resume.save(stopped);
    {
        Screen screen(request, &resume, size);
        screen.save(out, "player-resume-question.png");
    }
    {
        // Port 1 on loopback is used as a dead address, as in the player tests, and no resume
        // store is passed.
        PlayRequest broken{QUrl(QStringLiteral("http://127.0.0.1:1/stream.mkv")), QStringLiteral("Нет потока"), {}, {}};
        Screen screen(broken, nullptr, size);
        spinUntil([&] { return !screen.state->controls()->errorText().isEmpty(); }, 30000);
        screen.save(out, "player-failure.png");
    }
    return 0;
}
