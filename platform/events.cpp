/*
 * Implements a manual-reset event with timed waits, and a wait on several events at once. Each
 * event guards its flag with its own mutex and condition variable. WaitForAny registers a Waiter
 * on the stack with every event, and Set flags and wakes each registered waiter. Reset only clears
 * the flag, so a set event releases every waiter until it is reset.
 */
#include "platform/events.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace corvane {

// One multi-object wait: every event it watches notifies it when set.
struct TEvent::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
};

TEvent::TEvent(bool initiallySet) : m_set(initiallySet) {}

TEvent::~TEvent() = default;

void TEvent::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
    // The waiter's mutex is taken inside the event's mutex; the wait loop never holds both at
    // once.
    for (Waiter* w : m_waiters) {
        std::lock_guard wl(w->mutex);
        w->signalled = true;
        w->cv.notify_all();
    }
}

void TEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool TEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool TEvent::Wait(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (timeoutMs < 0) {
        m_cv.wait(lock, [this] { return m_set; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
}

void TEvent::Attach(Waiter* w) {
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(w);
}

void TEvent::Detach(Waiter* w) {
    std::lock_guard lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
}

int TEvent::WaitForAny(std::span<TEvent* const> events, int timeoutMs) {
    if (events.size() > static_cast<std::size_t>(kMaxWaitObjects))
        throw std::invalid_argument("TEvent::WaitForAny: more than 64 events");
    if (events.empty())
        return -1;
    auto firstSet = [&]() -> int {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i]->IsSet())
                return static_cast<int>(i);
        return -1;
    };
    Waiter waiter;
    // Attaching before the first check means that a Set between the check and the wait still
    // leaves signalled true, so no wake-up is lost.
    for (TEvent* e : events)
        e->Attach(&waiter);
    // The deadline is unused when timeoutMs is negative.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int found = firstSet();
    while (found < 0) {
        std::unique_lock lock(waiter.mutex);
        if (!waiter.signalled) {
            if (timeoutMs < 0)
                waiter.cv.wait(lock, [&] { return waiter.signalled; });
            else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.signalled; })) {
                // On timeout the events are checked once more, so one set just before the deadline
                // is still reported.
                lock.unlock();
                found = firstSet();
                break;
            }
        }
        // The flag is cleared before the recheck, so a Set after the recheck wakes the next wait.
        waiter.signalled = false;
        lock.unlock();
        found = firstSet();
    }
    // Every event is detached before returning, because the waiter lives on this stack frame.
    for (TEvent* e : events)
        e->Detach(&waiter);
    // Returns the lowest index of a set event, or -1 on timeout.
    return found;
}

} // namespace corvane
