#pragma once

namespace velmor {

// A cold start touches some tens of MiB of fresh heap, most of it on the main thread; each
// 4 KiB page then costs a page fault, and each small growth of the heap a brk call. Where the
// kernel leaves transparent huge pages to the program's choice (THP "madvise", common on
// Ubuntu and cloud kernels), that is a sizeable share of the start's CPU. This grows the main
// heap once by a reserve (untouched pages cost no memory) and asks for huge pages on it.
// Call first thing in main(); a no-op where the C library is not glibc or the heap is not
// glibc's (sanitizer builds).
void reserveStartupHeap();

// Once the first frame is out: both settings go back to glibc's defaults, so the top of the
// heap is trimmed again when memory is freed and large blocks are mapped on their own and
// returned to the system when freed. The huge pages already in use stay, and glibc's
// sliding of the mmap threshold stays off (glibc has no call that turns it back on).
void releaseStartupHeap();

} // namespace velmor
