#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane::testing {

// Runs work on a thread of its own and waits for it at most limit: a hang check, not a timing.
// A thread that hangs cannot be stopped, so past the limit the whole test program ends with a
// failure; an exception of the work is raised again here.
inline void RunWithin(std::chrono::seconds limit, const char* what,
                      const std::function<void()>& work) {
    struct TState {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto state = std::make_shared<TState>();
    std::thread worker([state, work] {
        try {
            work();
        } catch (...) {
            state->Error = std::current_exception();
        }
        std::lock_guard lock(state->Mutex);
        state->Finished = true;
        state->Done.notify_all();
    });
    {
        std::unique_lock lock(state->Mutex);
        if (!state->Done.wait_for(lock, limit, [&] { return state->Finished; })) {
            std::fprintf(stderr, "%s did not finish within %lld s\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    worker.join();
    if (state->Error)
        std::rethrow_exception(state->Error);
}

} // namespace corvane::testing
