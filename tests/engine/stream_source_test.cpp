#include <chrono>
#include <future>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include "engine/stream_source.h"
#include "engine/support/http_fetch.h"

namespace velmor {
namespace {

using namespace std::chrono_literals;

constexpr int kPiece = 16 << 10;

// libtorrent drops alerts when its queue is full: a piece's own alert and the status update
// that would have caught up can both be lost, and a finished torrent is not reported again.
// A reader waiting for such a piece gets it all the same: it asks the torrent.
TEST(StreamSourceTest, AReaderWhosePieceNoticesWereLostAsksTheTorrent)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("clip.mkv")).toStdString();
    const std::int64_t size = 3 * kPiece + 100;
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'v'));
    }
    lt::file_storage storage;
    lt::add_files(storage, path);
    lt::create_torrent creator(storage, kPiece, lt::create_torrent::v1_only);
    lt::set_piece_hashes(creator, folder.path().toStdString());
    std::vector<char> torrent;
    lt::bencode(std::back_inserter(torrent), creator.generate());

    lt::settings_pack settings;
    settings.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    settings.set_bool(lt::settings_pack::enable_dht, false);
    settings.set_bool(lt::settings_pack::enable_lsd, false);
    settings.set_bool(lt::settings_pack::enable_upnp, false);
    settings.set_bool(lt::settings_pack::enable_natpmp, false);
    lt::session session{lt::session_params(settings)};
    lt::add_torrent_params params;
    params.ti = std::make_shared<lt::torrent_info>(torrent, lt::from_span);
    params.save_path = folder.path().toStdString();
    const lt::torrent_handle handle = session.add_torrent(std::move(params));
    ASSERT_TRUE(test::waitUntil([&] { return handle.status({}).is_seeding; }));

    // The engine was told of no piece at all.
    StreamSource source(handle, FileLayout{path, "clip.mkv", size, 0, kPiece}, std::vector<bool>(4, false));
    source.setFilesReady();
    const std::int64_t offset = 2 * kPiece;
    const int reader = source.openReader(offset);
    auto waited = std::async(std::launch::async, [&] { return source.waitForPiece(reader, offset, [] { return false; }); });
    const bool answered = waited.wait_for(10s) == std::future_status::ready;
    if (!answered)
        source.end();   // lets the waiting reader go
    EXPECT_TRUE(answered);
    EXPECT_EQ(waited.get(), StreamSource::Wait::Ready);
    EXPECT_TRUE(source.have()[2]);
}

} // namespace
} // namespace velmor
