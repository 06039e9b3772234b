#include "engine/stream_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <QRandomGenerator>
#include <QUrl>

#include "core/loopback_host.h"
#include "engine/api/torrent_engine.h"
#include "engine/byte_range.h"
#include "engine/http_connection.h"
#include "engine/stream_source.h"

namespace velmor {

namespace {

// A request head must arrive whole this soon after the connection opens or the previous
// response ends (the idle keep-alive time).
constexpr auto kHeadTime = std::chrono::seconds(5);
constexpr int kMaxRequestsPerConnection = 1000;
// The client's Range header, renamed as it arrives (see runConnection).
constexpr char kRangeHeader[] = "X-Velmor-Range";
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

// The connection the current thread serves.
thread_local HttpConnection* t_connection = nullptr;

} // namespace

// cpp-httplib's request parsing, routing and response writing, driven connection by
// connection by the server's own threads instead of the library's accept loop and pool.
class StreamServer::Http : public httplib::Server {
public:
    // Bodies are written while this holds a socket; the library stops them when it does not.
    void setServing(int listener) { svr_sock_ = listener; }
    bool answer(httplib::Stream& stream, bool closeAfter, bool& closed)
    {
        return process_request(stream, closeAfter, closed, nullptr);
    }
};

StreamServer::StreamServer() = default;

StreamServer::~StreamServer()
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& [token, source] : m_streams)
            source->end();
        m_streams.clear();
    }
    stop();
}

void StreamServer::start(int port)
{
    m_http = std::make_unique<Http>();
    m_http->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kHeadTime).count());
    m_http->set_keep_alive_max_count(kMaxRequestsPerConnection);
    const std::string route = "/([0-9a-f]{" + std::to_string(kTokenBytes * 2) + "})(/.*)?";
    m_http->Get(route, [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    });

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listener, SOMAXCONN) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        throw EngineError("the stream server cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    m_port = ntohs(address.sin_port);
    m_http->setServing(m_listener);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

void StreamServer::stop()
{
    if (m_listener < 0)
        return;
    m_stopping = true;
    m_http->setServing(INVALID_SOCKET);
    ::shutdown(m_listener, SHUT_RDWR);   // wakes accept()
    if (m_acceptor.joinable())
        m_acceptor.join();
    ::close(m_listener);
    m_listener = -1;
    std::unique_lock lock(m_connectionsMutex);
    for (auto& [key, open] : m_open)
        open.connection->abort();
    m_connectionsDone.wait(lock, [this] { return m_threads == 0; });
}

void StreamServer::acceptLoop()
{
    while (!m_stopping) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        if (m_stopping)
            return;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: the connection waits in the backlog until one is free.
            pollfd none{};
            ::poll(&none, 0, 10);
        }
    }
}

void StreamServer::admit(int fd)
{
    auto connection = std::make_shared<HttpConnection>(fd);
    {
        std::lock_guard lock(m_connectionsMutex);
        if (static_cast<int>(m_open.size()) >= kMaxConnections) {
            // Make room by closing the connection that has waited longest for a request.
            auto oldest = m_open.end();
            for (auto it = m_open.begin(); it != m_open.end(); ++it) {
                if (it->second.waiting && (oldest == m_open.end() || it->second.since < oldest->second.since))
                    oldest = it;
            }
            if (oldest == m_open.end()) {
                // Every connection is serving a stream: refuse this one at once.
                static constexpr char busy[] =
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                ::send(fd, busy, sizeof(busy) - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                // What the client has sent is dropped first: closing on unread bytes would
                // reset the connection, and the client might lose the answer.
                char request[4096];
                while (::recv(fd, request, sizeof(request), MSG_DONTWAIT) > 0) {
                }
                return;   // the connection closes as it goes
            }
            oldest->second.connection->abort();
            m_open.erase(oldest);
        }
        m_open[connection.get()] = Open{connection, true, std::chrono::steady_clock::now()};
        ++m_threads;
    }
    std::thread([this, connection = std::move(connection)]() mutable {
        runConnection(std::move(connection));
    }).detach();
}

void StreamServer::setWaiting(const HttpConnection* connection, bool waiting)
{
    std::lock_guard lock(m_connectionsMutex);
    const auto it = m_open.find(connection);
    if (it == m_open.end())
        return;
    it->second.waiting = waiting;
    it->second.since = std::chrono::steady_clock::now();
}

void StreamServer::runConnection(std::shared_ptr<HttpConnection> connection)
{
    t_connection = connection.get();
    for (;;) {
        setWaiting(connection.get(), true);
        const HttpConnection::Head head = connection->readHead(std::chrono::steady_clock::now() + kHeadTime);
        if (head == HttpConnection::Head::TooLarge && !m_stopping) {
            // Said before the connection closes, so a client learns why (RFC 6585).
            static constexpr std::string_view tooLarge =
                "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            connection->answerAndClose(tooLarge, std::chrono::steady_clock::now() + std::chrono::seconds(1));
            break;
        }
        if (head != HttpConnection::Head::Complete || m_stopping)
            break;
        setWaiting(connection.get(), false);
        // The Range header is answered by serve() alone: the library would refuse shapes
        // that are to be ignored (another unit, "Bytes=") before any handler runs.
        connection->renameHeader("Range", kRangeHeader);
        connection->setAbandonCheck(nullptr);
        bool closed = false;
        if (!m_http->answer(*connection, m_stopping, closed) || closed || m_stopping)
            break;
    }
    t_connection = nullptr;
    std::lock_guard lock(m_connectionsMutex);
    m_open.erase(connection.get());
    connection.reset();   // the last owner: closes the socket before stop() can return
    if (--m_threads == 0)
        m_connectionsDone.notify_all();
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

bool StreamServer::hostAllowed(const httplib::Request& request) const
{
    std::optional<std::string> host;
    if (request.has_header("Host"))
        host = request.get_header_value("Host");
    return loopbackHostAllowed(host, request.version, "127.0.0.1", m_port);
}

std::shared_ptr<StreamSource> StreamServer::find(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(token);
    return it == m_streams.end() ? nullptr : it->second;
}

void StreamServer::serve(const httplib::Request& request, httplib::Response& response)
{
    if (!hostAllowed(request)) {
        response.status = 403;
        return;
    }
    std::shared_ptr<StreamSource> source = find(request.matches[1].str());
    if (!source || source->ended()) {
        response.status = 404;
        return;
    }
    const FileLayout& layout = source->layout();

    const ByteRange range = ByteRange::parse(request.get_header_value(kRangeHeader), layout.size);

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

    // A paused player keeps its connection for as long as the stream is served.
    if (t_connection)
        t_connection->setAbandonCheck([source] { return source->ended(); });
    auto lease = std::make_shared<ReaderLease>(source, first);
    response.set_content_provider(
        static_cast<std::size_t>(length), type,
        [source, lease, first](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
            const std::int64_t position = first + static_cast<std::int64_t>(offset);
            // is_writable() tells whether the client is still connected, not whether its
            // buffers have room: a paused player is not a client that has gone.
            const auto wait = source->waitForPiece(lease->id(), position, [&sink] { return !sink.is_writable(); });
            if (wait != StreamSource::Wait::Ready)
                return false;   // stream ended or client gone: the connection closes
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
