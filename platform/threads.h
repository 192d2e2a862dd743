#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace corvane {

// The seven priorities of this program's threads, relative to the scheduling the process started
// with: normal and above keep a thread there (raising is not done); lower and lowest add 5 and 15
// to its nice level, idle takes the idle class and the lowest level.
enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// Processors this process may run on, clamped to 1..64.
int LogicalProcessorCount();

// The kernel's id of the calling thread, by which another thread may set its priority.
int CurrentThreadId();

// Sets the calling thread's scheduling class and nice level for the priority, whatever the thread
// inherited from its creator. Best effort: what the process may not set is left as it was (going
// back up after a lowering may need the privilege to do so).
void ApplyCurrentThreadPriority(TThreadPriority priority);

// The same for a running thread of this process, by its kernel id. The caller keeps the thread
// from ending meanwhile: a finished thread's id may be given to another.
void ApplyThreadPriority(int threadId, TThreadPriority priority);

// A thread that runs body at the given priority. Declare the returned thread after everything
// body uses, so that it is joined before any of it is destroyed.
std::jthread StartThread(TThreadPriority priority, std::function<void()> body);

// A thread whose body is the virtual Execute. Start is separate from construction so that the
// derived object is complete before Execute runs; the most-derived destructor must call Stop.
class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    void Start(TThreadPriority priority = TThreadPriority::tpNormal);
    bool Started() const { return m_thread.joinable(); }
    void Terminate() { m_terminated.store(true, std::memory_order_release); }
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    // Terminates, waits for the thread and joins it; safe to call more than once.
    void Stop();
    void WaitFor();

protected:
    virtual void Execute() = 0;
    // What the new thread runs; a subclass may wrap Execute here.
    virtual void ThreadMain() { Execute(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
};

} // namespace corvane
