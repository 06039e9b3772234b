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
                 "  --data      where to save the data (default: this user's own folder in the temporary directory)\n";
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments().mid(1), options))
        return usage();

    velmor::LibtorrentEngine engine;
    velmor::EngineConfig config;
    config.streamPort = options.port;
    config.dataDir = options.dataDir;
    config.loopbackOnly = options.loopback;
    engine.configure(config);

    int torrentId = -1;
    try {
        QCoro::waitFor(engine.start());
        torrentId = engine.addLink(options.magnet);
    } catch (const velmor::EngineError& error) {
        std::cerr << "velmor-stream: " << error.what() << '\n';
        return 1;
    }

    int streamId = -1;
    velmor::TorrentSnapshot torrent;
    velmor::StreamSnapshot stream;
    QObject::connect(&engine, &velmor::TorrentEngine::torrentFeed, &app, [&](const auto& torrents) {
        torrent = torrents.value(torrentId);
        if (torrent.state == velmor::TorrentState::Error) {
            std::cerr << "velmor-stream: " << torrent.errorText.toStdString() << '\n';
            QCoreApplication::exit(1);
            return;
        }
        if (streamId >= 0 || engine.listFiles(torrentId).isEmpty())
            return;
        try {
            stream = engine.streamFile(torrentId, options.file, 524288000);
            streamId = stream.id;
            std::cout << stream.url.toStdString() << std::endl;
        } catch (const velmor::EngineError& error) {
            std::cerr << "velmor-stream: " << error.what() << '\n';
            QCoreApplication::exit(1);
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
