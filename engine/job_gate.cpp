#include "engine/job_gate.h"

#include <chrono>

namespace corvane {

namespace {
// A stop sets only the job's flag, so the wait looks at it this often.
constexpr auto kTerminatedPoll = std::chrono::milliseconds(2);
} // namespace

void TJobGate::Pass(const std::function<bool()>& terminated) {
    std::unique_lock lock(m_mutex);
    m_reached = true;
    m_changed.notify_all();
    while (!m_open && !(terminated && terminated()))
        m_changed.wait_for(lock, kTerminatedPoll);
}

void TJobGate::Open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

bool TJobGate::Reached() const {
    std::lock_guard lock(m_mutex);
    return m_reached;
}

void TJobGate::WaitReached() const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_reached; });
}

} // namespace corvane
