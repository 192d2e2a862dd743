/*
 * Keeps one process-wide progress hook in an atomic pointer and wraps its use. TProgressScope
 * fetches the hook once in its constructor, so Start, Step and Finish reach the same hook even if
 * another is installed meanwhile. ProgressStep fetches the current hook on every call.
 */
#include "foundation/jobs/progress.h"

#include <atomic>

namespace corvane {

namespace {
std::atomic<IProgressHook*> g_hook{nullptr};
} // namespace

IProgressHook* ProgressHook() {
    // The acquire load pairs with the release store, so a loop on another thread sees the hook
    // fully built.
    return g_hook.load(std::memory_order_acquire);
}

void SetProgressHook(IProgressHook* hook) {
    g_hook.store(hook, std::memory_order_release);
}

TProgressScope::TProgressScope(const QString& caption, int64_t total, int every)
    : m_hook(ProgressHook()), m_every(every > 1 ? every : 1) {
    if (m_hook)
        m_hook->Start(caption, total);
}

TProgressScope::~TProgressScope() {
    if (m_hook)
        m_hook->Finish();
}

bool TProgressScope::Step(int64_t count) {
    // With every = 10, Step(25) returns true without calling the hook, while Step(30) is passed
    // on.
    if (!m_hook || count % m_every != 0)
        return true;
    return m_hook->Step(count);
}

bool ProgressStep(int64_t count) {
    IProgressHook* hook = ProgressHook();
    return !hook || hook->Step(count);
}

} // namespace corvane
