/*
 * Sets close-on-exec on each descriptor from 3 up, with one close_range call when that is
 * available, or else by walking every descriptor below the open-file limit.
 */
#include "core/child_process_setup.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace velmor {

void markInheritedDescriptorsCloseOnExec() noexcept
{
    constexpr unsigned firstInherited = 3;
#ifdef CLOSE_RANGE_CLOEXEC
    if (::close_range(firstInherited, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // Kernels before 5.11: every descriptor the limit allows, one by one.
    rlimit limit {};
    rlim_t end = 65536;
    // An unreadable or unlimited limit keeps the bound at 65536, and a finite limit is capped at
    // 2^20, so the walk always ends.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        end = std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 20);
    for (int fd = firstInherited; rlim_t(fd) < end; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace velmor
