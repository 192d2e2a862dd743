#pragma once

#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace corvane {

namespace sort_detail {

struct TStopped {};

// Asks the stop request every 4096 comparisons and leaves the sort by an exception when it
// answers true, so that a stop takes effect inside a long sort.
template <typename Less> struct TStoppableLess {
    Less Inner;
    const std::function<bool()>* StopRequested;
    std::atomic<bool>* Stopped;
    uint32_t* Count;

    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        if ((++*Count & 0xFFF) == 0) {
            if (Stopped->load(std::memory_order_relaxed))
                throw TStopped{};
            if ((*StopRequested)()) {
                Stopped->store(true, std::memory_order_relaxed);
                throw TStopped{};
            }
        }
        return Inner(a, b);
    }
};

} // namespace sort_detail

// Sorts [first, last) on up to `threads` threads: chunks sorted at once, then merged pairwise.
// With a strict total order (no two elements equal) the result is the one std::sort gives; use it
// only for such orders. Small ranges are sorted on the calling thread. When stopRequested answers
// true the sort ends early, false is returned and the range holds unspecified values.
template <typename It, typename Less>
bool ParallelSort(It first, It last, Less less, const std::function<bool()>& stopRequested = {},
                  int threads = LogicalProcessorCount()) {
    std::atomic<bool> stopped{false};
    // Runs one sort or merge with the comparator the caller asked for.
    auto guarded = [&](auto&& work) {
        if (!stopRequested) {
            work(less);
            return;
        }
        uint32_t count = 0;
        try {
            work(sort_detail::TStoppableLess<Less>{less, &stopRequested, &stopped, &count});
        } catch (const sort_detail::TStopped&) {
            stopped.store(true, std::memory_order_relaxed);
        }
    };
    const std::ptrdiff_t n = last - first;
    constexpr std::ptrdiff_t kMinChunk = 1 << 16;
    int chunks = 1;
    while (chunks * 2 <= threads && n / (chunks * 2) >= kMinChunk)
        chunks *= 2;
    if (chunks == 1) {
        guarded([&](auto cmp) { std::sort(first, last, cmp); });
        return !stopped;
    }
    std::vector<It> bounds;
    for (int c = 0; c <= chunks; ++c)
        bounds.push_back(first + n * c / chunks);
    {
        std::vector<std::jthread> pool;
        for (int c = 0; c < chunks; ++c)
            pool.emplace_back(
                [&, c] { guarded([&](auto cmp) { std::sort(bounds[c], bounds[c + 1], cmp); }); });
    }
    for (int width = 1; width < chunks && !stopped; width *= 2) {
        std::vector<std::jthread> pool;
        for (int c = 0; c + width < chunks; c += 2 * width)
            pool.emplace_back([&, c, width] {
                guarded([&](auto cmp) {
                    std::inplace_merge(bounds[c], bounds[c + width],
                                       bounds[std::min(c + 2 * width, chunks)], cmp);
                });
            });
    }
    return !stopped;
}

} // namespace corvane
