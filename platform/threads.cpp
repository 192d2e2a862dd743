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

int CurrentThreadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void ApplyCurrentThreadPriority(TThreadPriority priority) {
    ApplyThreadPriority(CurrentThreadId(), priority);
}

void ApplyThreadPriority(int threadId, TThreadPriority priority) {
    const pid_t tid = static_cast<pid_t>(threadId);
    // A thread starts with its creator's class and nice level: an idle creator would otherwise
    // make every thread it starts idle too.
    int policy = SCHED_OTHER;
    int nice = 0;
    switch (priority) {
    case TThreadPriority::tpIdle:
        policy = SCHED_IDLE;
        nice = 19;
        break;
    case TThreadPriority::tpLowest:
        nice = 15;
        break;
    case TThreadPriority::tpLower:
        nice = 5;
        break;
    default:
        break;
    }
    // Idle also takes the lowest nice level, which is what remains where the class is refused.
    const sched_param param{};
    sched_setscheduler(tid, policy, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

std::jthread StartThread(TThreadPriority priority, std::function<void()> body) {
    return std::jthread([priority, body = std::move(body)] {
        ApplyCurrentThreadPriority(priority);
        body();
    });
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
