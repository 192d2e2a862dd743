/*
 * Shows a map in a widget and draws it on a separate thread. Every change to the map or the view
 * bumps fGeneration, and paintEvent starts a TMapDrawThread on a snapshot of the view when neither
 * the shown image nor the running drawing matches that generation. A 10 ms timer polls the thread,
 * advances the zoom-flash rectangle from the thread's break-callback count, and takes the finished
 * image, which is kept only if its generation is still current. wMap hands out the map for writing
 * (it stops the drawing and bumps), and cMap hands it out for reading (it waits for the drawing).
 * The control also converts between pixels, logical units and geographic points through a cached
 * viewport, pans, and turns mouse events into callbacks set by its owner.
 */
#include "mapview/map_control.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/viewport.h"
#include "maps/map.h"
#include "platform/gui/printer.h"
#include "widgets/services.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

int64_t NowMs() {
    // The clock starts on the first call, and its values are used only as differences, for
    // double-click timing.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QColor FromColorRef(uint32_t c) {
    // The lowest byte becomes red, the next green and the third blue. Higher bits are ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

TMapControl1::TMapControl1(QWidget* parent, IAppServices* services)
    : QWidget(parent), fServices(services) {
    setObjectName(QStringLiteral("MapControl"));
    setMinimumSize(8, 8);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer is only created here. StartDrawing starts it, and PollDrawing stops it.
    fPollTimer = new QTimer(this);
    fPollTimer->setInterval(10);
    connect(fPollTimer, &QTimer::timeout, this, [this] { PollDrawing(); });
    // Page sizes are read at once, so MakeSnapshot has them even before a map is opened.
    RefreshPageInfo();
}

TMapControl1::~TMapControl1() {
    // The drawing thread was given a reference to the map, so it must end before xMap is destroyed
    // with the control.
    StopDrawing();
}

// ---- The map

void TMapControl1::StopDrawing() {
    if (!fDrawThread)
        return;
    // Stopping is a request. Wait blocks until the thread has returned, and only then is the
    // thread object released.
    fDrawThread->RequestStop();
    fDrawThread->Wait();
    fDrawThread.reset();
}

void TMapControl1::Bump() {
    // Any drawing of the old state is stopped first. The new generation then no longer matches
    // fFrontGeneration or fStartedGeneration, so the next paint starts a fresh drawing, and a
    // stale result would be dropped by ReactDrawFinished.
    StopDrawing();
    ++fGeneration;
    update();
}

TMap* TMapControl1::wMap() {
    // After this call the caller may change the map freely, because nothing is drawing it and a
    // redraw is already due. Some callers call it only for that effect.
    Bump();
    return xMap.get();
}

TMap* TMapControl1::cMap() {
    // This waits for the drawing to end without stopping it or bumping, so reading the map does
    // not cost the drawing in progress.
    if (fDrawThread)
        fDrawThread->Wait();
    return xMap.get();
}

bool TMapControl1::IsDrawing() const {
    return fDrawThread && fDrawThread->Running();
}

int TMapControl1::DrawingThreadId() const {
    return fDrawThread ? fDrawThread->ThreadId() : 0;
}

void TMapControl1::SetDrawingPriority(TThreadPriority P) {
    if (fDrawThread)
        fDrawThread->SetPriority(P);
    // The priority is stored so every later drawing thread starts with it.
    fDrawingPriority = P;
}

void TMapControl1::Open(const QString& FileName, const QByteArray& APass) {
    Close();
    auto m = std::make_unique<TMap>();
    // The password must be on the map before Load reads the file. An empty file name opens the
    // default map instead.
    m->Pass = APass;
    if (FileName.isEmpty())
        m->OpenDefault();
    else
        m->Load(FileName, true);
    xMap = std::move(m);
    Bump();
    // Only the first bookmark marked for opening is applied.
    for (const TMapBookmark& b : xMap->Bookmarks())
        if (b.DefaultForOpen) {
            GotoBookmark(b);
            break;
        }
    // The page info is refreshed after the map exists, so a map with an auto frame gets its frame
    // fitted to the page.
    RefreshPageInfo();
}

void TMapControl1::OpenPredef(const QString&) {
    Close();
    xMap = std::make_unique<TMap>();
    Bump();
}

void TMapControl1::AttachMap(std::unique_ptr<TMap> AMap) {
    StopDrawing();
    xMap = std::move(AMap);
    Bump();
}

void TMapControl1::Close() {
    StopDrawing();
    xMap.reset();
    // The old image and its stamp are dropped, so the previous map is not painted again.
    fFront = QImage();
    fFrontGeneration = 0;
    Bump();
}

void TMapControl1::ClearBitmapStamp() {
    // This forces a redraw without a new generation: the shown image stops counting as current.
    // The started stamp is cleared only when no drawing runs, so a running drawing is not
    // restarted and its result is still accepted.
    fFrontGeneration = 0;
    if (!IsDrawing())
        fStartedGeneration = 0;
    update();
}

// ---- View settings

void TMapControl1::SetZoom(double Value) {
    Value = std::clamp(Value, 0.01, 100.0);
    if (Value == fZoom)
        return;
    // The flash factor is the new zoom over the old one. Example: zoom 1 to 2 gives 2, which
    // StartZoomFlash treats as zoom-in.
    ZoomFlashFactor = Value / fZoom;
    fZoom = Value;
    Bump();
}

void TMapControl1::SetScale(double Value) {
    // !(Value > 0) also rejects NaN.
    if (!xMap || !(Value > 0))
        return;
    // Here the factor is the old scale over the new one. Example: 10000 to 5000 gives 2, the same
    // zoom-in direction as doubling the zoom.
    ZoomFlashFactor = xMap->Scale() / Value;
    wMap()->SetScale(Value);
}

void TMapControl1::SetHideNoPan(bool Value) {
    if (Value == fHideNoPan)
        return;
    StopDrawing();
    fHideNoPan = Value;
    Bump();
}

void TMapControl1::SetViewMode(TMapViewMode Value) {
    if (Value == fViewMode)
        return;
    fViewMode = Value;
    Bump();
}

void TMapControl1::SetViewSelectedOnly(bool Value) {
    if (Value == fViewSelectedOnly)
        return;
    fViewSelectedOnly = Value;
    Bump();
}

void TMapControl1::SetDrawingProgressControl(QWidget* Value) {
    fDrawingProgressControl = Value;
    if (Value)
        Value->setAutoFillBackground(true);
}

TMapDrawSnapshot TMapControl1::MakeSnapshot() const {
    TMapDrawSnapshot s;
    // The sizes and DPI are clamped to at least 1, so a collapsed widget still yields a valid
    // drawing. The snapshot is a copy, so the thread never reads the widget's members.
    s.Width = std::max(width(), 1);
    s.Height = std::max(height(), 1);
    s.Zoom = fZoom;
    s.ViewMode = fViewMode;
    s.lmPageOffset = fPageOffset;
    s.DPI = std::max(logicalDpiX(), 1);
    s.HideNoPan = fHideNoPan;
    s.ViewSelectedOnly = fViewSelectedOnly;
    s.PageInfo = fPageInfo;
    s.Generation = fGeneration;
    return s;
}

// ---- Panning

void TMapControl1::GetPanPos(double& XPos, double& YPos) const {
    // With no map the outputs are left as they were.
    if (!xMap)
        return;
    if (fViewMode == vmPRINTPREVIEW) {
        XPos = fPageOffset.x;
        YPos = fPageOffset.y;
        return;
    }
    // Outside print preview the position is asked for in the range -5000..5000, the same range
    // PanTo maps back.
    xMap->GetPanPos(-5000, 5000, XPos, YPos);
}

void TMapControl1::BeforeCenterChange() {
    // The centre before the move becomes Aim only when the last drawing completed or no aim is
    // showing. During a run of pans before a redraw finishes, the cross stays on the first centre.
    if (DrawingComplete || !fAimShown)
        xMap->GetWhateverCenterGeo(Aim);
}

void TMapControl1::AfterCenterChange() {
    // The cross stays shown until a complete drawing clears fAimShown in ReactDrawFinished.
    fAimShown = true;
}

void TMapControl1::PanTo(double XPos, double YPos) {
    if (!xMap)
        return;
    StopDrawing();
    if (fViewMode == vmPRINTPREVIEW) {
        PanToPage(XPos, YPos);
        return;
    }
    // This turns -5000..5000 into the fraction 0..1. Example: XPos 0 gives 0.5, the middle of the
    // limits, and -5000 gives 0.
    const double fx = (XPos + 5000) / 10000, fy = (YPos + 5000) / 10000;
    BeforeCenterChange();
    if (xMap->ScrollMode() == smTRUECENTER) {
        const TDoubleBox& g = xMap->GeoLimits();
        // Example: longitude limits -180..180 with fx 0.75 put the centre at 90° longitude.
        wMap()->SetTrueCenter(DegToRad(g.P1.x + (g.P2.x - g.P1.x) * fx),
                              DegToRad(g.P1.y + (g.P2.y - g.P1.y) * fy));
    } else {
        T4LimitsCoordBox b;
        // Without cartesian limits the centre is left unchanged.
        if (xMap->GetCartLimits(b))
            wMap()->SetFalseCenterCart(b.West.x + (b.East.x - b.West.x) * fx,
                                       b.South.y + (b.North.y - b.South.y) * fy);
    }
    AfterCenterChange();
    Bump();
}

void TMapControl1::PanBy(double dX, double dY) {
    if (!xMap)
        return;
    if (xMap->ScrollMode() == smTRUECENTER) {
        const TDoubleBox& g = xMap->GeoLimits();
        double x = 0, y = 0;
        // When the limits span the full longitude range, a centre sitting exactly on one edge is
        // moved to the other edge. A pan that continues past the edge then has room to go on. The
        // latitude, in radians, is kept.
        if (g.P1.x == -180 && g.P2.x == 180 && xMap->Projection().GetTrueCenter(x, y)) {
            const double lon = RadToDeg(x);
            if (std::abs(lon - g.P1.x) < 1e-9)
                wMap()->SetTrueCenter(DegToRad(g.P2.x), y);
            else if (std::abs(lon - g.P2.x) < 1e-9)
                wMap()->SetTrueCenter(DegToRad(g.P1.x), y);
        }
    }
    double x = 0, y = 0;
    GetPanPos(x, y);
    // The vertical delta is applied with its sign inverted, so a positive dY lowers YPos.
    PanTo(x + dX, y - dY);
}

void TMapControl1::PanByMilimeters(double dX, double dY) {
    if (!xMap)
        return;
    StopDrawing();
    if (fViewMode == vmPRINTPREVIEW) {
        // Millimetres times 10 gives tenths of a millimetre, the lm unit of the page offset.
        fPageOffset.x += dX * 10;
        fPageOffset.y -= dY * 10;
        wMap();
        return;
    }
    // The delta is divided by the zoom so that a distance on screen matches the same distance on
    // the map. Example: at zoom 2, 5 mm becomes 25 units instead of 50.
    dX = dX * 10 / fZoom;
    dY = dY * 10 / fZoom;
    BeforeCenterChange();
    TGeneralTransform& p = xMap->Projection();
    if (xMap->ScrollMode() == smTRUECENTER) {
        const double r = p.Resolution();
        // The logical offset times the projection resolution gives a screen offset, rounded, with
        // y negated.
        wMap()->SetWhateverCenterScr(Round32(dX * r), Round32(-dY * r));
    } else {
        double fx = 0, fy = 0;
        p.GetFalseCenterCart(fx, fy);
        wMap()->SetFalseCenterCart(fx + p.LM2Cart(dX), fy + p.LM2Cart(-dY));
    }
    AfterCenterChange();
    Bump();
}

void TMapControl1::PanToPage(double XPos, double YPos) {
    fPageOffset = {XPos, YPos};
    wMap();
}

void TMapControl1::GotoBookmark(const TMapBookmark& B) {
    if (!xMap)
        return;
    TMap* m = wMap();
    if (B.KeepCenter)
        m->SetWhateverCenterGeo(B.Center.x, B.Center.y);
    if (B.KeepScale)
        m->SetScale(B.Scale);
    // Range mode rescales the stored scale by the smaller ratio of the current size to the size
    // saved in the bookmark. Example: saved at 800×600 with scale 10000 and shown now at 400×600,
    // the ratio is min(0.5, 1) = 0.5, so the scale becomes 20000 and the old width still fits.
    // Applied after KeepScale, range wins if both flags are set.
    if (B.KeepRange && B.ControlWidth >= 1 && B.ControlHeight >= 1)
        m->SetScale(B.Scale /
                    std::min(double(width()) / B.ControlWidth, double(height()) / B.ControlHeight));
    update();
}

// ---- Coordinates

void TMapControl1::SetupMapViewport(TViewport& V) {
    corvane::SetupMapViewport(V, MakeSnapshot());
    // The resolution is written only when it differs, so a matching viewport costs no stopped
    // drawing.
    if (!xMap || xMap->Projection().Resolution() == V.Resolution())
        return;
    // The drawing thread reads the resolution: it is written only while none runs.
    StopDrawing();
    xMap->Projection().SetResolution(V.Resolution());
}

TViewport& TMapControl1::MapViewport() {
    // The viewport is rebuilt when it is missing or was made for an older generation. Building it
    // also pushes its resolution into the projection.
    if (!CachedMapVP || CachedMapVPGeneration != fGeneration) {
        CachedMapVP = TBitmapViewport::CreatePx(1, 1, std::max(logicalDpiX(), 1), 24);
        SetupMapViewport(*CachedMapVP);
        CachedMapVPGeneration = fGeneration;
    }
    return *CachedMapVP;
}

bool TMapControl1::Logical2Geo(TPoint logPoint, TDoublePoint& GeoPoint) {
    if (!xMap)
        return false;
    // This is called for its side effect: the projection's resolution must match the screen before
    // Scr2Geo.
    MapViewport();
    TDoublePoint g;
    if (!xMap->Projection().Scr2Geo(g, logPoint))
        return false;
    GeoPoint = g;
    return true;
}

bool TMapControl1::GetMouseGeoPos(TDoublePoint& G, TPoint* ErrorVector) {
    if (!xMap)
        return false;
    // The mouse position is converted from device pixels to logical units through the viewport,
    // then to geographic. The error vector comes from the projection's round trip at that logical
    // point.
    const TPoint l = MapViewport().DC->DPtoLP(fMouseInfo.CurrentPos);
    TDoublePoint g;
    if (!xMap->Projection().Scr2Geo(g, l))
        return false;
    G = g;
    if (ErrorVector)
        *ErrorVector = xMap->Projection().S2G2SErrorVector(l);
    return true;
}

bool TMapControl1::SetMouseGeoPos(const TDoublePoint& G) {
    if (!xMap)
        return false;
    TViewport& V = MapViewport();
    TPoint l;
    if (!xMap->Projection().Geo2Scr(G, l))
        return false;
    const TPoint d = V.DC->LPtoDP(l);
    QCursor::setPos(mapToGlobal(QPoint(d.x, d.y)));
    // The stored position is read back after the move rather than taken from the request.
    const QPoint c = mapFromGlobal(QCursor::pos());
    fMouseInfo.CurrentPos = {c.x(), c.y()};
    return true;
}

THitStru TMapControl1::PrepareHit(const TRect& pxRect) {
    THitStru h;
    TViewport& V = MapViewport();
    h.VP = &V;
    TRect r = pxRect;
    // The rectangle is ordered so Top is at least Bottom, the logical upward direction.
    if (r.Top < r.Bottom)
        std::swap(r.Top, r.Bottom);
    // A zero-width rectangle at most 2 px tall collapses to a point, and so does a zero-height
    // rectangle at most 2 px wide.
    if (r.Right == r.Left && r.Top - r.Bottom <= 2)
        r.Bottom = r.Top;
    if (r.Top == r.Bottom && r.Right - r.Left <= 2)
        r.Right = r.Left;
    // A point grows into a square whose half side is the node half size (5.0) in pixels, and the
    // hit is marked as not strong. Example: a half side of 4 around x=100 spans 96..104. A real
    // rectangle gives a strong hit.
    if (r.Top == r.Bottom && r.Left == r.Right) {
        const int32_t d = Round32(V.Logical2DeviceWidth(V.GetNodeLgHalfSize(5.0)));
        r = {r.Left - d, r.Top + d, r.Right + d, r.Bottom - d};
        h.Strong = false;
    } else {
        h.Strong = true;
    }
    h.logRect = V.Px2LogicalRect(r);
    if (h.logRect.Left > h.logRect.Right)
        std::swap(h.logRect.Left, h.logRect.Right);
    h.logCoordPoint = {(h.logRect.Left + h.logRect.Right) / 2.0,
                       (h.logRect.Top + h.logRect.Bottom) / 2.0};
    // Without a map the geographic box and polyline stay empty. With one, the polyline closes the
    // box with five points, the first repeated at the end.
    if (xMap) {
        h.GeoBox = xMap->Projection().Scr2GeoBox(
            {{h.logRect.Left, h.logRect.Top}, {h.logRect.Right, h.logRect.Bottom}});
        const TDoublePoint p1 = h.GeoBox.P1, p2 = h.GeoBox.P2;
        h.AsGeoPolyline = {TDoublePoint{p1.x, p1.y}, TDoublePoint{p1.x, p2.y},
                           TDoublePoint{p2.x, p2.y}, TDoublePoint{p2.x, p1.y},
                           TDoublePoint{p1.x, p1.y}};
    }
    return h;
}

QSize TMapControl1::GetlmClientSize() {
    TViewport& V = MapViewport();
    // The pixel size times the lm size of one pixel gives the client area in tenths of a
    // millimetre.
    return QSize(Round32(width() * V.lmPixelWidth), Round32(height() * V.lmPixelHeight));
}

void TMapControl1::RefreshPageInfo() {
    // The cached viewport is dropped because it was built with the old page info.
    CachedMapVP.reset();
    QPrinter* printer = CurrentPrinter();
    if (!printer) {
        // Without a printer the page sizes are zeroed.
        fPageInfo = {};
        return;
    }
    const QPageLayout layout = printer->pageLayout();
    const QRectF full = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    // Points to tenths of a millimetre.
    constexpr double k = 254.0 / 72.0;
    // Example: an A4 width of 595.28 pt times 254/72 gives 2100 tenths of a millimetre.
    fPageInfo.lmPhySize = {Round32(full.width() * k), Round32(full.height() * k)};
    fPageInfo.lmSize = {Round32(paint.width() * k), Round32(paint.height() * k)};
    // Only an auto frame follows the printable area, centred on the origin. Example: 2000 wide
    // gives -1000..1000.
    if (xMap && xMap->FrameRectAuto())
        wMap()->SetFrameRect(Round32(-fPageInfo.lmSize.x / 2.0), Round32(-fPageInfo.lmSize.y / 2.0),
                             Round32(fPageInfo.lmSize.x / 2.0), Round32(fPageInfo.lmSize.y / 2.0));
}

// ---- Drawing

void TMapControl1::PaintProgress(const QColor& Color) {
    if (!fDrawingProgressControl)
        return;
    QPalette p = fDrawingProgressControl->palette();
    p.setColor(QPalette::Window, Color);
    fDrawingProgressControl->setPalette(p);
    fDrawingProgressControl->update();
}

void TMapControl1::StartDrawing() {
    StopDrawing();
    // The viewport is built first, so the projection's resolution is set before the thread starts
    // reading it.
    MapViewport();
    const TMapDrawSnapshot s = MakeSnapshot();
    // The started generation is recorded so paintEvent does not start the same drawing again.
    fStartedGeneration = s.Generation;
    ZF.Active = false;
    // The flash runs only when it is enabled and the zoom or scale has changed since the last
    // completed drawing.
    if (ZoomFlash && ZoomFlashFactor != 1.0)
        StartZoomFlash();
    fFlashStepsDone = 0;
    PaintProgress(FromColorRef(0x0000FF));
    fDrawThread = std::make_unique<TMapDrawThread>(*xMap, s, refDrawLock, fDrawingPriority);
    fPollTimer->start();
}

void TMapControl1::PollDrawing() {
    if (!fDrawThread) {
        fPollTimer->stop();
        return;
    }
    if (ZF.Active && fDrawThread->Generation() == fGeneration) {
        // One flash step every 8 break calls of the drawing.
        const int steps = fDrawThread->BreakCallbackCount() / 8;
        if (steps > fFlashStepsDone) {
            for (; fFlashStepsDone < steps; ++fFlashStepsDone)
                StepZoomFlash();
            update();
        }
    }
    TMapDrawResult r;
    // Once a result has been taken the timer stops, and it stays stopped until the next
    // StartDrawing.
    if (fDrawThread->TakeResult(r)) {
        fPollTimer->stop();
        ReactDrawFinished(std::move(r));
    }
}

void TMapControl1::ReactDrawFinished(TMapDrawResult Result) {
    // A result from an older generation is dropped.
    if (Result.Generation != fGeneration)
        return;
    // Only the thread that produced this result is joined and released.
    if (fDrawThread && fDrawThread->Generation() == Result.Generation) {
        fDrawThread->Wait();
        fDrawThread.reset();
    }
    DrawingComplete = Result.Complete;
    // -999 marks an incomplete drawing.
    LastDrawTime = Result.Complete ? int(Result.Milliseconds) : -999;
    ZF.Active = false;
    // The break count is kept so the next flash spreads over as many poll steps as this drawing
    // took. The factor returns to 1, so there is no flash until the zoom changes again.
    ZF.PrevBreakCallbackCount = Result.BreakCallbackCount;
    ZoomFlashFactor = 1.0;
    if (Result.Complete) {
        // Only a complete drawing replaces the shown image. After an incomplete one the old image
        // stays, and paintEvent does not restart because fStartedGeneration still matches.
        fFront = std::move(Result.Image);
        fFrontGeneration = Result.Generation;
        fAimShown = false;
    }
    PaintProgress(Result.Complete && !fHideNoPan ? palette().color(QPalette::Button)
                                                 : FromColorRef(0x9999DD));
    update();
    if (Result.Complete)
        emit drawFinished(Result.Generation);
}

void TMapControl1::StartZoomFlash() {
    const double W = width(), H = height(), F = ZoomFlashFactor;
    ZF.ZoomIn = F > 1.0;
    double tw = 0, th = 0;
    // For zoom-in the rectangle starts at the widget's edges and shrinks toward the centred W/F by
    // H/F box, whose left edge is LeftLimit. For zoom-out it starts at the centred W·F by H·F box
    // and grows outward, so its steps are negated.
    if (ZF.ZoomIn) {
        ZF.LeftLimit = (W - W / F) / 2;
        ZF.Left = 0, ZF.Top = 0, ZF.Right = W, ZF.Bottom = H;
        tw = W / F, th = H / F;
    } else {
        tw = W * F, th = H * F;
        ZF.LeftLimit = 0;
        ZF.Left = (W - tw) / 2, ZF.Top = (H - th) / 2;
        ZF.Right = ZF.Left + tw, ZF.Bottom = ZF.Top + th;
    }
    const double dx = std::abs(W - tw) / 2, dy = std::abs(H - th) / 2;
    // Example: W 800, H 600 and F 2 give a 400×300 target with dx 200 and dy 150. A previous count
    // of 80 gives k 10, so the steps are 20 and 15. With no previous count, k is round(max(dx,
    // dy)) = 200, which means 1 px steps.
    int k =
        ZF.PrevBreakCallbackCount > 0 ? ZF.PrevBreakCallbackCount / 8 : Round32(std::max(dx, dy));
    k = std::max(k, 1);
    ZF.StepX = dx / k;
    ZF.StepY = dy / k;
    if (!ZF.ZoomIn) {
        ZF.StepX = -ZF.StepX;
        ZF.StepY = -ZF.StepY;
    }
    ZF.Active = true;
}

void TMapControl1::StepZoomFlash() {
    // Stepping stops once Left has passed LeftLimit in the flash's direction.
    if (ZF.ZoomIn ? ZF.Left > ZF.LeftLimit : ZF.Left < ZF.LeftLimit)
        return;
    ZF.Left += ZF.StepX;
    ZF.Right -= ZF.StepX;
    ZF.Top += ZF.StepY;
    ZF.Bottom -= ZF.StepY;
}

void TMapControl1::DrawPrintOverlays(QPainter& P) {
    TViewport& V = MapViewport();
    // This turns half sizes in lm, centred on the origin, into a device rectangle whose corners
    // are sorted.
    auto toPx = [&](int32_t hx, int32_t hy) {
        const TRect l = V.LM2LogicalRect({-hx, -hy, hx, hy});
        const TPoint a = V.DC->LPtoDP({l.Left, l.Top}), b = V.DC->LPtoDP({l.Right, l.Bottom});
        return QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                     QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
    };
    const QRect r1 = toPx(fPageInfo.lmPhySize.x / 2, fPageInfo.lmPhySize.y / 2);
    const QRect r2 = toPx(fPageInfo.lmSize.x / 2, fPageInfo.lmSize.y / 2);
    // Multiplying by grey darkens everything outside the rectangle while keeping the map visible
    // under it.
    auto maskOutside = [&](const QRect& r, QRgb c) {
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRect(r);
        P.save();
        P.setCompositionMode(QPainter::CompositionMode_Multiply);
        P.fillPath(outside.subtracted(inside), QColor(c));
        P.restore();
    };
    if (fViewMode == vmPRINTPREVIEW) {
        maskOutside(r1, 0xA0A0A0);
        // The preview's page shadow is 25 lm (2.5 mm) times the zoom, at least 1 px, offset to the
        // right and below the page.
        const int s = std::max(1, Round32(V.LM2PxWidth(25) * fZoom));
        P.fillRect(QRect(r1.right() + 1, r1.top() + s, s, r1.height()), Qt::black);
        P.fillRect(QRect(r1.left() + s, r1.bottom() + 1, r1.width(), s), Qt::black);
        return;
    }
    // Normal modes lighten outside the printable area and darken outside the whole page. The
    // printable outline is drawn only when the frame is not auto.
    maskOutside(r2, 0xE0E0E0);
    maskOutside(r1, 0xC0C0C0);
    P.setPen(QColor(0xC0, 0xC0, 0xC0));
    P.setBrush(Qt::NoBrush);
    P.drawRect(r1);
    if (!xMap->FrameRectAuto())
        P.drawRect(r2);
}

void TMapControl1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!xMap) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // A drawing starts lazily here, only when neither the shown image nor a started drawing
    // belongs to the current generation. The old image is painted meanwhile.
    if (fFrontGeneration != fGeneration && fStartedGeneration != fGeneration)
        StartDrawing();
    p.fillRect(rect(), Qt::white);
    if (!fFront.isNull())
        p.drawImage(0, 0, fFront);
    if (fViewMode != vmNORMAL)
        DrawPrintOverlays(p);
    if (ZF.Active) {
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(ZF.Left, ZF.Top, ZF.Right - ZF.Left, ZF.Bottom - ZF.Top));
    }
    if (fAimShown) {
        TViewport& V = MapViewport();
        TPoint l;
        if (fViewMode != vmPRINTPREVIEW && xMap->Projection().Geo2Scr(Aim, l)) {
            const TPoint d = V.DC->LPtoDP(l);
            // The half length of the cross is 300 logical units, at least 2 px.
            const int half = std::max(2, Round32(V.Logical2DeviceWidth(300)));
            // A black cross on a white halo shows on any map without inverting it.
            for (const QPen& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
                p.setPen(pen);
                p.drawLine(d.x - half, d.y, d.x + half, d.y);
                p.drawLine(d.x, d.y - half, d.x, d.y + half);
            }
        }
    }
}

void TMapControl1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (xMap) {
        // A set IgnoreResize absorbs exactly one resize.
        if (IgnoreResize)
            IgnoreResize = false;
        else if (fViewMode == vmNORMAL && xMap->ScaleOnResize() && PreResize.width() > 0 &&
                 PreResize.height() > 0) {
            // The smaller of the two size ratios scales the map. Example: 800×600 to 400×600 gives
            // f 0.5, so the scale doubles and the horizontal extent is kept.
            const double f = std::min(double(height()) / PreResize.height(),
                                      double(width()) / PreResize.width());
            if (f > 0)
                wMap()->SetScale(xMap->Scale() / f);
        }
    }
    // The last size is recorded on every resize, including ignored ones. The viewport is dropped
    // because it depends on the widget size.
    PreResize = size();
    CachedMapVP.reset();
    Bump();
}

// ---- Mouse

void TMapControl1::Beep() {
    if (fServices)
        fServices->Beep(500, 70);
    else
        QApplication::beep();
}

void TMapControl1::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint pos = event->position().toPoint();
    TMapMouseInfo& m = fMouseInfo;
    m.CurrentPos = {pos.x(), pos.y()};
    m.CurrentShift = event->modifiers();
    // A second button pressed during a gesture only beeps and leaves the gesture's state as it
    // was.
    if (m.Pressed) {
        Beep();
        return;
    }
    m.InitialButton = event->button();
    m.InitialShift = event->modifiers();
    m.InitialPos = m.CurrentPos;
    // The start position in geographic terms is cleared first, so it stays zero if the conversion
    // fails.
    m.InitialPosGeo = {};
    GetMouseGeoPos(m.InitialPosGeo);
    m.MovedMicro = m.MovedMacro = m.InMouseMove = false;
    m.MoveCount = 0;
    m.Pressed = true;
    switch (event->button()) {
    case Qt::RightButton:
        // A right press does not start a gesture: it only opens the popup menu.
        m.Pressed = false;
        if (ParentPopupMenu)
            ParentPopupMenu->popup(event->globalPosition().toPoint());
        break;
    case Qt::MiddleButton:
        if (MouseMiddleDown)
            MouseMiddleDown();
        break;
    case Qt::LeftButton:
        if (ParentMouseDown)
            ParentMouseDown();
        break;
    default:
        break;
    }
}

void TMapControl1::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    TMapMouseInfo& m = fMouseInfo;
    m.CurrentPos = {pos.x(), pos.y()};
    m.CurrentShift = event->modifiers();
    m.MovedMicro = true;
    if (!m.MovedMacro)
        m.MovedMacro = std::abs(pos.x() - m.InitialPos.x) + std::abs(pos.y() - m.InitialPos.y) > 3;
    if (m.MovedMacro)
        ++m.MoveCount;
    m.LastMovePos = m.CurrentPos;
    if (m.InitialButton == Qt::MiddleButton && MouseMiddleMove)
        MouseMiddleMove();
    if ((m.InitialButton == Qt::LeftButton || m.InitialButton == Qt::RightButton ||
         m.InitialButton == Qt::MiddleButton) &&
        ParentMouseMove)
        ParentMouseMove();
}

void TMapControl1::mouseReleaseEvent(QMouseEvent* event) {
    TMapMouseInfo& m = fMouseInfo;
    // The release of a button pressed during another's gesture (which only beeped).
    if (m.Pressed && event->button() != m.InitialButton)
        return;
    const QPoint pos = event->position().toPoint();
    const TPoint p{pos.x(), pos.y()};
    m.CurrentPos = p;
    const int64_t now = NowMs();
    // A double click needs the same position as both its press and the previous click, no drag on
    // the previous click, the same button, and the system double-click interval.
    m.DblClicked =
        p == m.InitialPos && p == m.PrevClick.Pos && !m.PrevClick.Moved &&
        event->button() == m.InitialButton && event->button() == m.PrevClick.Button &&
        now - m.PrevClick.Timestamp <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (m.DblClicked)
        m.PrevClick.Pos = {-1, -1};
    else
        m.PrevClick = {p, event->button(), m.MovedMacro, now};
    m.Pressed = false;
    m.MoveCount = 0;
    // A right release updates the click history but calls nothing.
    if (event->button() == Qt::RightButton)
        return;
    if (m.InitialButton == Qt::MiddleButton) {
        if (MouseMiddleUp)
            MouseMiddleUp();
    } else if (m.InitialButton == Qt::LeftButton) {
        if (ParentMouseUp)
            ParentMouseUp();
    }
}

void TMapControl1::enterEvent(QEnterEvent*) {
    if (!FocusOnEnter)
        return;
    // The widget that had focus is remembered, and leaveEvent gives focus back to it if it accepts
    // focus.
    PrevFocusedControl = QApplication::focusWidget();
    if (parentWidget())
        parentWidget()->setFocus();
}

void TMapControl1::leaveEvent(QEvent*) {
    if (FocusOnEnter && PrevFocusedControl && PrevFocusedControl->focusPolicy() != Qt::NoFocus)
        PrevFocusedControl->setFocus();
}

} // namespace corvane
