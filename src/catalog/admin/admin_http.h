#pragma once

#include <map>
#include <string>

namespace velmor::catalog {

// One request to the admin page, as the HTTP server hands it over.
struct AdminRequest {
    std::string method;                        // "GET" or "POST"
    std::string path;                          // "/admin", "/admin/login", ...
    std::map<std::string, std::string> params; // query and form fields
    std::string cookie;                        // the Cookie header
    std::string origin;                        // the Origin header
    std::string referer;                       // the Referer header
    std::string host;                          // the Host header
};

struct AdminResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::multimap<std::string, std::string> headers;
};

} // namespace velmor::catalog
