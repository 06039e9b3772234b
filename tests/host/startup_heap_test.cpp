#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
