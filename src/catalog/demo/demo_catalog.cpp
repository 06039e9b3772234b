/*
 * Runs the demo catalog on a worker thread started by start(). prepare() finds or makes the demo
 * clips and hashes their torrents, then publishes the release records, magnet links and sizes
 * under m_lock; seed() later hands every variant to a loopback seeder. Between the two, the worker
 * waits for startSeeding() or for the destructor. The request-side methods read the same state
 * under m_lock: leadingRecords() waits on m_changed for the stage to leave Pending, and poster()
 * paints and caches PNGs for the names that adjustRecords() and demoRecord() put in records. The
 * destructor sets m_stopping and wakes the worker, then joins it before the seeder is released.
 */
#include "catalog/demo/demo_catalog.h"

#include <iostream>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "catalog/demo/poster_painter.h"
#include "core/size_text.h"
#include "seeder/loopback_port.h"
#include "seeder/loopback_seeder.h"
#include "seeder/torrent_files.h"

namespace velmor::demo {
namespace {

// A file gives its own size; a folder gives the sum of the files beneath it at every depth, so a
// multi-file variant's size covers all its files.
qint64 bytesUnder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

DemoCatalog::DemoCatalog(Options options) : m_options(std::move(options)) {}

DemoCatalog::~DemoCatalog()
{
    {
        // Set under the lock so a worker about to wait on m_changed cannot miss it; ensureMedia
        // also polls it, so a run still making clips stops at its next file and prepare() fails.
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Joined before the seeder is reset, so by then seed() has finished assigning m_seeder.
    if (m_worker.joinable())
        m_worker.join();
    m_seeder.reset();
}

void DemoCatalog::start()
{
    // A second call while the worker exists does nothing.
    if (!m_worker.joinable())
        m_worker = std::thread([this] { run(); });
}

void DemoCatalog::startSeeding()
{
    {
        std::lock_guard lock(m_lock);
        // The flag stays set, so a call made before prepare() is done is still seen by the
        // worker's wait.
        m_seedingWanted = true;
    }
    m_changed.notify_all();
}

void DemoCatalog::run()
{
    try {
        prepare();
    } catch (const std::exception& e) {
        std::cerr << "[demo] no demo releases: " << e.what() << '\n';
        {
            std::lock_guard lock(m_lock);
            // Failed lets leadingRecords() stop waiting and answer with no demo records instead of
            // running out its time limit.
            m_stage = Stage::Failed;
        }
        m_changed.notify_all();
        return;
    }
    {
        std::unique_lock lock(m_lock);
        // Nothing is seeded until startSeeding() or the destructor; when both have happened,
        // stopping wins.
        m_changed.wait(lock, [this] { return m_seedingWanted || m_stopping; });
        if (m_stopping)
            return;
    }
    try {
        seed();
    } catch (const std::exception& e) {
        // The records stay: their links name the chosen port, where nothing answers.
        std::cerr << "[demo] the demo releases are not seeded: " << e.what() << '\n';
    }
}

void DemoCatalog::prepare()
{
    const std::vector<DemoRelease> releases = readRecipes(m_options.recipesPath.toStdString());
    // Clips made at build time when they match the recipes; made now (and cached) otherwise.
    QString folder = m_options.bundledRoot.isEmpty() ? QString() : existingMedia(releases, m_options.bundledRoot);
    if (folder.isEmpty())
        folder = ensureMedia(releases, m_options.cacheRoot, m_stopping);
    // Chosen here, before any seeding, because every magnet link below carries it.
    m_port = freeLoopbackPort(m_options.seederPort);
    std::vector<std::vector<std::string>> magnets;
    std::vector<std::vector<qint64>> sizes;
    // magnets, sizes and m_torrents grow in step with releases and their variants, so [r][v] in
    // each names the same variant.
    m_torrents.clear();
    for (const DemoRelease& release : releases) {
        magnets.emplace_back();
        sizes.emplace_back();
        m_torrents.emplace_back();
        for (const DemoVariant& variant : release.variants) {
            const QString item = QDir(folder).filePath(QString::fromStdString(variant.item()));
            const std::string torrentFile = torrentPath(folder, variant).toStdString();
            // Media made by an older version may lack their torrents: hashed once, kept
            // when the folder is writable.
            auto torrent = keptTorrent(item.toStdString(), torrentFile);
            if (!torrent) {
                torrent = makeTorrent(item.toStdString(), 0);
                keepTorrent(*torrent, torrentFile);
            }
            magnets.back().push_back(LoopbackSeeder::magnetLink(*torrent, {m_port}));
            sizes.back().push_back(bytesUnder(item));
            m_torrents.back().push_back(std::move(torrent));
        }
    }
    {
        // Published together so a reader never sees releases without their magnets and sizes.
        std::lock_guard lock(m_lock);
        m_releases = releases;
        m_magnets = std::move(magnets);
        m_sizes = std::move(sizes);
        m_mediaFolder = folder;
        m_stage = Stage::Ready;
    }
    m_changed.notify_all();
}

void DemoCatalog::seed()
{
    // No upload limit to pace, so libtorrent's own tick will do: the seeder lives as long as
    // the app, which may idle on the home screen for hours.
    SeederOptions options;
    options.tickMs = 500;
    options.ports = {m_port};
    auto seeder = std::make_unique<LoopbackSeeder>(options);
    const QString folder = mediaFolder();
    std::size_t count = 0;
    // m_releases and m_torrents are written only by prepare() on this same thread, so they are
    // read here without the lock.
    for (std::size_t r = 0; r < m_torrents.size(); ++r) {
        for (std::size_t v = 0; v < m_torrents[r].size(); ++v) {
            const std::string item = m_releases[r].variants[v].item();
            seeder->shareTrusted(QDir(folder).filePath(QString::fromStdString(item)).toStdString(), m_torrents[r][v]);
        }
        // Counts releases, not variants.
        ++count;
    }
    // The seeder becomes m_seeder only after every variant has been shared.
    std::lock_guard lock(m_lock);
    m_seeder = std::move(seeder);
    std::cerr << "[demo] seeding " << count << " demo releases from " << folder.toStdString() << '\n';
}

void DemoCatalog::adjustRecords(nlohmann::ordered_json& records, const std::string& baseUrl)
{
    std::lock_guard lock(m_lock);
    m_baseUrl = baseUrl;
    // The counter advances for every record, skipped ones too, so the third record gets c2.png
    // even when the second has no string title. The base address is kept for demoRecord().
    std::size_t position = 0;
    for (auto& record : records) {
        const std::string name = QStringLiteral("c%1.png").arg(position++).toStdString();
        if (!record.is_object() || !record.contains("title") || !record["title"].is_string())
            continue;
        // Only the title shapes this look; colour and pattern stay empty.
        m_posterLooks[name] = {QString::fromStdString(record["title"].get<std::string>()), {}, {}};
        record["poster_url"] = baseUrl + "/posters/" + name;
    }
}

std::optional<std::vector<nlohmann::ordered_json>> DemoCatalog::leadingRecords(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_lock);
    // Waits at most limit: still Pending gives nullopt, Failed an empty list, Ready one record per
    // release.
    m_changed.wait_for(lock, limit, [this] { return m_stage != Stage::Pending; });
    if (m_stage == Stage::Pending)
        return std::nullopt;
    std::vector<nlohmann::ordered_json> records;
    if (m_stage == Stage::Ready) {
        for (std::size_t i = 0; i < m_releases.size(); ++i)
            records.push_back(demoRecord(i));
    }
    return records;
}

nlohmann::ordered_json DemoCatalog::demoRecord(std::size_t index) const
{
    // Called with m_lock held, from leadingRecords(). Each variant claims one seeder and no
    // leechers, both dates are the time of the call, and size_mb is in MiB: 5,242,880 bytes gives
    // 5.0.
    const DemoRelease& release = m_releases[index];
    const std::string poster = QStringLiteral("demo%1.png").arg(index).toStdString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    nlohmann::ordered_json variants = nlohmann::ordered_json::array();
    for (std::size_t v = 0; v < release.variants.size(); ++v) {
        const qint64 bytes = m_sizes[index][v];
        variants.push_back({
            {"magnet", m_magnets[index][v]},
            {"size", sizeText(bytes)},
            {"seeders", 1},
            {"leechers", 0},
            {"quality", release.variants[v].quality},
            {"detail_url", ""},
            {"category", release.category},
            {"date_ms", now},
            {"add_ms", now},
            {"size_mb", double(bytes) / (1024.0 * 1024.0)},
        });
    }
    return {
        {"title", release.title},
        {"poster_url", m_baseUrl + "/posters/" + poster},
        {"category", release.category},
        {"rating", 0},
        {"overview", release.overview},
        {"genre_ids", release.genreIds},
        {"variants", variants},
    };
}

std::optional<std::string> DemoCatalog::poster(const std::string& name)
{
    PosterLook look;
    {
        std::lock_guard lock(m_lock);
        // A painted poster comes from the cache; otherwise a name from adjustRecords() uses its
        // stored look, and "demoN.png" takes the Nth release's title, colour and pattern.
        if (auto drawn = m_posters.find(name); drawn != m_posters.end())
            return drawn->second;
        if (auto it = m_posterLooks.find(name); it != m_posterLooks.end()) {
            look = it->second;
        } else if (name.starts_with("demo") && name.ends_with(".png")) {
            std::size_t index = 0;
            try {
                // The digits lie between "demo" and ".png"; "demo.png" leaves nothing to parse,
                // and stoul's throw means no poster.
                index = std::stoul(name.substr(4, name.size() - 8));
            } catch (const std::logic_error&) {
                return std::nullopt;
            }
            // Rebuilding the name rejects forms stoul accepts, such as "demo01.png" or
            // "demo+1.png", so each poster has exactly one name.
            if (index >= m_releases.size() || name != "demo" + std::to_string(index) + ".png")
                return std::nullopt;
            const DemoRelease& release = m_releases[index];
            look = {QString::fromStdString(release.title), QString::fromStdString(release.posterColour),
                    QString::fromStdString(release.posterPattern)};
        } else {
            return std::nullopt;
        }
    }
    // Painted outside the lock; two requests for the same poster may both paint it.
    std::string png = paintPoster(look.title, look.colour, look.pattern).toStdString();
    std::lock_guard lock(m_lock);
    // emplace keeps the first PNG stored, so two requests that both painted the same name return
    // the same bytes.
    return m_posters.emplace(name, std::move(png)).first->second;
}

QString DemoCatalog::mediaFolder() const
{
    // Empty until prepare() publishes, and stays empty when it fails.
    std::lock_guard lock(m_lock);
    return m_mediaFolder;
}

} // namespace velmor::demo
