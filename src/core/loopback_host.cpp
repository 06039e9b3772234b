/*
 * Recognizes loopback addresses, and checks a request's Host header against the service's
 * listening address or localhost together with its port, comparing both in lower case.
 */
#include "core/loopback_host.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmor {

namespace {

std::string lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// "127.x.y.z" with four decimal parts of at most three digits each, each at most 255.
bool isLoopbackIpv4(std::string_view address)
{
    int parts = 0;
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t dot = std::min(address.find('.', start), address.size());
        const std::string_view part = address.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit)
            || std::stoi(std::string(part)) > 255)
            return false;
        if (parts == 0 && part != "127")
            return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

} // namespace

bool isLoopbackAddress(std::string_view address)
{
    const std::string lower = lowercase(address);
    return lower == "localhost" || lower == "::1" || lower == "[::1]" || isLoopbackIpv4(lower);
}

bool loopbackHostAllowed(std::optional<std::string_view> host, std::string_view httpVersion,
                         std::string_view listenAddress, int port)
{
    // A missing Host header is accepted only when the version text is exactly HTTP/1.0.
    if (!host)
        return httpVersion == "HTTP/1.0";
    const std::string value = lowercase(*host);
    std::string listen = lowercase(listenAddress);
    // For example, listening on ::1 at port 8080 accepts only [::1]:8080 or localhost:8080.
    if (listen.find(':') != std::string::npos && !listen.starts_with('['))
        listen = "[" + listen + "]";   // an IPv6 address in Host is bracketed
    const std::string suffix = ":" + std::to_string(port);
    for (const std::string& name : {listen, std::string("localhost")}) {
        if (value == name + suffix || (port == 80 && value == name))
            return true;
    }
    return false;
}

} // namespace velmor
