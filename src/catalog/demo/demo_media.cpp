/*
 * Turns the demo recipe file into DemoRelease values and makes their media on disk. A SHA-1
 * fingerprint of every file's ffmpeg arguments and text names the media folder, and a ".complete"
 * file inside it marks the folder as finished. existingMedia() looks for such a folder under a
 * root, and ensureMedia() builds one when none exists. The build goes into a per-process partial
 * folder, running ffmpeg for each video file and writing the text of the others. It then hashes a
 * torrent per variant into ".torrents", writes the marker last and renames the folder into place,
 * checking a cancel flag before each file.
 */
#include "catalog/demo/demo_media.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/child_process_setup.h"
#include "seeder/torrent_files.h"

namespace velmor::demo {
namespace {

// Bumped when the way clips are made changes, so old caches are not reused.
constexpr int mediaVersion = 1;

// A missing or null key gives the fallback; a value of the wrong type makes get() throw a nlohmann
// exception, which readRecipes reports with the recipe path.
template <typename T>
T field(const nlohmann::json& object, const char* key, T fallback)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? fallback : it->get<T>();
}

// Only name is required, through at(); other fields default to a 320x240 clip of 5 seconds with a
// 440 Hz tone.
DemoFile readFile(const nlohmann::json& object)
{
    DemoFile file;
    file.name = object.at("name").get<std::string>();
    file.source = field<std::string>(object, "source", "");
    file.width = field<int>(object, "width", 320);
    file.height = field<int>(object, "height", 240);
    file.seconds = field<int>(object, "seconds", 5);
    file.tone = field<int>(object, "tone", 440);
    file.text = field<std::string>(object, "text", "");
    // Names end up in paths: plain names only.
    if (file.name.empty() || file.name.find('/') != std::string::npos || file.name.front() == '.')
        throw std::runtime_error("bad file name \"" + file.name + "\"");
    return file;
}

// Output and errors share one channel so the failure message can quote the last 300 characters
// ffmpeg printed. Starting may take up to 10 seconds and the run up to 300 seconds; a timeout,
// crash or non-zero exit all throw.
void runFfmpeg(const DemoFile& file, const QString& output)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.setChildProcessModifier(markInheritedDescriptorsCloseOnExec);
    ffmpeg.start(QStringLiteral("ffmpeg"), ffmpegArguments(file, output));
    if (!ffmpeg.waitForStarted(10'000))
        throw std::runtime_error("ffmpeg cannot be started: " + ffmpeg.errorString().toStdString());
    if (!ffmpeg.waitForFinished(300'000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg failed for " + file.name + ": "
                                 + ffmpeg.readAll().trimmed().right(300).toStdString());
}

// Writes the recipe text as it is, adding no line ending.
void writeText(const DemoFile& file, const QString& output)
{
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::fromStdString(file.text)) < 0)
        throw std::runtime_error("cannot write " + output.toStdString());
}

// Hashes mediaVersion, then for each variant in recipe order its folder and each file's full
// ffmpeg arguments and text. A change of size, length, tone, source, name, text or order thus
// gives a new fingerprint. The bare file name stands in for the output path, keeping the media
// folder's location out of the hash; the first 16 hex digits, 64 bits, are kept.
QString fingerprint(const std::vector<DemoRelease>& releases)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(mediaVersion));
    for (const DemoRelease& release : releases) {
        for (const DemoVariant& variant : release.variants) {
            hash.addData(QByteArray::fromStdString(variant.folder + "\n"));
            for (const DemoFile& file : variant.files)
                hash.addData(ffmpegArguments(file, QString::fromStdString(file.name)).join(u' ').toUtf8()
                             + QByteArray::fromStdString(file.text) + "\n");
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

} // namespace

std::vector<DemoRelease> readRecipes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("demo recipes " + path + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    // Parse errors, wrong types, missing required keys and this function's own checks are all
    // rethrown as runtime_error prefixed with the recipe path.
    try {
        const nlohmann::json document = nlohmann::json::parse(text.str());
        std::vector<DemoRelease> releases;
        // "releases", each release's "title" and "variants", and each variant's "files" are
        // required through at().
        for (const auto& item : document.at("releases")) {
            DemoRelease release;
            release.title = item.at("title").get<std::string>();
            release.category = field<std::string>(item, "category", "");
            release.overview = field<std::string>(item, "overview", "");
            release.genreIds = field<std::vector<std::int64_t>>(item, "genre_ids", {});
            const nlohmann::json poster = field<nlohmann::json>(item, "poster", nlohmann::json::object());
            release.posterColour = field<std::string>(poster, "colour", "");
            release.posterPattern = field<std::string>(poster, "pattern", "");
            for (const auto& entry : item.at("variants")) {
                DemoVariant variant;
                variant.quality = field<std::string>(entry, "quality", "");
                variant.folder = field<std::string>(entry, "folder", "");
                for (const auto& file : entry.at("files"))
                    variant.files.push_back(readFile(file));
                // A variant without a folder is a single file; several files need a folder to hold
                // them.
                if (variant.files.empty() || (variant.folder.empty() && variant.files.size() > 1))
                    throw std::runtime_error("a variant needs one file, or a folder for several");
                // An empty folder passes; a non-empty one follows the same plain-name rule as file
                // names.
                if (variant.folder.find('/') != std::string::npos || variant.folder.starts_with('.'))
                    throw std::runtime_error("bad folder name \"" + variant.folder + "\"");
                release.variants.push_back(std::move(variant));
            }
            if (release.variants.empty())
                throw std::runtime_error("release \"" + release.title + "\" has no variants");
            releases.push_back(std::move(release));
        }
        return releases;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("demo recipes " + path + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("demo recipes " + path + ": " + e.what());
    }
}

QStringList ffmpegArguments(const DemoFile& file, const QString& output)
{
    // Two generated inputs: the video source named by source, at the file's size and 25 frames a
    // second, and a sine tone at 48 kHz, both cut to the file's seconds. Example: source
    // "testsrc", 320 by 240, gives "testsrc=size=320x240:rate=25".
    const QString size = QStringLiteral("%1x%2").arg(file.width).arg(file.height);
    QStringList args = {
        QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("%1=size=%2:rate=25").arg(QString::fromStdString(file.source), size),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(file.tone),
        QStringLiteral("-t"), QString::number(file.seconds),
        // MPEG-4 part 2 costs a fraction of H.264's encoding time and every player reads it.
        QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"),
        QStringLiteral("-g"), QStringLiteral("50"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"),
        QStringLiteral("-fflags"), QStringLiteral("+bitexact"),
        QStringLiteral("-flags:v"), QStringLiteral("+bitexact"), QStringLiteral("-flags:a"), QStringLiteral("+bitexact"),
    };
    // Only .mp4 outputs get faststart, which moves the index to the start of the file, so the file
    // name's extension also changes the fingerprint.
    if (output.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive))
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << output;
    return args;
}

QString existingMedia(const std::vector<DemoRelease>& releases, const QString& root)
{
    // A folder counts only with its ".complete" marker, so a half-made one is never returned.
    const QString folder = QDir(root).filePath(fingerprint(releases));
    return QFile::exists(QDir(folder).filePath(QStringLiteral(".complete"))) ? folder : QString();
}

QString torrentPath(const QString& mediaFolder, const DemoVariant& variant)
{
    // Each variant's torrent sits in a ".torrents" folder inside the media folder, named after its
    // item.
    return QDir(mediaFolder).filePath(QStringLiteral(".torrents/%1.torrent").arg(QString::fromStdString(variant.item())));
}

QString ensureMedia(const std::vector<DemoRelease>& releases, const QString& cacheRoot,
                    const std::atomic<bool>& cancel)
{
    // A finished cache folder for these recipes is reused as it is.
    if (QString made = existingMedia(releases, cacheRoot); !made.isEmpty())
        return made;
    QDir root(cacheRoot);
    const QString name = fingerprint(releases);
    const QString done = root.filePath(name);

    if (!root.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create " + cacheRoot.toStdString());
    // Per process: two starts at once each make their own set; the first rename wins.
    QDir work(root.filePath(name + QStringLiteral(".partial-") + QString::number(QCoreApplication::applicationPid())));
    // Clears anything an earlier process with the same pid left behind.
    work.removeRecursively();
    if (!root.mkpath(work.dirName()))
        throw std::runtime_error("cannot create " + work.path().toStdString());
    for (const DemoRelease& release : releases) {
        for (const DemoVariant& variant : release.variants) {
            if (!variant.folder.empty() && !work.mkpath(QString::fromStdString(variant.folder)))
                throw std::runtime_error("cannot create " + variant.folder);
            const QDir into(work.filePath(QString::fromStdString(variant.folder)));
            for (const DemoFile& file : variant.files) {
                // Checked only between files, so cancelling during an ffmpeg run takes effect when
                // that run ends; the partial folder is left behind.
                if (cancel)
                    throw std::runtime_error("cancelled");
                const QString output = into.filePath(QString::fromStdString(file.name));
                if (file.isVideo())
                    runFfmpeg(file, output);
                else
                    writeText(file, output);
            }
            // A variant's torrent is hashed only after all its files are written.
            const std::filesystem::path item = work.filePath(QString::fromStdString(variant.item())).toStdString();
            if (!keepTorrent(*makeTorrent(item, 0), torrentPath(work.path(), variant).toStdString()))
                throw std::runtime_error("cannot write the torrent of " + variant.item());
        }
    }
    // The marker is the last file written, so a folder that has it holds every clip and torrent.
    QFile marker(work.filePath(QStringLiteral(".complete")));
    if (!marker.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + marker.fileName().toStdString());
    marker.close();
    // When the rename fails, for instance because another process got the name first, this copy is
    // removed and the other folder is used if complete. Example: processes 100 and 200; 100
    // renames X.partial-100 to X, 200's rename fails, it deletes X.partial-200 and returns X.
    if (!root.rename(work.dirName(), name)) {
        work.removeRecursively();
        if (QFile::exists(QDir(done).filePath(QStringLiteral(".complete"))))
            return done;
        throw std::runtime_error("cannot rename " + work.path().toStdString());
    }
    return done;
}

} // namespace velmor::demo
