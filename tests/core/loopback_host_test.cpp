/*
 * isLoopbackAddress accepts 127.x.y.x dotted quads, localhost in any case, and ::1 with or without
 * brackets. loopbackHostAllowed compares a request's Host header with the address and port being
 * listened on.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/loopback_host.h"

using velmor::isLoopbackAddress;
using velmor::loopbackHostAllowed;

TEST(LoopbackHost, LoopbackAddresses)
{
    const std::pair<const char*, bool> rows[] = {
        {"127.0.0.1", true},  {"127.1.2.3", true},   {"localhost", true},     {"LocalHost", true},
        {"::1", true},        {"[::1]", true},       {"0.0.0.0", false},      {"192.168.1.2", false},
        {"127.0.0", false},   {"127.0.0.1.", false}, {"127.0.0.256", false},  {"127.0.0.1x", false},
        {"1127.0.0.1", false}, {"", false},          {"::", false},           {"example.com", false},
    };
    for (const auto& [address, loopback] : rows)
        EXPECT_EQ(isLoopbackAddress(address), loopback) << address;
}

TEST(LoopbackHost, HostHeaderTable)
{
    struct Row {
        std::optional<std::string> host;
        const char* version;
        const char* listen;
        int port;
        bool allowed;
    };
    const Row rows[] = {
        {"127.0.0.1:8080", "HTTP/1.1", "127.0.0.1", 8080, true},
        {"localhost:8080", "HTTP/1.1", "127.0.0.1", 8080, true},
        {"127.0.0.1:8081", "HTTP/1.1", "127.0.0.1", 8080, false},
        {"127.0.0.2:8080", "HTTP/1.1", "127.0.0.1", 8080, false},   // not the address listened on
        {"127.0.0.2:8080", "HTTP/1.1", "127.0.0.2", 8080, true},
        {"evil.example:8080", "HTTP/1.1", "127.0.0.1", 8080, false},
        {"127.0.0.1", "HTTP/1.1", "127.0.0.1", 8080, false},
        {"127.0.0.1", "HTTP/1.1", "127.0.0.1", 80, true},           // the default port may be left out
        {"[::1]:8080", "HTTP/1.1", "::1", 8080, true},
        {"::1:8080", "HTTP/1.1", "::1", 8080, false},
        {"", "HTTP/1.1", "127.0.0.1", 8080, false},
        {std::nullopt, "HTTP/1.0", "127.0.0.1", 8080, true},         // Host is optional in HTTP/1.0
        {std::nullopt, "HTTP/1.1", "127.0.0.1", 8080, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host.value_or("(none)") + " " + row.version + " on " + row.listen);
        EXPECT_EQ(loopbackHostAllowed(row.host, row.version, row.listen, row.port), row.allowed);
    }
}
