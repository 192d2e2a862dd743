#pragma once

#include <QString>

#include <cstdint>

namespace corvane {

// Whoever watches long loops: Start before a loop, Step after its items (false asks the loop to
// stop early, keeping what it has done), Finish after it, also when an error ends the loop.
class IProgressHook {
public:
    virtual ~IProgressHook() = default;
    virtual void Start(const QString& caption, int64_t total) = 0;
    virtual bool Step(int64_t count) = 0;
    // Runs while an error may be on its way out, so it must not raise.
    virtual void Finish() noexcept = 0;
};

// The process-wide hook; none (nullptr) unless someone installs one, and the program does not.
// Loops may run on any thread: whoever installs a hook keeps it alive until every loop that
// started with it has finished.
IProgressHook* ProgressHook();
void SetProgressHook(IProgressHook* hook);

// One loop's report to the hook installed when it starts (to nothing when none is): Start on
// construction, Finish on destruction, so also on the way out of an error.
class TProgressScope {
public:
    // every > 1 passes on only the Steps whose count is a multiple of it.
    TProgressScope(const QString& caption, int64_t total, int every = 1);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    // Whether the loop goes on after count items; always true without a hook.
    bool Step(int64_t count);

private:
    IProgressHook* m_hook;
    int m_every;
};

// Step of the installed hook for a loop whose Start and Finish another level reports; true when
// none is installed.
bool ProgressStep(int64_t count);

} // namespace corvane
