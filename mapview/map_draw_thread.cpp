/*
 * Draws a map into an offscreen bitmap on a worker thread, and the window collects the finished
 * image by polling. The constructor starts a jthread that records its kernel id and applies the
 * priority. It then runs Render with a break callback that counts each call and reports the stop
 * token, stores the result under fResultLock, and only then sets fDone. Render sets up a viewport
 * from the snapshot, draws every layer's pass and then the selection pass, each layer under the
 * optional shared draw lock, and for print preview whitens everything outside the page. The
 * destructor requests a stop and joins, so the map and snapshot outlive the thread.
 */
#include "mapview/map_draw_thread.h"

#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/viewport.h"
#include "maps/map.h"
#include "platform/gui/raster_backend.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace corvane {

// Without a page mode the origin is the bitmap's centre. In the print modes the page offset, in
// tenths of a millimetre, becomes pixels through the viewport's pixel size and the zoom; x is
// subtracted and y added. Example: Width 800, offset.x 100, lmPixelWidth 2.5, Zoom 1 gives ox =
// 400 - 40 = 360.
void SetupMapViewport(TViewport& V, const TMapDrawSnapshot& S) {
    int32_t ox = S.Width / 2, oy = S.Height / 2;
    if (S.ViewMode != vmNORMAL) {
        ox = Round32(S.Width / 2.0 - S.lmPageOffset.x / V.lmPixelWidth * S.Zoom);
        oy = Round32(S.Height / 2.0 + S.lmPageOffset.y / V.lmPixelHeight * S.Zoom);
    }
    V.SetMapping(mmAnisotropic, ox, oy);
    V.SetZoom(S.Zoom);
}

namespace {

// Empty or inverted rectangles draw nothing. With the null pen, one is added to Right and Bottom
// so the fill includes its right and bottom edges. The previous pen and brush are put back.
void FillRect(Dc& dc, const TRect& r, TColorRef color) {
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    const TPen oldPen = dc.SelectPen(NullPen());
    const TBrush oldBrush = dc.SelectBrush(SolidBrush(color));
    dc.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Whitens what lies outside the printable part of the frame, in device pixels.
void WhitenOutsidePage(TViewport& V, const TMap& M, const TMapDrawSnapshot& S) {
    // The frame is clamped to the printable area centred on the origin; for example lmSize.x 2000
    // limits x to -1000..1000. min and max make the result independent of the order of the frame's
    // corners.
    const TIntBox& f = M.FrameRect();
    const TRect page =
        V.LM2LogicalRect({std::max(-S.PageInfo.lmSize.x / 2, std::min(f.P1.x, f.P2.x)),
                          std::max(-S.PageInfo.lmSize.y / 2, std::min(f.P1.y, f.P2.y)),
                          std::min(S.PageInfo.lmSize.x / 2, std::max(f.P1.x, f.P2.x)),
                          std::min(S.PageInfo.lmSize.y / 2, std::max(f.P1.y, f.P2.y))});
    const TPoint a = V.DC->LPtoDP({page.Left, page.Top});
    const TPoint b = V.DC->LPtoDP({page.Right, page.Bottom});
    // The logical-to-device mapping can flip an axis, so the corners are reordered in device
    // space.
    const int32_t l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const int32_t t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    // The fill runs in plain pixel mapping; SaveDC and RestoreDC return the map mapping for the
    // overlays drawn afterwards.
    const int32_t saved = V.DC->SaveDC();
    V.DC->SetMapMode(mmText);
    V.DC->SetWindowOrg({0, 0});
    V.DC->SetViewportOrg({0, 0});
    // Top, bottom, left and right bands. Since FillRect includes edges, bands ending at t-1 or l-1
    // stop just short of the page. When t is 0 the top band is inverted and skipped.
    FillRect(*V.DC, {0, 0, S.Width, t - 1}, kWhite);
    FillRect(*V.DC, {0, btm + 1, S.Width, S.Height}, kWhite);
    FillRect(*V.DC, {0, t, l - 1, btm}, kWhite);
    FillRect(*V.DC, {r + 1, t, S.Width, btm}, kWhite);
    V.DC->RestoreDC(saved);
}

} // namespace

TMapDrawResult TMapDrawThread::Render(const TMap& AMap, const TMapDrawSnapshot& S,
                                      std::mutex* DrawLock,
                                      const std::function<bool()>& BreakFunc) {
    const auto t0 = std::chrono::steady_clock::now();
    TMapDrawResult result;
    result.Generation = S.Generation;
    // Each size and the DPI is at least 1, so a zero-sized snapshot still yields a viewport.
    std::unique_ptr<TBitmapViewport> vp = TBitmapViewport::CreatePx(
        std::max(S.Width, 1), std::max(S.Height, 1), std::max(S.DPI, 1), 24);
    if (AMap.BackColor != kWhite)
        FillRect(*vp->DC, {0, 0, S.Width, S.Height}, AMap.BackColor);
    SetupMapViewport(*vp, S);
    const TRect visible = vp->Px2LogicalRect({0, 0, S.Width, S.Height});
    if (S.ViewMode == vmPRINTPREVIEW) {
        const TIntBox& f = AMap.FrameRect();
        vp->SetClipRect(vp->LM2LogicalRect({f.P1.x, f.P1.y, f.P2.x, f.P2.y}));
    }
    const bool forPrint = S.ViewMode == vmPRINTPREVIEW;
    int calls = 0;
    bool stopped = false;
    // Latches: once BreakFunc returns true it is not called again, but every call is still counted
    // for the zoom flash.
    const TLayerDrawBreakFunc breakFunc = [&] {
        ++calls;
        if (!stopped && BreakFunc)
            stopped = BreakFunc();
        return stopped;
    };
    TGeneralTransform& proj = AMap.Projection();
    auto pass = [&](bool selection) {
        // Layers are numbered from 1; a stop is checked again before each layer.
        for (int n = 1; n <= AMap.NoLayers() && !stopped; ++n) {
            TMapLayer* l = AMap.GetLayer(n);
            if (!l || (S.HideNoPan && l->Act().PanHide))
                continue;
            // Visibility for selections is always asked as for the screen.
            if (!AMap.IsLayerVisible(n, selection ? false : forPrint))
                continue;
            // The lock is held per layer, so the GUI thread can take it between layers.
            std::unique_lock<std::mutex> lock;
            if (DrawLock)
                lock = std::unique_lock<std::mutex>(*DrawLock);
            if (selection)
                l->DrawSelection(*vp, proj, visible, breakFunc, S.ViewSelectedOnly);
            else
                l->Draw(*vp, proj, visible, breakFunc, S.HideNoPan, forPrint);
        }
    };
    // With ViewSelectedOnly only selections are drawn.
    if (!S.ViewSelectedOnly)
        pass(false);
    if (!stopped)
        pass(true);
    // The clip is cleared so the whitening and overlays reach the whole bitmap.
    vp->ClearClipRect();
    if (S.ViewMode == vmPRINTPREVIEW)
        WhitenOutsidePage(*vp, AMap, S);
    if (!stopped && !S.HideNoPan)
        AMap.DrawControlPoints(*vp, visible);
    if (!stopped && S.ViewMode == vmPRINTDESIGN)
        AMap.DrawSheetFrame(*vp, true, 0.0);
    // A stopped drawing still returns its partial image, marked incomplete.
    result.Complete = !stopped;
    result.BreakCallbackCount = calls;
    result.Milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    // Only a raster backend yields an image; otherwise Image stays null.
    if (auto* raster = dynamic_cast<RasterBackend*>(vp->Bitmap))
        result.Image = raster->Image().copy();
    return result;
}

TMapDrawThread::TMapDrawThread(const TMap& AMap, const TMapDrawSnapshot& ASnapshot,
                               std::mutex* ADrawLock, TThreadPriority APriority)
    : fMap(AMap), fSnapshot(ASnapshot), fDrawLock(ADrawLock), fPriority(APriority) {
    fThread = std::jthread([this](std::stop_token stop) {
        {
            // Under fPriorityLock SetPriority sees either this id or 0, never a thread that has
            // gone.
            std::lock_guard<std::mutex> lock(fPriorityLock);
            fThreadId = CurrentThreadId();
            ApplyThreadPriority(fThreadId, fPriority);
        }
        TMapDrawResult r;
        try {
            r = Render(fMap, fSnapshot, fDrawLock, [&] {
                fBreakCount.fetch_add(1, std::memory_order_relaxed);
                return stop.stop_requested();
            });
        } catch (...) {
            // A layer that fails must not take the program down: the drawing ends as one cut
            // short, and the view keeps its last picture.
            r = TMapDrawResult{};
            // A failed drawing returns no image and Complete false.
            r.Generation = fSnapshot.Generation;
            r.BreakCallbackCount = fBreakCount.load(std::memory_order_relaxed);
        }
        {
            std::lock_guard<std::mutex> lock(fPriorityLock);
            fThreadId = 0;
        }
        {
            // The result is stored before fDone, so Running turns false only once TakeResult can
            // succeed.
            std::lock_guard<std::mutex> lock(fResultLock);
            fResult = std::move(r);
            fHasResult = true;
        }
        fDone.store(true);
    });
}

void TMapDrawThread::SetPriority(TThreadPriority APriority) {
    std::lock_guard<std::mutex> lock(fPriorityLock);
    fPriority = APriority;
    // Before its start the thread takes the new priority itself; after its end there is none.
    if (fThreadId != 0)
        ApplyThreadPriority(fThreadId, fPriority);
}

int TMapDrawThread::ThreadId() const {
    std::lock_guard<std::mutex> lock(fPriorityLock);
    return fThreadId;
}

// Moves the result out; a second call returns false.
bool TMapDrawThread::TakeResult(TMapDrawResult& Result) {
    std::lock_guard<std::mutex> lock(fResultLock);
    if (!fHasResult)
        return false;
    Result = std::move(fResult);
    fHasResult = false;
    return true;
}

TMapDrawThread::~TMapDrawThread() {
    RequestStop();
    Wait();
}

void TMapDrawThread::Wait() {
    if (fThread.joinable())
        fThread.join();
}

} // namespace corvane
