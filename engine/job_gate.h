#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane {

// A hold on a background job at one of its stage boundaries, for tests that must act while the
// job is known to be there: the job waits at the gate until the test opens it or the job is
// terminated. A job without a gate never waits. Once open, a gate stays open.
class TJobGate {
public:
    // Waits until the gate is open or terminated answers true (asked every few milliseconds).
    void Pass(const std::function<bool()>& terminated);
    void Open();
    // Whether a job has come to the gate.
    bool Reached() const;
    // Waits until a job has come to the gate.
    void WaitReached() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
    bool m_reached = false;
};

using TJobGatePtr = std::shared_ptr<TJobGate>;

// Passes gate when there is one.
inline void PassGate(const TJobGatePtr& gate, const std::function<bool()>& terminated) {
    if (gate)
        gate->Pass(terminated);
}

} // namespace corvane
