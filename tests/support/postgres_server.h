#pragma once

#include <filesystem>
#include <string>

namespace velmor::test {

// A PostgreSQL server of the test's own: a fresh cluster (initdb) in a temporary folder,
// started with pg_ctl and listening on a Unix socket in that folder only (no TCP port to
// race for). The server refuses to run as root, so under root the cluster belongs to
// "nobody" and its programs run as that user. The server is stopped and the folder removed
// when the object goes.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Whether the server is up; false with reason() when PostgreSQL is not installed or the
    // cluster could not start.
    bool running() const { return m_running; }
    const std::string& reason() const { return m_reason; }

    // A fresh database on this server (created from template0, UTF-8).
    bool createDatabase(const std::string& name);
    // The store text of the service's configuration for a database of this server:
    // "postgresql://velmor@/NAME?host=SOCKET_FOLDER".
    std::string storeUrl(const std::string& database) const;
    const std::filesystem::path& socketFolder() const { return m_folder; }

    // Stops the server at once (pg_ctl -m immediate), as a crash of the database would.
    void stopNow();

private:
    int run(const std::string& program, const std::string& arguments) const;

    std::filesystem::path m_binaries;
    std::filesystem::path m_folder;
    bool m_asNobody = false;
    bool m_running = false;
    std::string m_reason;
};

} // namespace velmor::test
