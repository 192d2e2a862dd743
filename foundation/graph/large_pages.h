#pragma once

#include <cstddef>
#include <vector>

namespace corvane {

// Memory for large arrays that are written once each and read at random: blocks from 2 MB up are
// aligned to 2 MB and asked to be backed by large pages where the system offers them, so that
// first writes fault a page in 512 times less often and lookups miss the address cache less.
void* AllocateLargePages(size_t bytes);
void FreeLargePages(void* p, size_t bytes);
// Gives the whole pages inside [p, p + bytes) back to the system while the block that holds them
// stays allocated: a part of a block that is no longer needed stops taking memory, and reads as
// zeros (or as it was, where the system keeps it) until written again.
void ReleasePages(void* p, size_t bytes);

template <typename T> struct TLargePageAllocator {
    using value_type = T;

    TLargePageAllocator() = default;
    template <typename U> TLargePageAllocator(const TLargePageAllocator<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(AllocateLargePages(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeLargePages(p, n * sizeof(T)); }

    template <typename U> bool operator==(const TLargePageAllocator<U>&) const { return true; }
};

// Frees what AllocateLargePages(Bytes) gave.
struct TLargePageDeleter {
    size_t Bytes = 0;
    void operator()(void* p) const { FreeLargePages(p, Bytes); }
};

template <typename T> using TLargePageVector = std::vector<T, TLargePageAllocator<T>>;

} // namespace corvane
