#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include "host/startup_heap.h"

namespace {

// The VmFlags line of the mapping that holds the address, from /proc/self/smaps.
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        if (line.find("VmFlags:") == 0) {
            if (inside)
                return line;
        } else if (std::sscanf(line.c_str(), "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
            inside = from <= at && at < to;
        }
    }
    return {};
}

// Whether the address lies in the main heap (the brk heap: the "[heap]" mappings of
// /proc/self/maps, several once part of it is advised) rather than in a mapping of its own.
bool inMainHeap(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        if (line.ends_with("[heap]") && std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2
            && from <= at && at < to)
            return true;
    }
    return false;
}

#if defined(__GLIBC__)
struct HeapBehaviour {
    std::size_t growth;              // how far the heap grows when its free top runs out
    bool megabyteBlockInMainHeap;    // a 1 MiB block then taken from the heap, not mapped alone
};

// What a maintainer sees of the malloc settings: how far the heap grows once its free top is
// used up (the block and the padding), and where a 1 MiB block comes from right after.
HeapBehaviour heapBehaviour()
{
    std::vector<void*> blocks;
    const auto* before = static_cast<const char*>(sbrk(0));
    while (static_cast<const char*>(sbrk(0)) == before && blocks.size() < 4096)
        blocks.push_back(std::malloc(64 << 10));   // under every mmap threshold
    const auto growth = std::size_t(static_cast<const char*>(sbrk(0)) - before);
    void* large = std::malloc(1 << 20);
    const bool inHeap = inMainHeap(large);
    std::free(large);
    for (void* block : blocks)
        std::free(block);
    return {growth, inHeap};
}
#endif

// glibc's defaults, which the process had before the reserve: a 128 KiB padding kept at the
// top of the heap, and blocks of 128 KiB or more mapped on their own (mallopt(3)).
TEST(StartupHeap, TheReleaseGivesTheHeapBackGlibcsDefaults)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "not glibc's heap";
#else
    velmor::reserveStartupHeap();
    const HeapBehaviour reserved = heapBehaviour();
    EXPECT_GE(reserved.growth, std::size_t(16 << 20));
    EXPECT_TRUE(reserved.megabyteBlockInMainHeap);

    velmor::releaseStartupHeap();
    const HeapBehaviour released = heapBehaviour();
    EXPECT_LT(released.growth, std::size_t(1 << 20));
    EXPECT_FALSE(released.megabyteBlockInMainHeap);
#endif
}

TEST(StartupHeap, BlocksTakenAfterTheReserveLieOnHugePagesOfTheMainHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's heap";
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this kernel has no transparent huge pages";

    velmor::reserveStartupHeap();
    // Large enough to matter, well under the reserve: it comes from the reserved heap.
    void* block = std::malloc(256 << 10);
    ASSERT_NE(block, nullptr);
    const std::string flags = mappingFlags(block);
    std::free(block);
    velmor::releaseStartupHeap();

    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

} // namespace
