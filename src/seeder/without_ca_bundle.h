#pragma once

namespace velmor {

// libtorrent loads the system's CA bundle into every session it makes, on the thread that
// makes it, for HTTPS trackers and web seeds; OpenSSL parses every certificate in it, tens
// of milliseconds of CPU a session. A seeder on the loopback interface speaks to no HTTPS
// server, so while one of these lives on a thread, sessions made there skip the bundle.
// Sessions made anywhere else load it as before.
class WithoutCaBundle {
public:
    WithoutCaBundle();
    ~WithoutCaBundle();
    WithoutCaBundle(const WithoutCaBundle&) = delete;
    WithoutCaBundle& operator=(const WithoutCaBundle&) = delete;

private:
    bool m_outer;
};

} // namespace velmor
