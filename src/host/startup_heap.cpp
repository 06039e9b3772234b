#include "host/startup_heap.h"

#include <cstdint>
#include <cstdlib>   // also says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velmor {

#if defined(__GLIBC__)
namespace {
constexpr int kReserve = 16 << 20;   // beyond what a start allocates on the main thread
// Setting the padding turns off glibc's sliding mmap threshold, which would otherwise have
// moved up to the size of large blocks (images) as they are freed: this keeps blocks up to
// this size in the heap during the start, where freeing and taking them again is cheap.
constexpr int kMmapThreshold = 4 << 20;
// glibc's defaults of both (mallopt(3)); glibc has no call that reads a setting back.
constexpr int kDefaultTopPad = 128 << 10;
constexpr int kDefaultMmapThreshold = 128 << 10;
} // namespace

void reserveStartupHeap()
{
    if (mallopt(M_MMAP_THRESHOLD, kMmapThreshold) != 1 || mallopt(M_TOP_PAD, kReserve) != 1)
        return;
    // One block from the heap makes it grow by the block and the reserve; freed, the reserve
    // stays, as the padding keeps it from being trimmed.
    void* block = std::malloc(1 << 20);
    if (!block)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(block);
    // Only when the block came from the brk heap (not from a sanitizer's allocator, nor from
    // mmap when brk could not grow): the advice is for the heap's own pages.
    if (end > start && end - start <= 2 * static_cast<std::uintptr_t>(kReserve))
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void releaseStartupHeap()
{
    mallopt(M_TOP_PAD, kDefaultTopPad);
    mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
}
#else
void reserveStartupHeap() {}
void releaseStartupHeap() {}
#endif

} // namespace velmor
