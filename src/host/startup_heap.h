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

// Once the first frame is out: the heap goes back to glibc's usual padding, so memory freed
// later is returned to the system as before. The huge pages already in use stay.
void releaseStartupHeap();

} // namespace velmor
