#include "catalog/catalog_server.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "catalog/catalog_index.h"
#include "catalog/service/bearer_check.h"
#include "core/loopback_host.h"

namespace velmor::catalog {
namespace {

constexpr const char* searchType = "application/json; charset=utf-8";
constexpr const char* manifestType = "application/json";
// A search waits this long for leading records that are still being made, then answers without.
constexpr std::chrono::seconds leadingWait{30};

} // namespace

struct CatalogServer::Impl {
    Options options;
    std::mutex indexLock;
    std::shared_ptr<const CatalogIndex> index;
    bool leadingMerged = false;     // no extras, or their leading records are in the index
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenerDone = false;
    int port = 0;

    void route()
    {
        // On a loopback address only this machine can connect, but a web page may rebind its
        // own name to it: such requests are refused by their Host.
        server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (isLoopbackAddress(options.host)) {
                std::optional<std::string> host;
                if (req.has_header("Host"))
                    host = req.get_header_value("Host");
                if (!loopbackHostAllowed(host, req.version, options.host, port)) {
                    res.status = 403;
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            const bool adminPage = req.path == "/admin" || req.path.starts_with("/admin/");
            if (!adminPage && !options.token.empty() && !bearerMatches(req.get_header_value("Authorization"), options.token.reveal())) {
                res.status = 401;
                res.set_header("WWW-Authenticate", "Bearer");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server->Get("/api/vm/search", [this](const httplib::Request& req, httplib::Response& res) {
            if (options.beforeSearch)
                options.beforeSearch(req.get_param_value("q"));
            if (options.store) {
                searchStore(req, res);
                return;
            }
            res.set_content(currentIndex()->search(req.get_param_value("q"), req.get_param_value("sort"),
                                                   req.get_param_value("category")),
                            searchType);
        });
        server->Get(R"(/posters/([A-Za-z0-9_.-]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const auto image = options.extras ? options.extras->poster(req.matches[1]) : std::nullopt;
            if (!image) {
                res.status = 404;
                return;
            }
            res.set_header("Cache-Control", "max-age=604800");
            res.set_content(*image, "image/png");
        });
        server->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
            if (!options.health) {
                res.status = 404;
                return;
            }
            res.set_content(options.health(), searchType);
        });
        const auto admin = [this](const httplib::Request& req, httplib::Response& res) {
            if (!options.admin) {
                res.status = 404;
                return;
            }
            AdminRequest request{req.method, req.path, {}, req.get_header_value("Cookie"), req.get_header_value("Origin"),
                                 req.get_header_value("Referer"), req.get_header_value("Host")};
            for (const auto& [name, value] : req.params)   // query and form fields alike
                request.params.emplace(name, value);
            const AdminResponse response = options.admin(request);
            res.status = response.status;
            for (const auto& [name, value] : response.headers)
                res.set_header(name, value);
            res.set_content(response.body, response.contentType);
        };
        server->Get(R"(/admin(/[a-z/]*)?)", admin);
        server->Post(R"(/admin(/[a-z/]*)?)", admin);
        server->Get("/api/vm-support/update.json",
                    [this](const httplib::Request&, httplib::Response& res) { serveManifest(res); });
    }

    // The index with the extras' leading records once they exist; until then (each search
    // waiting a while for them) the file's records alone.
    std::shared_ptr<const CatalogIndex> currentIndex()
    {
        {
            std::lock_guard lock(indexLock);
            if (leadingMerged)
                return index;
        }
        const auto leading = options.extras->leadingRecords(leadingWait);
        std::lock_guard lock(indexLock);
        if (!leading || leadingMerged)
            return index;
        auto merged = std::make_shared<CatalogIndex>(*index);
        merged->addLeading(*leading, "leading records");
        index = std::move(merged);
        leadingMerged = true;
        return index;
    }

    void searchStore(const httplib::Request& req, httplib::Response& res) const
    {
        StoreQuery query;
        query.text = req.get_param_value("q");
        query.sort = sortKeyFromText(req.get_param_value("sort"));
        query.category = req.get_param_value("category");
        query.limit = CatalogIndex::maxResults;
        try {
            res.set_content(options.store->search(query), searchType);
        } catch (const StoreError& e) {
            std::cerr << "[catalog] search failed: " << e.what() << '\n';
            res.status = 500;
        }
    }

    // Read on every request, so a new manifest can be dropped in without a restart.
    void serveManifest(httplib::Response& res) const
    {
        std::ifstream in;
        if (!options.manifestPath.empty())
            in.open(options.manifestPath, std::ios::binary);
        if (!in.is_open()) {
            res.status = 404;
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        res.set_content(text.str(), manifestType);
    }
};

CatalogServer::CatalogServer(Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
}

CatalogServer::~CatalogServer()
{
    stop();
}

void CatalogServer::start()
{
    if (m_impl->server)
        throw std::runtime_error("catalog service already started");

    // Read first: a broken catalog must fail here, not on the first search. The index is
    // built once, after the extras have had their say (they need the port).
    const bool fromFile = !m_impl->options.store;
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    if (fromFile) {
        document = CatalogIndex::readDocument(m_impl->options.catalogPath);
        CatalogIndex::recordsOf(document, m_impl->options.catalogPath);
    }
    auto server = std::make_unique<httplib::Server>();
    server->set_payload_max_length(64 * 1024);   // the admin page's forms are small; nothing else takes a body
    // stop() waits for idle keep-alive connections; keep that wait short.
    server->set_keep_alive_timeout(1);
    // The library's default sets SO_REUSEPORT, which lets a second service bind a port
    // that is already taken and share its traffic. A taken port must be an error;
    // SO_REUSEADDR alone still allows a quick restart on the same port.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    const std::string& host = m_impl->options.host;
    int port = m_impl->options.port;
    if (port == 0)
        port = server->bind_to_any_port(host);
    else if (!server->bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("catalog service: cannot listen on " + host + ":"
                                 + std::to_string(m_impl->options.port));

    m_impl->port = port;
    m_impl->leadingMerged = !m_impl->options.extras;
    if (m_impl->options.extras && fromFile) {
        // The extras may point records at this server, so they run once the port is known.
        nlohmann::ordered_json& records = document.is_object() ? document["results"] : document;
        m_impl->options.extras->adjustRecords(records, baseUrl());
    }
    m_impl->index = std::make_unique<CatalogIndex>(CatalogIndex::fromDocument(document, m_impl->options.catalogPath));
    m_impl->server = std::move(server);
    m_impl->route();
    // The socket already listens after the bind. We still wait for the accept loop to
    // report itself running: Server::stop() does nothing before that point, so an early
    // stop() would otherwise leave the thread blocked in accept() and the join hanging.
    // The wait is a handshake of microseconds, hence a yield loop rather than a condition.
    m_impl->listenerDone = false;
    m_impl->listener = std::thread([impl = m_impl.get()] {
        impl->server->listen_after_bind();
        impl->listenerDone = true;
    });
    while (!m_impl->server->is_running() && !m_impl->listenerDone)
        std::this_thread::yield();
}

void CatalogServer::stop()
{
    if (!m_impl->server)
        return;
    m_impl->server->stop();
    if (m_impl->listener.joinable())
        m_impl->listener.join();
    m_impl->server.reset();
    m_impl->index.reset();
    m_impl->port = 0;
}

int CatalogServer::port() const
{
    return m_impl->port;
}

std::string CatalogServer::baseUrl() const
{
    return "http://" + m_impl->options.host + ":" + std::to_string(m_impl->port);
}

} // namespace velmor::catalog
