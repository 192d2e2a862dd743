#pragma once

#include "foundation/core/points.h"
#include "graphics/hit_stru.h"
#include "mapview/map_draw_thread.h"
#include "platform/rect.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QMenu;
class QTimer;

namespace corvane {

class IAppServices;
class TBitmapViewport;
class TMap;
struct TMapBookmark;
class TViewport;

struct TMapMouseInfo {
    struct TPrevClick {
        TPoint Pos{-1, -1};
        Qt::MouseButton Button = Qt::NoButton;
        bool Moved = false;
        int64_t Timestamp = 0;
    };
    TPoint CurrentPos;
    Qt::KeyboardModifiers CurrentShift;
    TPrevClick PrevClick;
    Qt::MouseButton InitialButton = Qt::NoButton;
    Qt::KeyboardModifiers InitialShift;
    TPoint InitialPos;
    TDoublePoint InitialPosGeo;
    bool MovedMicro = false;
    bool MovedMacro = false;
    int MoveCount = 0;
    TPoint LastMovePos;
    bool InMouseMove = false;
    bool Pressed = false;
    bool DblClicked = false;
};

// The zoom flash: a rectangle moving from the old view extent towards the new one while the
// drawing of the new zoom runs; pixels.
struct TZoomFlashRecord {
    double StepX = 0, StepY = 0;
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    double LeftLimit = 0;
    bool ZoomIn = false;
    bool Active = false;
    int PrevBreakCallbackCount = 0;
};

// Shows one map. The picture is drawn by a drawing thread into an image of its own from a
// snapshot of the view; every change of the view or the map bumps one generation, and a drawing
// of an older generation is never shown. Every change of the map goes through wMap.
class TMapControl1 : public QWidget {
    Q_OBJECT

public:
    explicit TMapControl1(QWidget* parent = nullptr, IAppServices* services = nullptr);
    ~TMapControl1() override;

    // For reading only: every change goes through wMap, which stops the drawing first.
    const TMap* rMap() const { return xMap.get(); }
    TMap* wMap();
    TMap* cMap();

    void Open(const QString& FileName, const QByteArray& APass = {});
    void OpenPredef(const QString& Name);
    void AttachMap(std::unique_ptr<TMap> AMap);
    virtual void Close();
    void ClearBitmapStamp();

    double Zoom() const { return fZoom; }
    void SetZoom(double Value);
    void SetScale(double Value);
    std::mutex* DrawLock() const { return refDrawLock; }
    void SetDrawLock(std::mutex* Value) { refDrawLock = Value; }
    bool HideNoPan() const { return fHideNoPan; }
    void SetHideNoPan(bool Value);
    TMapViewMode ViewMode() const { return fViewMode; }
    void SetViewMode(TMapViewMode Value);
    bool ViewSelectedOnly() const { return fViewSelectedOnly; }
    void SetViewSelectedOnly(bool Value);
    // The priority of new drawing threads; a change reaches the running one too (best effort).
    TThreadPriority DrawingPriority() const { return fDrawingPriority; }
    void SetDrawingPriority(TThreadPriority P);
    QWidget* DrawingProgressControl() const { return fDrawingProgressControl; }
    void SetDrawingProgressControl(QWidget* Value);

    void GetPanPos(double& XPos, double& YPos) const;
    void PanTo(double XPos, double YPos);
    void PanBy(double dX, double dY);
    void PanByMilimeters(double dX, double dY);
    void PanToPage(double XPos, double YPos);
    void GotoBookmark(const TMapBookmark& B);

    TViewport& MapViewport();
    void SetupMapViewport(TViewport& V);
    bool Logical2Geo(TPoint logPoint, TDoublePoint& GeoPoint);
    bool GetMouseGeoPos(TDoublePoint& G, TPoint* ErrorVector = nullptr);
    bool SetMouseGeoPos(const TDoublePoint& G);
    THitStru PrepareHit(const TRect& pxRect);
    QSize GetlmClientSize();
    void RefreshPageInfo();

    const TMapMouseInfo& MouseInfo() const { return fMouseInfo; }
    TMapMouseInfo& MouseInfo() { return fMouseInfo; }
    const TPageInfoRecord& PageInfo() const { return fPageInfo; }
    TDoublePoint lmPageOffset() const { return fPageOffset; }

    // What the view shows: the generation of the map and view, and the image of the last
    // finished drawing with the generation it was drawn for.
    uint64_t Generation() const { return fGeneration; }
    uint64_t FrontGeneration() const { return fFrontGeneration; }
    const QImage& FrontImage() const { return fFront; }
    bool IsDrawing() const;
    // The kernel's id of the thread now drawing, 0 when none draws: tests read its priority.
    int DrawingThreadId() const;
    TMapDrawSnapshot MakeSnapshot() const;
    const TZoomFlashRecord& ZoomFlashState() const { return ZF; }

    bool DrawingComplete = false;
    int LastDrawTime = 0;
    double ZoomFlashFactor = 1.0;
    bool ZoomFlash = false;
    bool FocusOnEnter = false;
    std::function<void()> ParentMouseDown, ParentMouseMove, ParentMouseUp;
    std::function<void()> MouseMiddleDown, MouseMiddleMove, MouseMiddleUp;
    QMenu* ParentPopupMenu = nullptr;

signals:
    // A drawing of the current generation has been put on the front image.
    void drawFinished(quint64 generation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Double clicks are told by the release rule; the platform's second press also arrives.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Bump();
    void StopDrawing();
    void StartDrawing();
    void PollDrawing();
    void ReactDrawFinished(TMapDrawResult Result);
    void PaintProgress(const QColor& Color);
    void StartZoomFlash();
    void StepZoomFlash();
    void BeforeCenterChange();
    void AfterCenterChange();
    void DrawPrintOverlays(QPainter& P);
    void Beep();

    IAppServices* fServices;
    std::unique_ptr<TMap> xMap;
    QImage fFront;
    uint64_t fFrontGeneration = 0;
    bool fFrontFull = false;
    uint64_t fGeneration = 1;
    uint64_t fStartedGeneration = 0;
    std::unique_ptr<TMapDrawThread> fDrawThread;
    TThreadPriority fDrawingPriority = TThreadPriority::tpNormal;
    QTimer* fPollTimer;
    int fFlashStepsDone = 0;
    double fZoom = 1.0;
    QPointer<QWidget> fDrawingProgressControl;
    bool fHideNoPan = false;
    bool IgnoreResize = true;
    QSize PreResize;
    std::mutex* refDrawLock = nullptr;
    TDoublePoint Aim;
    bool fAimShown = false;
    TDoublePoint fPageOffset;
    std::unique_ptr<TBitmapViewport> CachedMapVP;
    uint64_t CachedMapVPGeneration = 0;
    TZoomFlashRecord ZF;
    TMapMouseInfo fMouseInfo;
    bool fViewSelectedOnly = false;
    TMapViewMode fViewMode = vmNORMAL;
    TPageInfoRecord fPageInfo;
    QPointer<QWidget> PrevFocusedControl;
};

} // namespace corvane
