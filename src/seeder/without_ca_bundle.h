#pragma once

namespace velmor {

// libtorrent loads the system's CA bundle into every session it makes, on the thread that
// makes it, for HTTPS trackers and web seeds; OpenSSL parses every certificate in it, tens of
// milliseconds of CPU a session, most of them while the app's window is being made.
//
// So in a program that links this file, a context asking for the bundle gets it at its first
// certificate check instead: the engine's sessions pay for it at their first HTTPS tracker,
// and verify exactly as before. A seeder on the loopback interface speaks to no HTTPS server:
// while one of these guards lives on a thread, contexts made there skip the bundle altogether.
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
