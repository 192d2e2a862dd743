#pragma once

#include "foundation/core/arrays.h"
#include "mapview/map_draw_thread.h"
#include "platform/point.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <mutex>

class QFrame;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;

namespace corvane {

class IAppServices;
class TMap;
class TMapControl1;
class TMouseMarker;
class TTrackBall;

enum TMagnifMode { mmSCALE, mmZOOM };

// A map view with the means to move around it: the magnifier (scale or zoom), scroll bars over the
// map's limits, the track ball, middle-button dragging, keys, the wheel, bookmarks and the legend.
// A host makes a map control, hands it to Setup and then works on MC (open or attach a map,
// selection hooks); SyncControls refreshes the frame after the host moved the view.
class TMapNavigationFrame : public QWidget {
    Q_OBJECT

public:
    explicit TMapNavigationFrame(QWidget* parent = nullptr, IAppServices* services = nullptr);
    ~TMapNavigationFrame() override;

    void Setup(TMapControl1* AMapControl, bool AShowBookmarks);
    TMapControl1* MC = nullptr;

    TMagnifMode MagnifMode() const { return fMagnifMode; }
    void SetMagnifMode(TMagnifMode Value);
    const TArrayOfInteger& ZoomPool() const { return fZoomPool; }
    void SetZoomPool(const TArrayOfInteger& Value) { fZoomPool = Value; }
    bool IsNavigating() const { return fIsNavigating; }

    void SyncControls(bool RefreshMagnifMode);
    void SetViewMode(TMapViewMode Value);
    void CenterToSelection(bool MoreZoom);
    void FocusToPrintPage(double LeePct);
    // Returns 0 for a handled key, else the key.
    int ReactKeyDown(int Key, Qt::KeyboardModifiers Shift, TMouseMarker* MarkerForReinit = nullptr);
    void ReactKeyUp();
    void MoveMouseWheel(double Fact);
    void SetLegendVisible(bool Visible);

    // The handlers, open to a host and to tests.
    void MagnifTrackBarChange();
    void MagnifButtonClick();
    bool MagnifEditKey(int Key);
    void ScrollBarAction(bool Vertical, int Action);
    void ScrollBarReleased(bool Vertical);
    void MTrackTimerTimer();
    void ReactMouseMiddleDown();
    void ReactMouseMiddleMove() {}
    void ReactMouseMiddleUp();
    void TrackBallMove(double dX, double dY);
    void TrackBallEndMove();
    void TrackBallZoomIn();
    void TrackBallZoomOut();
    void BuildBookmarksMenu();
    void BookmarksButtonClick();
    void AddBookmarkHere(bool Adding);
    void LegendSplitterMoved();

    QWidget* BottomPanel;
    QSlider* MagnifTrackBar;
    QToolButton* MagnifButton;
    QLineEdit* MagnifEdit;
    QScrollBar* HorzScrollBar;
    QWidget* ScrollNavigatorPlaceholder;
    QWidget* RightPanel;
    QFrame* DrawingProgressPanel;
    QToolButton* BookmarksButton;
    QScrollBar* VertScrollBar;
    QSplitter* LegendSplitter;
    QWidget* LegendPanel;
    QWidget* LegendPaintBox;
    QScrollBar* LegendScrollBar;
    QTimer* MTrackTimer;
    QMenu* BookmarksMenu;
    TTrackBall* TrackBall;
    // The track bar's selection mark (the zoom of 100 percent).
    int MagnifSelStart = 0;
    int MagnifSelEnd = 0;
    std::mutex DrawLock;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TMap* Map() const;
    void LeaveFocus();
    void ShowMagnifValue();
    void PaintLegend();
    void Beep();

    IAppServices* fServices;
    bool HoldControls = false;
    bool HoldScroll = false;
    int PrevMagnifTrackPos = -1;
    TMagnifMode fMagnifMode = mmSCALE;
    TArrayOfInteger fZoomPool;
    bool fIsNavigating = false;
    bool MTracking = false;
    Qt::CursorShape MTrackingSaveCursor = Qt::ArrowCursor;
    TPoint MTrackInitialPos;
    TPoint MTrackPrevPos;
    bool ZoomModeForced = false;
    int fWheelRemainder = 0;
    QImage fLegend;
    QColor fEditText;
};

} // namespace corvane
