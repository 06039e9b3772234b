#pragma once

#include <optional>
#include <string_view>

namespace velmor {

// Whether `address` (a listening address or a host name) is this machine's loopback:
// 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackAddress(std::string_view address);

// The Host check of a service that listens on a loopback address. A web page can rebind
// its own DNS name to 127.0.0.1 and then read our answers, but its requests still carry
// its own name in Host: only the address the service listens on (or "localhost"), with
// the service's port, is let in; the port may be left out only when it is 80. `host` is
// the header's value, or nullopt when the request has none, which only HTTP/1.0 allows
// (`httpVersion` as in the request line, e.g. "HTTP/1.1").
bool loopbackHostAllowed(std::optional<std::string_view> host, std::string_view httpVersion,
                         std::string_view listenAddress, int port);

} // namespace velmor
