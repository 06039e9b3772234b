#pragma once

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "support/http_test_server.h"

namespace velmor::test {

// TMDB's v3 search on 127.0.0.1, as its public reference describes it: GET /3/search/movie
// and /3/search/tv with query, year, language and api_key (or "Authorization: Bearer"), a
// {"page","results","total_pages","total_results"} answer, and a {"status_code",
// "status_message","success":false} body with 401 for a wrong key. A test can make the next
// answers 429 with Retry-After, garbage or a hold.
class FakeTmdb {
public:
    // A title TMDB knows: `query` is the text that finds it (letters and digits compared,
    // case aside, as TMDB's search is loose about punctuation); `result` is its result object.
    void add(bool series, const std::string& query, nlohmann::json result)
    {
        std::lock_guard lock(m_mutex);
        m_titles[{series, loose(query)}] = std::move(result);
    }
    // The next `count` answers are 429 with this Retry-After value ("" for none).
    void rateLimitNext(int count, std::string retryAfter)
    {
        std::lock_guard lock(m_mutex);
        m_limited = count;
        m_retryAfter = std::move(retryAfter);
    }
    // An image of TMDB's image server, served as /t/p/w342/NAME ("images" is url() + "/../t/p/w342").
    void addImage(const std::string& name, std::string bytes)
    {
        std::lock_guard lock(m_mutex);
        m_images["/t/p/w342/" + name] = std::move(bytes);
    }
    std::string imagesBase() const { return m_server.baseUrl() + "/t/p/w342"; }

    // Every answer from now on is this body with status 200.
    void answerGarbage(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_garbage = std::move(body);
    }

    explicit FakeTmdb(std::string apikey) : m_apikey(std::move(apikey))
    {
        m_server.respond([this](const HttpTestServer::Request& request, httplib::Response& response) {
            answer(request, response);
        });
    }

    std::string url() const { return m_server.baseUrl() + "/3"; }
    HttpTestServer& server() { return m_server; }

private:
    static std::string loose(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c >= 'A' && c <= 'Z')
                out += static_cast<char>(c - 'A' + 'a');
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c & 0x80))
                out += c;
        }
        return out;
    }

    static std::string param(const HttpTestServer::Request& request, const std::string& key)
    {
        const auto it = request.params.find(key);
        return it == request.params.end() ? std::string() : it->second;
    }

    void answer(const HttpTestServer::Request& request, httplib::Response& response)
    {
        std::lock_guard lock(m_mutex);
        if (const auto image = m_images.find(request.path); image != m_images.end()) {
            response.set_content(image->second, "image/png");
            return;
        }
        const auto bearer = request.headers.find("Authorization");
        const bool keyed = param(request, "api_key") == m_apikey
            || (bearer != request.headers.end() && bearer->second == "Bearer " + m_apikey);
        if (!keyed) {
            response.status = 401;
            response.set_content(R"({"status_code":7,"status_message":"Invalid API key: You must be granted a valid key.","success":false})",
                                 "application/json;charset=utf-8");
            return;
        }
        if (m_limited > 0) {
            --m_limited;
            response.status = 429;
            if (!m_retryAfter.empty())
                response.set_header("Retry-After", m_retryAfter);
            response.set_content(R"({"status_code":25,"status_message":"Your request count (#) is over the allowed limit of (40).","success":false})",
                                 "application/json;charset=utf-8");
            return;
        }
        if (!m_garbage.empty()) {
            response.set_content(m_garbage, "application/json;charset=utf-8");
            return;
        }
        const bool series = request.path == "/3/search/tv";
        if (!series && request.path != "/3/search/movie") {
            response.status = 404;
            response.set_content(R"({"status_code":34,"status_message":"The resource you requested could not be found.","success":false})",
                                 "application/json;charset=utf-8");
            return;
        }
        nlohmann::json results = nlohmann::json::array();
        if (const auto it = m_titles.find({series, loose(param(request, "query"))}); it != m_titles.end())
            results.push_back(it->second);
        const nlohmann::json body{{"page", 1}, {"results", results}, {"total_pages", 1}, {"total_results", results.size()}};
        response.set_content(body.dump(), "application/json;charset=utf-8");
    }

    std::string m_apikey;
    std::mutex m_mutex;
    std::map<std::pair<bool, std::string>, nlohmann::json> m_titles;
    std::map<std::string, std::string> m_images;
    int m_limited = 0;
    std::string m_retryAfter;
    std::string m_garbage;
    HttpTestServer m_server; // declared last, so it stops before the data it reads are gone
};

} // namespace velmor::test
