// watch-handover FILE [--seeders=N] [--rate=BYTES_PER_SECOND] [--piece-size=BYTES] [--runs=N]
//
// Seeds FILE on 127.0.0.1 and takes it the way Watch with the built-in engine does: the
// variants screen's road with the app's own timings, from the magnet link to the hand-over.
// Then mpv (--vo=null --ao=null) opens the handed-over URL: once for its first decoded frame
// (--frames=1) and once to the end. The baseline, measured in the same run, is mpv's first
// frame of the same file read from disk. Prints one line per run and the medians.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "engine/libtorrent_engine.h"
#include "seeder/loopback_seeder.h"
#include "ui/variants_screen_state.h"

namespace {

struct Mpv {
    qint64 ms = -1;
    int exitCode = -1;
};

Mpv runMpv(const QString& target, bool firstFrameOnly)
{
    QStringList args = {"--no-config", "--vo=null", "--ao=null", "--really-quiet"};
    if (firstFrameOnly)
        args << "--frames=1";
    args << target;
    QElapsedTimer clock;
    clock.start();
    QProcess mpv;
    mpv.start("mpv", args);
    // Blocks the event loop: the engine's own threads keep serving meanwhile.
    mpv.waitForFinished(300'000);
    return {clock.elapsed(), mpv.exitStatus() == QProcess::NormalExit ? mpv.exitCode() : -1};
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

bool readOption(const std::string& arg, const std::string& name, int& value)
{
    const std::string prefix = "--" + name + "=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    value = std::stoi(arg.substr(prefix.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    velmor::SeederOptions seeding;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (readOption(arg, "seeders", seeding.seeders) || readOption(arg, "rate", seeding.uploadRate)
            || readOption(arg, "piece-size", seeding.pieceSize) || readOption(arg, "runs", runs))
            continue;
        seeding.file = arg;
    }
    if (seeding.file.empty()) {
        std::cerr << "usage: watch-handover FILE [--seeders=N] [--rate=BYTES_PER_SECOND] [--piece-size=BYTES] [--runs=N]\n";
        return 2;
    }

    std::vector<qint64> handOvers, firstFrames, baselines;
    for (int run = 0; run < runs; ++run) {
        // A fresh swarm and engine per run, so nothing is cached between runs.
        velmor::LoopbackSeeder seeder(seeding);
        QTemporaryDir data;
        velmor::LibtorrentEngine engine;
        velmor::EngineConfig config = velmor::engineConfigFromEnvironment();
        config.dataDir = data.path();
        config.loopbackOnly = true;
        config.enableDht = config.enableLsd = config.enableUpnp = false;
        engine.configure(config);
        QCoro::waitFor(engine.start());

        velmor::Torrent record;
        record.title = "bench";
        record.variants.push_back({});
        velmor::VariantsDeps deps;
        deps.engine = &engine;
        velmor::VariantsScreenState state(record, deps);

        QElapsedTimer clock;
        clock.start();
        std::optional<QString> url;
        try {
            url = QCoro::waitFor(state.builtinWatch()->streamUrl(QString::fromStdString(seeder.magnet())));
        } catch (const std::exception& e) {
            std::cerr << "road failed: " << e.what() << '\n';
            return 1;
        }
        const qint64 handOver = clock.elapsed();
        const double buffer = state.buffer();
        const Mpv first = runMpv(*url, true);
        const Mpv whole = runMpv(*url, false);
        const Mpv baseline = runMpv(QString::fromStdString(seeding.file), true);
        std::cout << "run " << run + 1 << ": hand-over " << handOver << " ms (buffer " << int(buffer * 100)
                  << "%), first frame " << handOver + first.ms << " ms after Watch (mpv " << first.ms
                  << " ms, exit " << first.exitCode << "), play to end exit " << whole.exitCode
                  << ", baseline first frame from disk " << baseline.ms << " ms" << std::endl;
        handOvers.push_back(handOver);
        firstFrames.push_back(handOver + first.ms);
        baselines.push_back(baseline.ms);
        if (first.exitCode != 0 || whole.exitCode != 0)
            return 1;
    }
    const qint64 base = std::max<qint64>(1, median(baselines));
    std::cout << "median: hand-over " << median(handOvers) << " ms, Watch to first frame " << median(firstFrames)
              << " ms, baseline " << base << " ms; ratio first frame / baseline "
              << double(median(firstFrames)) / double(base) << std::endl;
    return 0;
}
