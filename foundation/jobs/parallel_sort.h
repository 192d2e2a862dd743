#pragma once

#include "platform/threads.h"

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace corvane {

// Sorts [first, last) on up to `threads` threads: chunks sorted at once, then merged pairwise.
// With a strict total order (no two elements equal) the result is the one std::sort gives; use it
// only for such orders. Small ranges are sorted on the calling thread.
template <typename It, typename Less>
void ParallelSort(It first, It last, Less less, int threads = LogicalProcessorCount()) {
    const std::ptrdiff_t n = last - first;
    constexpr std::ptrdiff_t kMinChunk = 1 << 16;
    int chunks = 1;
    while (chunks * 2 <= threads && n / (chunks * 2) >= kMinChunk)
        chunks *= 2;
    if (chunks == 1) {
        std::sort(first, last, less);
        return;
    }
    std::vector<It> bounds;
    for (int c = 0; c <= chunks; ++c)
        bounds.push_back(first + n * c / chunks);
    std::vector<std::thread> pool;
    for (int c = 0; c < chunks; ++c)
        pool.emplace_back([&, c] { std::sort(bounds[c], bounds[c + 1], less); });
    for (auto& t : pool)
        t.join();
    for (int width = 1; width < chunks; width *= 2) {
        pool.clear();
        for (int c = 0; c + width < chunks; c += 2 * width)
            pool.emplace_back([&, c, width] {
                std::inplace_merge(bounds[c], bounds[c + width],
                                   bounds[std::min(c + 2 * width, chunks)], less);
            });
        for (auto& t : pool)
            t.join();
    }
}

} // namespace corvane
