/*
 * Builds and removes a private PostgreSQL cluster by running the server's own programs through the
 * shell. The constructor finds an installed bin folder, makes a temporary folder, then runs initdb
 * and pg_ctl start. It stops at the first step that fails, leaving m_reason set and m_running
 * false. run() builds every command line and goes through runuser when the process is root.
 * createDatabase and stopNow act only while m_running is true. The destructor stops a running
 * server and deletes the folder.
 */
#include "support/postgres_server.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// Debian keeps the server's programs in /usr/lib/postgresql/VERSION/bin; the newest wins.
fs::path serverBinaries()
{
    fs::path found;
    std::error_code error;
    // found.parent_path() is the version folder picked so far. If /usr/lib/postgresql is missing
    // or unreadable, error is set, the loop does not run and found stays empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error))
        if (fs::exists(entry.path() / "bin" / "initdb") && (found.empty() || entry.path() > found.parent_path()))
            found = entry.path() / "bin";
    return found;
}

// Paths and names here are the test's own (a mkdtemp folder, fixed words), never outside input;
// they are quoted anyway so a folder with a space still works.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'
    // for sh.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

PostgresServer::PostgresServer()
{
    m_binaries = serverBinaries();
    if (m_binaries.empty()) {
        m_reason = "PostgreSQL's server programs are not installed (/usr/lib/postgresql/*/bin/initdb)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "velmor-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        m_reason = "no temporary folder";
        return;
    }
    m_folder = pattern;
    // PostgreSQL refuses to run as root, so under root every later program runs as nobody, and
    // nobody must own the folder first.
    m_asNobody = geteuid() == 0;
    if (m_asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(m_folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_reason = "cannot hand the cluster folder to the user nobody";
            return;
        }
    }
    const std::string data = (m_folder / "data").string();
    // Trust authentication for user velmor is what lets storeUrl connect with no password.
    // --no-sync skips flushing the new cluster to disk.
    if (run("initdb", "-D " + quoted(data) + " -U velmor -A trust -E UTF8 --locale=C.UTF-8 --no-sync") != 0) {
        m_reason = "initdb failed (see its output above)";
        return;
    }
    // Unix socket only, in the cluster's folder; small and fast settings for tests.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories=" + m_folder.string()
                                + " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // -w makes pg_ctl wait up to 120 s (-t) for the start to finish, so m_running is set only
    // after the server is up on its socket.
    if (run("pg_ctl", "-D " + quoted(data) + " -l " + quoted((m_folder / "server.log").string()) + " -w -t 120 -o "
                          + quoted(options) + " start")
        != 0) {
        m_reason = "pg_ctl start failed; see " + (m_folder / "server.log").string();
        return;
    }
    m_running = true;
}

PostgresServer::~PostgresServer()
{
    if (m_running)
        run("pg_ctl", "-D " + quoted((m_folder / "data").string()) + " -m immediate -w stop");
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

int PostgresServer::run(const std::string& program, const std::string& arguments) const
{
    const std::string command = quoted((m_binaries / program).string()) + " " + arguments + " >/dev/null";
    // The whole command is quoted once more as a single sh -c argument, so its inner quotes
    // survive the extra shell.
    const std::string line = m_asNobody ? "runuser -u nobody -- sh -c " + quoted(command) : command;
    const int status = std::system(line.c_str());
    // A process that did not exit normally, for example one killed by a signal, counts as -1, just
    // as a nonzero exit counts as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresServer::createDatabase(const std::string& name)
{
    if (!m_running)
        return false;
    return run("createdb", "-h " + quoted(m_folder.string()) + " -U velmor -T template0 -E UTF8 " + quoted(name)) == 0;
}

std::string PostgresServer::storeUrl(const std::string& database) const
{
    return "postgresql://velmor@/" + database + "?host=" + m_folder.string();
}

void PostgresServer::stopNow()
{
    if (!m_running)
        return;
    // Clearing m_running keeps the destructor from stopping the server a second time.
    // createDatabase fails from now on.
    run("pg_ctl", "-D " + quoted((m_folder / "data").string()) + " -m immediate -w stop");
    m_running = false;
}

} // namespace velmor::test
