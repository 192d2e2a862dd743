#include "foundation/graph/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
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
    if (bytes < kLargePage)
        ::operator delete(p);
    else
        std::free(p);
}

} // namespace corvane
