// Qt's raster engine splits the fills and image conversions of windows from about 400 x 250
// pixels over its own thread pool, queues the parts under a mutex and waits for them on a
// semaphore. Both sit on futexes and Qt is not built with ThreadSanitizer, so it sees Qt's pool
// threads and the painting thread allocate, free and copy the same jobs, queue and pixels with
// nothing ordering them. Those calls come from Qt functions without exported names, so no
// suppression file entry can name them: a race: line names any frame of a stack (and every stack
// of ours passes through Qt's event loop), and called_from_lib would also hide our own access
// racing with Qt copying the same bytes.
//
// Here a report is dropped only when every access in it was made by Qt itself: the first frame of
// each access outside the sanitizer's runtime lies in one of Qt's libraries. A report with an
// access of ours, or an access whose stack was not kept, is shown as before.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>

#include <cstring>

extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count,
                           int* mop_count, int* loc_count, int* mutex_count, int* thread_count,
                           int* unique_tid_count, void** sleep_trace, unsigned long trace_size);
int __tsan_get_report_mop(void* report, unsigned long idx, int* tid, void** addr, int* size,
                          int* write, int* atomic, void** trace, unsigned long trace_size);
}

namespace {

bool InLibrary(void* pc, const char* name) {
    Dl_info info{};
    return dladdr(pc, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, name) != nullptr;
}

// The access was made by Qt: its first frame outside the sanitizer's interceptors is Qt's.
bool MadeByQt(void* report, unsigned long mop) {
    int tid = 0, size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    void* trace[64] = {};
    if (__tsan_get_report_mop(report, mop, &tid, &addr, &size, &write, &atomic, trace, 64) == 0)
        return false;
    for (void* pc : trace) {
        if (pc == nullptr)
            return false;
        if (!InLibrary(pc, "libtsan"))
            return InLibrary(pc, "/libQt6");
    }
    return false;
}

} // namespace

// The runtime asks this before it prints a report; true drops it.
namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc* rep, bool suppressed);
} // namespace __tsan

bool __tsan::OnReport(const ReportDesc* rep, bool suppressed) {
    if (suppressed)
        return true;
    void* report = const_cast<ReportDesc*>(rep);
    const char* description = nullptr;
    int count = 0, stacks = 0, mops = 0, locations = 0, mutexes = 0, threads = 0, tids = 0;
    void* sleep[1] = {};
    if (__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locations, &mutexes,
                               &threads, &tids, sleep, 1) == 0 ||
        std::strcmp(description, "data-race") != 0 || mops == 0)
        return false;
    for (int i = 0; i < mops; ++i)
        if (!MadeByQt(report, static_cast<unsigned long>(i)))
            return false;
    return true;
}

#endif
