#include "engine/stream_server.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <vector>

#include <httplib.h>

#include <QRandomGenerator>
#include <QUrl>

#include "engine/api/torrent_engine.h"
#include "engine/byte_range.h"
#include "engine/stream_source.h"

namespace velmor {

namespace {

// Enough workers for a few players at once, each with several connections (header probe,
// index read, playback), some of them parked while they wait for pieces.
constexpr std::size_t kWorkers = 32;
// Bytes sent per turn of a response: at most this, and never past the end of a piece.
constexpr std::int64_t kChunk = 256 * 1024;
constexpr int kTokenBytes = 16;

std::string newToken()
{
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < kTokenBytes; ++i) {
        const quint32 byte = QRandomGenerator::system()->bounded(256u);
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return token;
}

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string tokenOf(const std::string& url)
{
    // http://127.0.0.1:PORT/TOKEN/NAME
    const std::size_t start = url.find('/', url.find("://") + 3);
    if (start == std::string::npos)
        return {};
    return url.substr(start + 1, kTokenBytes * 2);
}

// A reader registered with the source for as long as the response lives.
class ReaderLease {
public:
    ReaderLease(std::shared_ptr<StreamSource> source, std::int64_t offset)
        : m_source(std::move(source))
        , m_id(m_source->openReader(offset))
    {
    }
    ~ReaderLease() { m_source->closeReader(m_id); }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    int id() const { return m_id; }

private:
    std::shared_ptr<StreamSource> m_source;
    int m_id;
};

} // namespace

StreamServer::StreamServer() = default;

StreamServer::~StreamServer()
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& [token, source] : m_streams)
            source->end();
        m_streams.clear();
    }
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void StreamServer::start(int port)
{
    m_server = std::make_unique<httplib::Server>();
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    m_server->set_keep_alive_timeout(5);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    const std::string route = "/([0-9a-f]{" + std::to_string(kTokenBytes * 2) + "})(/.*)?";
    m_server->Get(route, handler);
    if (port == 0)
        m_port = m_server->bind_to_any_port("127.0.0.1");
    else
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    if (m_port <= 0)
        throw EngineError("the stream server cannot listen on 127.0.0.1:" + std::to_string(port));
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only stops a running server: one stopped before its loop began would run on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw EngineError("the stream server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string StreamServer::publish(std::shared_ptr<StreamSource> source)
{
    const std::string token = newToken();
    const QByteArray name = QUrl::toPercentEncoding(QString::fromStdString(source->layout().name));
    {
        std::lock_guard lock(m_mutex);
        m_streams[token] = std::move(source);
    }
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + token + "/" + name.toStdString();
}

void StreamServer::withdraw(const std::string& url)
{
    std::shared_ptr<StreamSource> source;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_streams.find(tokenOf(url));
        if (it == m_streams.end())
            return;
        source = it->second;
        m_streams.erase(it);
    }
    source->end();
}

std::string StreamServer::contentType(const std::string& fileName)
{
    const std::string name = lowercase(fileName);
    const auto endsWith = [&name](const char* suffix) {
        const std::string s(suffix);
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".mkv"))
        return "video/x-matroska";
    if (endsWith(".mp4"))
        return "video/mp4";
    if (endsWith(".avi"))
        return "video/x-msvideo";
    return "application/octet-stream";
}

bool StreamServer::hostAllowed(const std::string& host) const
{
    // A page that rebinds its own DNS name to 127.0.0.1 still sends its own name here.
    const std::string port = std::string(":").append(std::to_string(m_port));
    const std::string value = lowercase(host);
    if (!value.ends_with(port))
        return false;
    const std::string name = value.substr(0, value.size() - port.size());
    return name == "127.0.0.1" || name == "localhost";
}

std::shared_ptr<StreamSource> StreamServer::find(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(token);
    return it == m_streams.end() ? nullptr : it->second;
}

void StreamServer::serve(const httplib::Request& request, httplib::Response& response)
{
    if (!hostAllowed(request.get_header_value("Host"))) {
        response.status = 403;
        return;
    }
    std::shared_ptr<StreamSource> source = find(request.matches[1].str());
    if (!source || source->ended()) {
        response.status = 404;
        return;
    }
    const FileLayout& layout = source->layout();

    // The library has parsed the Range header into `ranges` and would answer it itself
    // (several ranges as a multipart body). Ranges are answered here, one at most, so its
    // copy is emptied; the request object itself is not const.
    const_cast<httplib::Request&>(request).ranges.clear();
    const ByteRange range = ByteRange::parse(request.get_header_value("Range"), layout.size);

    response.set_header("Accept-Ranges", "bytes");
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(layout.size));
        return;
    }
    std::int64_t first = 0;
    std::int64_t length = layout.size;
    if (range.kind == ByteRange::Kind::Partial) {
        first = range.first;
        length = range.length();
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-"
                                                 + std::to_string(range.last) + "/" + std::to_string(layout.size));
    } else {
        response.status = 200;
    }
    const std::string type = contentType(layout.name);
    if (length == 0) {
        response.set_content("", type);
        return;
    }
    if (request.method == "HEAD") {
        // HEAD: the library sends the headers of this provider and never calls it.
        response.set_content_provider(static_cast<std::size_t>(length), type,
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
    }

    auto lease = std::make_shared<ReaderLease>(source, first);
    response.set_content_provider(
        static_cast<std::size_t>(length), type,
        [source, lease, first](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
            const std::int64_t position = first + static_cast<std::int64_t>(offset);
            const auto wait = source->waitForPiece(lease->id(), position, [&sink] { return !sink.is_writable(); });
            if (wait != StreamSource::Wait::Ready)
                return false;   // stream ended or client gone: the library drops the connection
            const FileLayout& layout = source->layout();
            const std::int64_t chunk = std::min({static_cast<std::int64_t>(remaining), kChunk,
                                                 layout.pieceEnd(layout.pieceAt(position)) - position});
            thread_local std::vector<char> buffer;
            buffer.resize(static_cast<std::size_t>(chunk));
            const std::int64_t n = source->read(position, buffer.data(), chunk);
            if (n <= 0)
                return false;
            source->moveReader(lease->id(), position + n);
            return sink.write(buffer.data(), static_cast<std::size_t>(n));
        });
}

} // namespace velmor
