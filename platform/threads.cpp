#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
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

namespace {

constexpr int kLowestNice = 19;

// The scheduling the process started with, which a thread at normal priority keeps.
struct TStartSchedule {
    int Policy = SCHED_OTHER;
    sched_param Param{};
    int Nice = 0;
};

TStartSchedule ReadStartSchedule() {
    // By the process's id the kernel answers for its first thread, which runs main.
    const pid_t pid = getpid();
    TStartSchedule s;
    if (const int policy = sched_getscheduler(pid);
        policy >= 0 && sched_getparam(pid, &s.Param) == 0)
        s.Policy = policy & ~SCHED_RESET_ON_FORK;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (errno == 0)
        s.Nice = nice;
    return s;
}

const TStartSchedule& StartSchedule() {
    static const TStartSchedule start = ReadStartSchedule();
    return start;
}

// Read before main, while every thread still runs as the process was started.
[[maybe_unused]] const TStartSchedule& g_readAtStart = StartSchedule();

} // namespace

int CurrentThreadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void ApplyCurrentThreadPriority(TThreadPriority priority) {
    ApplyThreadPriority(CurrentThreadId(), priority);
}

void ApplyThreadPriority(int threadId, TThreadPriority priority) {
    const pid_t tid = static_cast<pid_t>(threadId);
    const TStartSchedule& start = StartSchedule();
    // A thread starts with its creator's class and nice level: an idle creator would otherwise
    // make every thread it starts idle too.
    int policy = start.Policy;
    sched_param param = start.Param;
    int nice = start.Nice;
    const auto lowered = [&](int by) {
        if (policy != SCHED_OTHER && policy != SCHED_BATCH && policy != SCHED_IDLE) {
            policy = SCHED_OTHER;
            param = sched_param{};
        }
        nice = std::min(nice + by, kLowestNice);
    };
    switch (priority) {
    case TThreadPriority::tpIdle:
        policy = SCHED_IDLE;
        param = sched_param{};
        nice = kLowestNice;
        break;
    case TThreadPriority::tpLowest:
        lowered(15);
        break;
    case TThreadPriority::tpLower:
        lowered(5);
        break;
    default:
        break;
    }
    // Idle also takes the lowest nice level, which is what remains where the class is refused.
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
