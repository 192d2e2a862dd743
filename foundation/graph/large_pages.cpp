/*
 * Allocates large buffers aligned to the large-page size and hints that they should be backed by
 * huge pages. Smaller requests go to plain operator new. Whole system pages inside a live buffer
 * can be handed back.
 */
#include "foundation/graph/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;

size_t Rounded(size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}
} // namespace

void* AllocateLargePages(size_t bytes) {
    if (bytes < kLargePage)
        return ::operator new(bytes);
    if (bytes > SIZE_MAX - kLargePage)
        throw std::bad_alloc();
    // Rounded keeps the size a multiple of the alignment, which aligned_alloc requires.
    void* p = std::aligned_alloc(kLargePage, Rounded(bytes));
    if (!p)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Advice only: without large pages the memory works the same.
    madvise(p, Rounded(bytes), MADV_HUGEPAGE);
#endif
    return p;
}

void FreeLargePages(void* p, size_t bytes) {
    // The byte count alone picks the matching deallocator, so it must equal the count that was
    // allocated.
    if (bytes < kLargePage)
        ::operator delete(p);
    else
        std::free(p);
}

void ReleasePages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(p);
    // Rounds the start up and the end down, so only pages lying wholly inside the range are
    // dropped. A range within one page drops nothing.
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + bytes) / page * page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace corvane
