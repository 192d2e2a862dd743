// Qt's raster engine splits the fills and image conversions of windows from about 400 x 250
// pixels over its own thread pool, queues the parts under a mutex and waits for them on a
// semaphore. Both sit on futexes and Qt is not built with ThreadSanitizer, so it sees Qt's pool
// threads and the painting thread allocate, free and copy the same jobs, queue and pixels with
// nothing ordering them. Those calls come from Qt functions without exported names, so no
// suppression file entry can name them: a race: line names any frame of a stack (and every stack
// of ours passes through Qt's event loop), and called_from_lib would also hide our own access
// racing with Qt copying the same bytes.
//
// Which Qt function touched the memory says nothing about whose the sharing is (a fill of ours
// against a copy of ours is Qt's memset against Qt's memcpy), so a report is dropped by its
// threads: one access at least was made on a thread of Qt's pool, every frame of every access
// made on a pool thread lies in Qt or a system library (our code never runs there), and any other
// access was made on the main thread inside a Qt function, which is how the painting thread hands
// the pool its work. A report with a thread of ours, a frame of ours on a pool thread, or a stack
// the sanitizer did not keep is shown.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>

#include <cstring>

extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count,
                           int* mop_count, int* loc_count, int* mutex_count, int* thread_count,
                           int* unique_tid_count, void** sleep_trace, unsigned long trace_size);
int __tsan_get_report_mop(void* report, unsigned long idx, int* tid, void** addr, int* size,
                          int* write, int* atomic, void** trace, unsigned long trace_size);
int __tsan_get_report_thread(void* report, unsigned long idx, int* tid, unsigned long long* os_id,
                             int* running, const char** name, int* parent_tid, void** trace,
                             unsigned long trace_size);
}

namespace {

// Longer than any stack the runtime keeps; a stack that fills it is taken as not seen whole.
constexpr unsigned long kFrames = 256;
// The sanitizer's id of the main thread.
constexpr int kMainThread = 0;

constexpr const char* kSystemFolders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};

enum class Owner { Sanitizer, Qt, System, Ours };

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whose code a frame is: anything outside the sanitizer, Qt and the system's library folders
// (the test program with everything linked into it, or a frame with no module) is ours.
Owner OwnerOf(void* pc) {
    Dl_info info{};
    if (dladdr(pc, &info) == 0 || info.dli_fname == nullptr)
        return Owner::Ours;
    const char* file = info.dli_fname;
    if (std::strstr(file, "/libtsan") != nullptr)
        return Owner::Sanitizer;
    if (std::strstr(file, "/libQt6") != nullptr)
        return Owner::Qt;
    for (const char* folder : kSystemFolders)
        if (StartsWith(file, folder))
            return Owner::System;
    return Owner::Ours;
}

struct Stack {
    void* frames[kFrames] = {};
    unsigned long size = 0;

    // False when the runtime kept no stack or one too deep to see whole.
    bool Whole() const { return size > 0 && size < kFrames; }

    // Owner of the first frame outside the sanitizer's interceptors.
    Owner Maker() const {
        for (unsigned long i = 0; i < size; ++i)
            if (Owner owner = OwnerOf(frames[i]); owner != Owner::Sanitizer)
                return owner;
        return Owner::Ours;
    }

    bool HasFrameOfOurs() const {
        for (unsigned long i = 0; i < size; ++i)
            if (OwnerOf(frames[i]) == Owner::Ours)
                return true;
        return false;
    }
};

void Count(Stack& stack) {
    while (stack.size < kFrames && stack.frames[stack.size] != nullptr)
        ++stack.size;
}

// A thread of a QThreadPool (Qt names them so) that Qt's QThread started. Ours are std::threads.
bool IsQtPoolThread(void* report, int threads, int tid) {
    for (int i = 0; i < threads; ++i) {
        int id = -1, running = 0, parent = -1;
        unsigned long long os_id = 0;
        const char* name = nullptr;
        Stack created;
        if (__tsan_get_report_thread(report, static_cast<unsigned long>(i), &id, &os_id, &running,
                                     &name, &parent, created.frames, kFrames) == 0)
            return false;
        if (id != tid)
            continue;
        Count(created);
        return name != nullptr && std::strcmp(name, "Thread (pooled)") == 0 && created.Whole() &&
               created.Maker() == Owner::Qt;
    }
    return false;
}

bool IsQtPoolReport(void* report) {
    const char* description = nullptr;
    int count = 0, stacks = 0, mops = 0, locations = 0, mutexes = 0, threads = 0, tids = 0;
    void* sleep[1] = {};
    if (__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locations, &mutexes,
                               &threads, &tids, sleep, 1) == 0 ||
        std::strcmp(description, "data-race") != 0 || mops < 2)
        return false;
    bool pool = false;
    for (int i = 0; i < mops; ++i) {
        int tid = -1, size = 0, write = 0, atomic = 0;
        void* addr = nullptr;
        Stack access;
        if (__tsan_get_report_mop(report, static_cast<unsigned long>(i), &tid, &addr, &size, &write,
                                  &atomic, access.frames, kFrames) == 0)
            return false;
        Count(access);
        if (IsQtPoolThread(report, threads, tid)) {
            if (!access.Whole() || access.HasFrameOfOurs())
                return false;
            pool = true;
        } else if (tid != kMainThread || access.Maker() != Owner::Qt) {
            return false;
        }
    }
    return pool;
}

} // namespace

// The runtime asks this before it prints a report; true drops it. It asks under its own locks, so
// nothing here may keep state that two threads write: a race found in here would wait on them.
namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc* rep, bool suppressed);
} // namespace __tsan

bool __tsan::OnReport(const ReportDesc* rep, bool suppressed) {
    return suppressed || IsQtPoolReport(const_cast<ReportDesc*>(rep));
}

#endif
