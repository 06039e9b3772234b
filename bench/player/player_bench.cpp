// player-bench URL --kind=KIND [--width=1920 --height=1080]
//
// One run of the player benchmark in the app's player screen: the screen's QML on its state,
// libmpv drawing into the Qt Quick scene, without sound (as the external mpv it is compared
// with). run.py starts it and, on the same stream, the same script on an external mpv. Every
// line it prints is "EVENT SECONDS" on CLOCK_MONOTONIC (Python's time.monotonic), so the
// harness measures from the moment it started the process:
//   first-frame          the first picture of the video drawn in the scene
//   seek-sent            a measured seek was asked for
//   seek-restart         mpv restarted playback after it (its playback-restart)
//   seek-frame           the first picture drawn in the scene after that restart
//   window-start / -end  the harness reads the process's CPU time between the two
//   done
// Kinds: first (only the first frame), plus10 (a seek +10 s, 5 s after the first frame, inside
// what mpv has read ahead),
// minus10 (−10 s back into it, after an unmeasured +10 s), pct50 (to 50 % of the file, 1 s
// after the first frame), cpu-play (10 s of playback), cpu-pause (10 s paused).
#include <cstdio>
#include <ctime>
#include <functional>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "player/mpv_video_item.h"
#include "ui/player_screen_state.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

using namespace velmor;

double monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void report(const char* event)
{
    std::printf("%s %.6f\n", event, monotonic());
    std::fflush(stdout);
}

// Runs the event loop until `done` or `boundMs`; false at the bound. It sleeps between
// events (a busy loop would take the CPU this benchmark measures): every event that can make
// `done` true wakes it, and so does the bound's timer.
bool spinUntil(const std::function<bool()>& done, int boundMs)
{
    bool expired = false;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, [&expired] { expired = true; });
    bound.start(boundMs);
    while (!done()) {
        if (expired)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

class Run {
public:
    Run(MpvPlayer& player, MpvVideoItem& video) : m_player(player), m_video(video)
    {
        QObject::connect(&m_player, &MpvPlayer::playbackRestarted, [this] { m_restarted = true; });
    }

    bool firstFrame()
    {
        if (!spinUntil([this] { return m_video.framesDrawn() > 0; }, 90000))
            return false;
        report("first-frame");
        return true;
    }

    // Seeks and waits for the first picture after mpv's restart; measured when `measured`.
    bool seek(double target, bool measured)
    {
        m_restarted = false;
        if (measured)
            report("seek-sent");
        m_player.seekTo(target);
        if (!spinUntil([this] { return m_restarted; }, 60000))
            return false;
        const int drawn = m_video.framesDrawn();
        if (measured)
            report("seek-restart");
        if (!spinUntil([&] { return m_video.framesDrawn() > drawn; }, 60000))
            return false;
        if (measured)
            report("seek-frame");
        return true;
    }

    void cpuWindow(int ms)
    {
        report("window-start");
        spinFor(ms);
        report("window-end");
    }

private:
    MpvPlayer& m_player;
    MpvVideoItem& m_video;
    bool m_restarted = false;
};

bool play(Run& run, MpvPlayer& player, const QString& kind)
{
    if (!run.firstFrame())
        return false;
    if (kind == "first")
        return true;
    // Served at 4x the clip's bitrate, mpv's read-ahead grows by 3 s a second of playback:
    // after 5 s it holds well over the 10 s ahead.
    if (kind == "plus10") {
        spinFor(5000);
        return run.seek(player.position() + 10, true);
    }
    if (kind == "minus10") {
        spinFor(5000);
        if (!run.seek(player.position() + 10, false))
            return false;
        spinFor(1000);
        return run.seek(player.position() - 10, true);
    }
    if (kind == "pct50") {
        spinFor(1000);
        return run.seek(player.duration() / 2, true);
    }
    if (kind == "cpu-play") {
        spinFor(2000);
        run.cpuWindow(10000);
        return true;
    }
    if (kind == "cpu-pause") {
        player.setPaused(true);
        spinFor(2000);
        run.cpuWindow(10000);
        return true;
    }
    std::fprintf(stderr, "unknown kind %s\n", qPrintable(kind));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    setUpGui();
    QCommandLineParser parser;
    parser.addPositionalArgument("url", "the stream");
    parser.addOption({"kind", "first, plus10, minus10, pct50, cpu-play or cpu-pause", "kind", "first"});
    parser.addOption({"width", "window width", "px", "1920"});
    parser.addOption({"height", "window height", "px", "1080"});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    PlayRequest request{QUrl(parser.positionalArguments()[0]), QStringLiteral("Замер"), {}, std::nullopt};
    auto* state = new PlayerScreenState(std::move(request), nullptr, {.video = true, .audio = false});
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("screenState"), QVariant::fromValue<QObject*>(state)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Velmor/player/PlayerScreen.qml")));
    view.resize(parser.value("width").toInt(), parser.value("height").toInt());
    view.show();
    auto* video = view.rootObject() ? view.rootObject()->findChild<MpvVideoItem*>() : nullptr;
    if (!video) {
        std::fprintf(stderr, "the player screen has no video item\n");
        return 1;
    }
    Run run(*state->player(), *video);
    const bool ok = play(run, *state->player(), parser.value("kind"));
    report(ok ? "done" : "failed");
    state->dispose();
    return ok ? 0 : 1;
}
