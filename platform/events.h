#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

namespace corvane {

// A manual-reset event: once set it stays set, releasing every waiter, until reset.
class TEvent {
public:
    explicit TEvent(bool initiallySet = false);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;
    ~TEvent();

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is (or becomes) set within timeoutMs; a negative time-out waits forever.
    bool Wait(int timeoutMs);

    static constexpr int kMaxWaitObjects = 64;
    // Index of a set event (the lowest when several are set) or -1 after the time-out.
    // At most kMaxWaitObjects events; more raise std::invalid_argument.
    static int WaitForAny(std::span<TEvent* const> events, int timeoutMs);

private:
    struct Waiter;
    void Attach(Waiter* w);
    void Detach(Waiter* w);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set;
    std::vector<Waiter*> m_waiters;
};

} // namespace corvane
