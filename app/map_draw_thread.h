#pragma once

#include "foundation/core/points.h"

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
// Reports go through the two callbacks, called on the drawing thread: they must not block.
class TMapDrawThread {
public:
    using TProgress = std::function<void(uint64_t Generation, int BreakCallbackCount)>;
    using TFinished = std::function<void(TMapDrawResult Result)>;

    TMapDrawThread(const TMap& AMap, const TMapDrawSnapshot& ASnapshot, std::mutex* ADrawLock,
                   TProgress AOnProgress, TFinished AOnFinished);
    TMapDrawThread(const TMapDrawThread&) = delete;
    TMapDrawThread& operator=(const TMapDrawThread&) = delete;
    ~TMapDrawThread();

    uint64_t Generation() const { return fSnapshot.Generation; }
    void RequestStop() { fThread.request_stop(); }
    void Wait();
    bool Running() const { return !fDone.load(); }

    // The whole drawing on the calling thread; BreakFunc true cuts it short.
    static TMapDrawResult Render(const TMap& AMap, const TMapDrawSnapshot& S, std::mutex* DrawLock,
                                 const std::function<bool()>& BreakFunc);

private:
    const TMap& fMap;
    TMapDrawSnapshot fSnapshot;
    std::mutex* fDrawLock;
    TProgress fOnProgress;
    TFinished fOnFinished;
    std::atomic<bool> fDone{false};
    std::jthread fThread;
};

} // namespace corvane
