#include "platform/threads.h"

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane {

int LogicalProcessorCount() {
    int n = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        n = CPU_COUNT(&set);
    if (n <= 0)
        n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, 64);
}

void ApplyCurrentThreadPriority(TThreadPriority priority) {
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    int nice = 0;
    switch (priority) {
    case TThreadPriority::tpIdle: {
        sched_param param{};
        if (sched_setscheduler(tid, SCHED_IDLE, &param) == 0)
            return;
        nice = 19;
        break;
    }
    case TThreadPriority::tpLowest:
        nice = 15;
        break;
    case TThreadPriority::tpLower:
        nice = 5;
        break;
    default:
        return;
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

TThread::~TThread() {
    // A derived destructor has already stopped the thread; this only guards against a leak.
    if (m_thread.joinable()) {
        Terminate();
        m_thread.join();
    }
}

void TThread::Start(TThreadPriority priority) {
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, priority] {
        ApplyCurrentThreadPriority(priority);
        ThreadMain();
    });
}

void TThread::Stop() {
    Terminate();
    WaitFor();
}

void TThread::WaitFor() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

} // namespace corvane
