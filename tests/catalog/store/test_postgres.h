#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "support/postgres_server.h"

namespace velmor::catalog::testing {

// The PostgreSQL server of this test program, started at its first use and stopped when the
// program ends; each test folder gets a database of its own on it, the same one when the
// folder is opened again.
inline std::string postgresStoreFor(const std::filesystem::path& folder)
{
    static test::PostgresServer server;
    static std::mutex lock;
    static std::map<std::filesystem::path, std::string> databases;
    if (!server.running())
        throw std::runtime_error("no PostgreSQL server for the tests: " + server.reason());
    std::lock_guard guard(lock);
    auto found = databases.find(folder);
    if (found == databases.end()) {
        const std::string name = "store" + std::to_string(databases.size() + 1);
        if (!server.createDatabase(name))
            throw std::runtime_error("createdb " + name + " failed");
        found = databases.emplace(folder, name).first;
    }
    return server.storeUrl(found->second);
}

} // namespace velmor::catalog::testing
