#pragma once

#include "foundation/core/points.h"
#include "platform/threads.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

class TMap;
class TViewport;

enum TMapViewMode : int32_t { vmNORMAL = 0, vmPRINTDESIGN = 1, vmPRINTPREVIEW = 2 };

// Page sizes in tenths of a millimetre: the sheet and its printable area.
struct TPageInfoRecord {
    TPoint lmPhySize{1000, 1000};
    TPoint lmSize{1000, 1000};
};

// Everything a drawing reads besides the map, fixed when it starts: the GUI thread may go on
// changing the control's own fields while the drawing runs.
struct TMapDrawSnapshot {
    int32_t Width = 1;
    int32_t Height = 1;
    double Zoom = 1.0;
    TMapViewMode ViewMode = vmNORMAL;
    TDoublePoint lmPageOffset;
    int32_t DPI = 96;
    bool HideNoPan = false;
    bool ViewSelectedOnly = false;
    TPageInfoRecord PageInfo;
    uint64_t Generation = 0;
};

struct TMapDrawResult {
    uint64_t Generation = 0;
    QImage Image;
    bool Complete = false;
    int BreakCallbackCount = 0;
    int64_t Milliseconds = 0;
};

// Origin and zoom of a view on the window for the snapshot's mode and page offset.
void SetupMapViewport(TViewport& V, const TMapDrawSnapshot& S);

// Draws the visible layers and then their selections into an image of its own; the map is only
// read, and the map's transform must already carry the resolution of the snapshot's viewport.
// The thread never calls into the window: the window polls the count of break calls (for the zoom
// flash) and takes the result when it is there.
class TMapDrawThread {
public:
    TMapDrawThread(const TMap& AMap, const TMapDrawSnapshot& ASnapshot, std::mutex* ADrawLock,
                   TThreadPriority APriority = TThreadPriority::tpNormal);
    TMapDrawThread(const TMapDrawThread&) = delete;
    TMapDrawThread& operator=(const TMapDrawThread&) = delete;
    ~TMapDrawThread();

    uint64_t Generation() const { return fSnapshot.Generation; }
    void RequestStop() { fThread.request_stop(); }
    void Wait();
    bool Running() const { return !fDone.load(); }
    int BreakCallbackCount() const { return fBreakCount.load(std::memory_order_relaxed); }
    // The thread's priority; a change reaches it while it draws (best effort).
    void SetPriority(TThreadPriority APriority);
    // The kernel's id of the thread while it draws, 0 before and after: tests read its priority.
    int ThreadId() const;
    // The finished drawing, once.
    bool TakeResult(TMapDrawResult& Result);

    // The whole drawing on the calling thread; BreakFunc true cuts it short.
    static TMapDrawResult Render(const TMap& AMap, const TMapDrawSnapshot& S, std::mutex* DrawLock,
                                 const std::function<bool()>& BreakFunc);

private:
    const TMap& fMap;
    TMapDrawSnapshot fSnapshot;
    std::mutex* fDrawLock;
    std::atomic<int> fBreakCount{0};
    std::atomic<bool> fDone{false};
    // Keeps the thread's id valid while a priority is set by it.
    mutable std::mutex fPriorityLock;
    TThreadPriority fPriority;
    int fThreadId = 0;
    std::mutex fResultLock;
    TMapDrawResult fResult;
    bool fHasResult = false;
    std::jthread fThread;
};

} // namespace corvane
