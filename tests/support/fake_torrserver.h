#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QByteArray>

namespace velmor::test {

// A TorrServer on 127.0.0.1 that speaks its public HTTP API: GET /echo (version text, no
// login), POST /torrents with the actions "add" and "get", and /stream/NAME?link=HASH&index=ID
// with "stat" (the torrent status), "preload" (fills the buffer, then answers) and "play" (the
// file's bytes with Range). Basic auth, when set, guards /torrents, stat and preload as
// TorrServer does; play goes without it. The files are served from memory.
class FakeTorrServer {
public:
    struct File {
        std::string path;
        std::string bytes;
    };
    // What the fake does wrong, for the failure roads.
    enum class Fault { None, MetadataNeverArrives, BrokenJson };

    explicit FakeTorrServer(std::initializer_list<File> files, std::string version = "1.2.3")
        : m_files(files)
        , m_version(std::move(version))
    {
        m_server.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record("GET " + req.path, req);
            res.set_content(m_version, "text/plain");
        });
        m_server.Post("/torrents", [this](const httplib::Request& req, httplib::Response& res) {
            record("POST /torrents " + req.body, req);
            if (!authorised(req, res))
                return;
            torrents(req, res);
        });
        m_server.Get("/stream/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            record("GET " + req.target, req);
            stream(req, res);
        });
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenerDone = true;
        });
        while (!m_server.is_running() && !m_listenerDone)
            std::this_thread::yield();
    }

    ~FakeTorrServer()
    {
        m_server.stop();
        m_thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void requireLogin(std::string user, std::string password)
    {
        std::lock_guard lock(m_mutex);
        m_user = std::move(user);
        m_password = std::move(password);
    }
    void setFault(Fault fault)
    {
        std::lock_guard lock(m_mutex);
        m_fault = fault;
    }
    // The file list appears only after this many "get" calls (TorrServer fetching metadata).
    void setGetsBeforeMetadata(int gets)
    {
        std::lock_guard lock(m_mutex);
        m_getsBeforeMetadata = gets;
    }

    // "METHOD target [body]" of every request, in order.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The Authorization headers that came (one per request, "" when none).
    std::vector<std::string> authorizations() const
    {
        std::lock_guard lock(m_mutex);
        return m_authorizations;
    }
    // The bytes one file of the fake holds (ids count from 1).
    const std::string& bytesOf(int id) const { return m_files.at(static_cast<std::size_t>(id - 1)).bytes; }

private:
    void record(std::string line, const httplib::Request& req)
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(line));
        m_authorizations.push_back(req.get_header_value("Authorization"));
    }

    bool authorised(const httplib::Request& req, httplib::Response& res)
    {
        std::lock_guard lock(m_mutex);
        if (m_user.empty())
            return true;
        const std::string expected = "Basic " + QByteArray::fromStdString(m_user + ":" + m_password).toBase64().toStdString();
        if (req.get_header_value("Authorization") == expected)
            return true;
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=Authorization Required");
        return false;
    }

    static std::string hashOf(const std::string& link)
    {
        const std::string key = "xt=urn:btih:";
        const auto at = link.find(key);
        if (at == std::string::npos)
            return link;   // TorrServer also takes a bare hash
        std::string hash = link.substr(at + key.size(), 40);
        std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return std::tolower(c); });
        return hash;
    }

    // TorrServer's torrent status; file_stats only once the metadata is known.
    nlohmann::json status(const std::string& hash, bool withFiles, int stat)
    {
        nlohmann::json answer{{"title", "fake"},          {"hash", hash},       {"stat", stat},
                              {"stat_string", "Torrent working"}, {"total_peers", 3}, {"active_peers", 2},
                              {"connected_seeders", 1},   {"download_speed", 1048576.0}};
        if (m_preloadSize > 0) {
            answer["preload_size"] = m_preloadSize;
            answer["preloaded_bytes"] = m_preloaded;
        }
        if (withFiles) {
            nlohmann::json files = nlohmann::json::array();
            for (std::size_t i = 0; i < m_files.size(); ++i)
                files.push_back({{"id", i + 1}, {"path", m_files[i].path}, {"length", m_files[i].bytes.size()}});
            answer["file_stats"] = files;
        }
        return answer;
    }

    void torrents(const httplib::Request& req, httplib::Response& res)
    {
        std::lock_guard lock(m_mutex);
        if (m_fault == Fault::BrokenJson) {
            res.set_content("{\"hash\": \"abc\", \"stat\": ", "application/json");
            return;
        }
        const nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
        if (!request.is_object() || !request.contains("action")) {
            res.status = 400;
            return;
        }
        const std::string action = request.value("action", "");
        if (action == "add") {
            m_hash = hashOf(request.value("link", ""));
            res.set_content(status(m_hash, false, 1).dump(), "application/json");
        } else if (action == "get") {
            const bool known = m_fault != Fault::MetadataNeverArrives && m_gets >= m_getsBeforeMetadata;
            ++m_gets;
            res.set_content(status(request.value("hash", ""), known, known ? 3 : 1).dump(), "application/json");
        } else {
            res.status = 400;
        }
    }

    void stream(const httplib::Request& req, httplib::Response& res)
    {
        const int index = req.has_param("index") ? std::stoi(req.get_param_value("index")) : 1;
        if (index < 1 || index > static_cast<int>(m_files.size())) {
            res.status = 400;
            return;
        }
        if (req.has_param("play")) {
            // httplib answers a Range request with 206 and the asked part of this body.
            res.set_content(m_files[static_cast<std::size_t>(index - 1)].bytes, "video/x-matroska");
            return;
        }
        if (!authorised(req, res))
            return;
        std::lock_guard lock(m_mutex);
        const std::string hash = req.get_param_value("link");
        if (req.has_param("preload")) {
            m_preloadSize = static_cast<long long>(m_files[static_cast<std::size_t>(index - 1)].bytes.size());
            m_preloaded = m_preloadSize;
            res.status = 200;
        } else if (req.has_param("stat")) {
            res.set_content(status(hash, true, 3).dump(), "application/json");
        } else {
            res.status = 400;
        }
    }

    std::vector<File> m_files;
    std::string m_version;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_listenerDone = false;

    mutable std::mutex m_mutex;
    std::string m_user, m_password;
    Fault m_fault = Fault::None;
    int m_getsBeforeMetadata = 0;
    int m_gets = 0;
    std::string m_hash;
    long long m_preloadSize = 0;
    long long m_preloaded = 0;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_authorizations;
};

} // namespace velmor::test
