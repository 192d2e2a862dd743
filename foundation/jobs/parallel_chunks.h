#pragma once

#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane {

// Calls body(first, last) for the consecutive chunks of [0, count), each of chunkSize items but
// the last, on up to `threads` threads, the calling thread among them; chunks are handed out in
// ascending order. With a single chunk or thread everything runs on the calling thread. When body
// raises, the chunks after it may be left out and, once every thread has ended, what the lowest
// chunk raised is raised again.
template <typename Body>
void ParallelChunks(int64_t count, int64_t chunkSize, Body&& body,
                    int threads = LogicalProcessorCount()) {
    if (count <= 0)
        return;
    chunkSize = std::max<int64_t>(chunkSize, 1);
    const int64_t chunks = (count + chunkSize - 1) / chunkSize;
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> failed{chunks};
    std::mutex errorLock;
    std::exception_ptr error;
    auto work = [&] {
        for (;;) {
            const int64_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= failed.load(std::memory_order_relaxed))
                return;
            try {
                body(k * chunkSize, std::min(count, (k + 1) * chunkSize));
            } catch (...) {
                const std::lock_guard<std::mutex> hold(errorLock);
                if (k < failed.load(std::memory_order_relaxed)) {
                    error = std::current_exception();
                    failed.store(k, std::memory_order_relaxed);
                }
            }
        }
    };
    const int workers = static_cast<int>(std::min<int64_t>(std::max(threads, 1), chunks));
    {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<size_t>(workers - 1));
        try {
            for (int t = 1; t < workers; ++t)
                pool.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads do the same work.
        }
        work();
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace corvane
