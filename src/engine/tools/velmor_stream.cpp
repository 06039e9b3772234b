// velmor-stream MAGNET [--port=N] [--file=INDEX] [--loopback] [--data=DIR]
// Streams one file of a torrent through the engine until interrupted. The local URL goes
// to standard output, alone on its line, as soon as the metadata is in (so a script can
// read it with `head -1`); the state goes to standard error once a second.

#include <cstdio>
#include <iostream>

#include <QCoreApplication>
#include <QTimer>

#include "engine/libtorrent_engine.h"

namespace {

struct Options {
    QString magnet;
    int port = 0;
    int file = -1;
    bool loopback = false;
    QString dataDir;
};

int usage()
{
    std::cerr << "usage: velmor-stream MAGNET [--port=N] [--file=INDEX] [--loopback] [--data=DIR]\n"
                 "  --port      port of the local stream server on 127.0.0.1 (default: a free one)\n"
                 "  --file      file index in the torrent (default: the engine picks the video)\n"
                 "  --loopback  peers on 127.0.0.1 only, no DHT, LSD, UPnP (local benchmarks)\n"
                 "  --data      where to save the data (default: the engine's own folder in the user's cache folder)\n";
    return 2;
}

bool parse(const QStringList& args, Options& options)
{
    for (const QString& arg : args) {
        bool ok = true;
        if (arg.startsWith(QLatin1String("--port=")))
            options.port = arg.mid(7).toInt(&ok);
        else if (arg.startsWith(QLatin1String("--file=")))
            options.file = arg.mid(7).toInt(&ok);
        else if (arg.startsWith(QLatin1String("--data=")))
            options.dataDir = arg.mid(7);
        else if (arg == QLatin1String("--loopback"))
            options.loopback = true;
        else if (arg.startsWith(QLatin1String("--")) || !options.magnet.isEmpty())
            return false;
        else
            options.magnet = arg;
        if (!ok)
            return false;
    }
    return !options.magnet.isEmpty();
}

// Every refusal (a data folder the engine will not use, a port that is taken, a bad link)
// ends the program with its reason.
void refuse(const std::string& reason)
{
    std::cerr << "velmor-stream: " << reason << std::endl;
    QCoreApplication::exit(1);
}

QCoro::Task<> startStreaming(velmor::LibtorrentEngine& engine, QString magnet, int& torrentId)
{
    try {
        co_await engine.start();
        torrentId = engine.addLink(magnet);
    } catch (const std::exception& error) {
        refuse(error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments().mid(1), options))
        return usage();

    velmor::LibtorrentEngine engine;
    velmor::EngineConfig config = velmor::engineConfigFromEnvironment();
    config.streamPort = options.port;
    config.dataDir = options.dataDir;
    config.loopbackOnly = options.loopback;
    engine.configure(config);

    // The start runs inside the event loop, where its failure can end the program.
    int torrentId = -1;
    QTimer::singleShot(0, &app, [&engine, &options, &torrentId] { startStreaming(engine, options.magnet, torrentId); });

    int streamId = -1;
    velmor::TorrentSnapshot torrent;
    velmor::StreamSnapshot stream;
    QObject::connect(&engine, &velmor::TorrentEngine::torrentFeed, &app, [&](const auto& torrents) {
        torrent = torrents.value(torrentId);
        if (torrent.state == velmor::TorrentState::Error) {
            refuse(torrent.errorText.toStdString());
            return;
        }
        if (streamId >= 0 || engine.listFiles(torrentId).isEmpty())
            return;
        try {
            stream = engine.streamFile(torrentId, options.file, 524288000);
            streamId = stream.id;
            std::cout << stream.url.toStdString() << std::endl;
        } catch (const velmor::EngineError& error) {
            refuse(error.what());
        }
    });
    QObject::connect(&engine, &velmor::TorrentEngine::streamFeed, &app, [&](const auto& streams) {
        if (streams.contains(streamId))
            stream = streams.value(streamId);
    });

    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        if (streamId < 0) {
            std::fprintf(stderr, "metadata: state=%s peers=%d seeds=%d\n",
                         qPrintable(velmor::torrentStateName(torrent.state)), torrent.peers, torrent.seeds);
        } else {
            std::fprintf(stderr,
                         "state=%s pieces=%d/%d buffer=%.0f%% readHead=%lld peers=%d rate=%lld B/s"
                         " progress=%.1f%% torrent=%s\n",
                         qPrintable(velmor::streamStateName(stream.state)), stream.bufferedPieces,
                         stream.neededPieces, stream.bufferFraction * 100, static_cast<long long>(stream.readHead),
                         stream.activePeers, static_cast<long long>(stream.downloadRate), torrent.progress * 100,
                         qPrintable(velmor::torrentStateName(torrent.state)));
        }
    });
    report.start(1000);
    return app.exec();
}
