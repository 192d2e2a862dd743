/*
 * Frames a map control with zoom slider, scale edit, scroll bars, track ball, bookmark menu and
 * legend panel, and turns their input into pan and zoom calls on the control. Setup attaches the
 * control and lends it the frame's DrawLock, which the legend also takes while painting. Handlers
 * that check Map() do nothing while no map is attached. HoldControls and HoldScroll mute the
 * frame's reactions while it sets its own widgets, and fIsNavigating marks a navigation in
 * progress. Scroll bar values span kPanMin..kPanMax, with the vertical bar inverted against the
 * pan y.
 */
#include "mapview/map_navigation_frame.h"

#include "foundation/core/rounding.h"
#include "graphics/viewport.h"
#include "maps/map.h"
#include "mapview/bookmark_dialog.h"
#include "mapview/map_control.h"
#include "mapview/track_ball.h"
#include "platform/gui/raster_backend.h"
#include "widgets/services.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Pan range of both scroll bars: page step is 10000/16 = 625, single step 625/16 = 39 after
// integer division.
constexpr int kPanMin = -5000;
constexpr int kPanMax = 5000;

// The highest index whose value does not exceed Value; 0 when none does.
int FindFloorIndex(const TArrayOfInteger& Pool, double Value) {
    int found = 0;
    for (int i = 0; i < int(Pool.size()); ++i)
        if (Pool[size_t(i)] <= Value)
            found = i;
    return found;
}

// Hands painting to a callback, so the frame draws the legend without a class of its own.
class TLegendPaintBox : public QWidget {
public:
    TLegendPaintBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), fPaint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fPaint(p);
    }

private:
    std::function<void(QPainter&)> fPaint;
};

} // namespace

// Zoom percentages, ascending; MagnifEditKey inserts with upper_bound to keep that order.
TMapNavigationFrame::TMapNavigationFrame(QWidget* parent, IAppServices* services)
    : QWidget(parent),
      fServices(services), fZoomPool{5,   10,  15,  20,  25,  30,  40,  50,  60,   75,   100,
                                     125, 150, 200, 250, 300, 400, 500, 750, 1000, 1500, 2000} {
    setObjectName(QStringLiteral("MapNavigationFrame"));
    setFont(QFont(QStringLiteral("Lucida Sans")));
    resize(522, 392);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    MagnifTrackBar = new QSlider(Qt::Horizontal, BottomPanel);
    MagnifTrackBar->setObjectName(QStringLiteral("MagnifTrackBar"));
    // Provisional range; SetMagnifMode sets the maximum from the scale or zoom pool.
    MagnifTrackBar->setRange(0, 20);
    MagnifTrackBar->setPageStep(1);
    MagnifTrackBar->setFocusPolicy(Qt::NoFocus);
    MagnifTrackBar->setFixedWidth(120);
    MagnifButton = new QToolButton(BottomPanel);
    MagnifButton->setObjectName(QStringLiteral("MagnifButton"));
    MagnifButton->setAutoRaise(true);
    MagnifButton->setText(QStringLiteral("1 :"));
    MagnifButton->setToolTip(QStringLiteral("scale / zoom"));
    MagnifEdit = new QLineEdit(BottomPanel);
    MagnifEdit->setObjectName(QStringLiteral("MagnifEdit"));
    MagnifEdit->setFixedWidth(72);
    // The filter catches Enter and Escape in the edit, see MagnifEditKey.
    MagnifEdit->installEventFilter(this);
    // The style's own text colour, restored when the blue zoom mark goes away.
    fEditText = MagnifEdit->palette().color(QPalette::Text);
    HorzScrollBar = new QScrollBar(Qt::Horizontal, BottomPanel);
    HorzScrollBar->setObjectName(QStringLiteral("HorzScrollBar"));
    ScrollNavigatorPlaceholder = new QWidget(BottomPanel);
    ScrollNavigatorPlaceholder->setObjectName(QStringLiteral("ScrollNavigatorPlaceholder"));
    ScrollNavigatorPlaceholder->setFixedSize(22, 22);
    TrackBall = new TTrackBall(ScrollNavigatorPlaceholder);
    TrackBall->setGeometry(0, 0, 22, 22);
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(MagnifTrackBar);
    bottom->addWidget(MagnifButton);
    bottom->addWidget(MagnifEdit);
    bottom->addWidget(HorzScrollBar, 1);
    bottom->addWidget(ScrollNavigatorPlaceholder);

    RightPanel = new QWidget(this);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->setFixedWidth(23);
    DrawingProgressPanel = new QFrame(RightPanel);
    DrawingProgressPanel->setObjectName(QStringLiteral("DrawingProgressPanel"));
    DrawingProgressPanel->setFixedSize(15, 11);
    DrawingProgressPanel->setAutoFillBackground(true);
    BookmarksButton = new QToolButton(RightPanel);
    BookmarksButton->setObjectName(QStringLiteral("BookmarksButton"));
    BookmarksButton->setAutoRaise(true);
    BookmarksButton->setText(QStringLiteral("★"));
    BookmarksButton->setToolTip(QStringLiteral("Znaczniki"));
    VertScrollBar = new QScrollBar(Qt::Vertical, RightPanel);
    VertScrollBar->setObjectName(QStringLiteral("VertScrollBar"));
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 2, 0, 0);
    right->setSpacing(2);
    right->addWidget(DrawingProgressPanel, 0, Qt::AlignHCenter);
    right->addWidget(BookmarksButton, 0, Qt::AlignHCenter);
    right->addWidget(VertScrollBar, 1, Qt::AlignHCenter);

    LegendSplitter = new QSplitter(Qt::Horizontal, this);
    LegendSplitter->setObjectName(QStringLiteral("LegendSplitter"));
    LegendSplitter->setHandleWidth(4);
    LegendSplitter->setChildrenCollapsible(false);
    LegendPanel = new QWidget(LegendSplitter);
    LegendPanel->setObjectName(QStringLiteral("LegendPanel"));
    LegendPanel->setMinimumWidth(32);
    LegendPanel->setAutoFillBackground(true);
    // Each paint renders the legend afresh and then blits it; PaintLegend may leave the previous
    // image if the draw lock is busy.
    LegendPaintBox = new TLegendPaintBox(LegendPanel, [this](QPainter& p) {
        PaintLegend();
        if (!fLegend.isNull())
            p.drawImage(0, 0, fLegend);
    });
    LegendPaintBox->setObjectName(QStringLiteral("LegendPaintBox"));
    LegendScrollBar = new QScrollBar(Qt::Vertical, LegendPanel);
    LegendScrollBar->setObjectName(QStringLiteral("LegendScrollBar"));
    LegendScrollBar->setRange(0, 1000);
    LegendScrollBar->setSingleStep(40);
    LegendScrollBar->setPageStep(80);
    auto* legend = new QHBoxLayout(LegendPanel);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(0);
    legend->addWidget(LegendPaintBox, 1);
    legend->addWidget(LegendScrollBar);
    LegendSplitter->addWidget(LegendPanel);
    LegendPanel->hide();
    LegendSplitter->setSizes({140, 382});

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(LegendSplitter, 1);
    middle->addWidget(RightPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(middle, 1);
    layout->addWidget(BottomPanel);

    MTrackTimer = new QTimer(this);
    MTrackTimer->setObjectName(QStringLiteral("MTrackTimer"));
    MTrackTimer->setInterval(100);
    BookmarksMenu = new QMenu(this);
    BookmarksMenu->setObjectName(QStringLiteral("BookmarksMenu"));

    // actionTriggered covers steps, pages and drags; sliderReleased ends a drag.
    for (QScrollBar* bar : {HorzScrollBar, VertScrollBar}) {
        bar->setRange(kPanMin, kPanMax);
        bar->setPageStep((kPanMax - kPanMin) / 16);
        bar->setSingleStep((kPanMax - kPanMin) / 16 / 16);
        const bool vertical = bar == VertScrollBar;
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, vertical](int action) { ScrollBarAction(vertical, action); });
        connect(bar, &QScrollBar::sliderReleased, this,
                [this, vertical] { ScrollBarReleased(vertical); });
    }
    connect(MagnifTrackBar, &QSlider::valueChanged, this, [this] { MagnifTrackBarChange(); });
    connect(MagnifButton, &QToolButton::clicked, this, [this] { MagnifButtonClick(); });
    connect(BookmarksButton, &QToolButton::clicked, this, [this] { BookmarksButtonClick(); });
    connect(MTrackTimer, &QTimer::timeout, this, [this] { MTrackTimerTimer(); });
    connect(LegendScrollBar, &QScrollBar::valueChanged, LegendPaintBox,
            qOverload<>(&QWidget::update));
    connect(LegendSplitter, &QSplitter::splitterMoved, this, [this] { LegendSplitterMoved(); });
    TrackBall->OnMove = [this](double dx, double dy) { TrackBallMove(dx, dy); };
    TrackBall->OnEndMove = [this] { TrackBallEndMove(); };
    TrackBall->OnZoomIn = [this] { TrackBallZoomIn(); };
    TrackBall->OnZoomOut = [this] { TrackBallZoomOut(); };
}

TMapNavigationFrame::~TMapNavigationFrame() {
    // The control's drawing holds the draw lock: it is stopped before the lock goes.
    if (MC) {
        // Called only for its effect of stopping the drawing.
        MC->wMap();
        MC->SetDrawLock(nullptr);
    }
}

// The control goes right of the legend in the splitter and takes all extra width; the middle
// button is routed to the frame's tracking handlers.
void TMapNavigationFrame::Setup(TMapControl1* AMapControl, bool AShowBookmarks) {
    MC = AMapControl;
    LegendSplitter->addWidget(MC);
    LegendSplitter->setStretchFactor(1, 1);
    MC->SetDrawLock(&DrawLock);
    BookmarksButton->setVisible(AShowBookmarks);
    MC->SetDrawingProgressControl(DrawingProgressPanel);
    MC->MouseMiddleDown = [this] { ReactMouseMiddleDown(); };
    MC->MouseMiddleMove = [this] { ReactMouseMiddleMove(); };
    MC->MouseMiddleUp = [this] { ReactMouseMiddleUp(); };
}

const TMap* TMapNavigationFrame::Map() const {
    return MC ? MC->rMap() : nullptr;
}

// Drops focus from the frame's own child widgets so keys go back to the map; the control keeps
// focus.
void TMapNavigationFrame::LeaveFocus() {
    QWidget* f = QApplication::focusWidget();
    if (f && isAncestorOf(f) && f != MC)
        f->clearFocus();
}

void TMapNavigationFrame::Beep() {
    if (fServices)
        fServices->Beep(500, 70);
    else
        QApplication::beep();
}

// ---- Magnifier

void TMapNavigationFrame::ShowMagnifValue() {
    const TMap* m = Map();
    if (!m)
        return;
    QPalette p = MagnifEdit->palette();
    if (fMagnifMode == mmSCALE) {
        // Scale mode shows the rounded map scale, blue when the zoom is not 1; zoom mode shows a
        // percentage, Zoom 1.25 showing "125".
        MagnifEdit->setText(QString::number(Round32(m->Scale())));
        // Blue tells that the view is zoomed; on the dark style a lighter blue stays legible.
        const QColor blue =
            fEditText.lightness() > 127 ? QColor(0x50, 0x90, 0xFF) : QColor(0, 0, 0xFF);
        p.setColor(QPalette::Text, MC->Zoom() != 1.0 ? blue : fEditText);
    } else {
        MagnifEdit->setText(QString::number(Round32(MC->Zoom() * 100)));
        p.setColor(QPalette::Text, fEditText);
    }
    MagnifEdit->setPalette(p);
}

void TMapNavigationFrame::SetMagnifMode(TMagnifMode Value) {
    fMagnifMode = Value;
    // HoldControls makes MagnifTrackBarChange only record positions while the slider is reset
    // here.
    HoldControls = true;
    MagnifButton->setText(Value == mmSCALE ? QStringLiteral("1:") : QStringLiteral("%"));
    if (const TMap* m = Map()) {
        ShowMagnifValue();
        // The scale slider runs reversed: position = maximum - index, so right means a smaller
        // scale number. Pool {500,1000,2000,5000} with scale 1500 gives index 1 and position 3 - 1
        // = 2.
        if (Value == mmSCALE) {
            MagnifTrackBar->setTickPosition(QSlider::TicksBelow);
            MagnifTrackBar->setTickInterval(2);
            const TArrayOfInteger& pool = m->ScalePool();
            MagnifTrackBar->setVisible(!pool.empty());
            if (!pool.empty()) {
                MagnifTrackBar->setMaximum(int(pool.size()) - 1);
                MagnifTrackBar->setValue(MagnifTrackBar->maximum() -
                                         FindFloorIndex(pool, m->Scale()));
            }
            MagnifSelStart = MagnifSelEnd = 0;
        } else {
            MagnifTrackBar->setVisible(true);
            MagnifTrackBar->setTickPosition(QSlider::TicksAbove);
            MagnifTrackBar->setTickInterval(1);
            MagnifTrackBar->setMaximum(std::max(int(fZoomPool.size()) - 1, 0));
            MagnifTrackBar->setValue(FindFloorIndex(fZoomPool, MC->Zoom() * 100));
            // With the default pool this index is 10, the entry 100.
            MagnifSelStart = MagnifSelEnd = FindFloorIndex(fZoomPool, 100);
        }
    }
    HoldControls = false;
}

void TMapNavigationFrame::MagnifButtonClick() {
    SetMagnifMode(fMagnifMode == mmSCALE ? mmZOOM : mmSCALE);
}

void TMapNavigationFrame::MagnifTrackBarChange() {
    const TMap* m = Map();
    const int pos = MagnifTrackBar->value();
    // A repeated position does nothing, which also swallows the signal raised when a held reset
    // sets the same value.
    if (!m || pos == PrevMagnifTrackPos)
        return;
    fIsNavigating = true;
    if (!HoldControls) {
        if (fMagnifMode == mmSCALE) {
            const TArrayOfInteger& pool = m->ScalePool();
            // Reverses the position back into a pool index, the inverse of SetMagnifMode.
            const int i = MagnifTrackBar->maximum() - pos;
            if (i >= 0 && i < int(pool.size())) {
                MC->SetScale(pool[size_t(i)]);
                ShowMagnifValue();
                if (LegendPanel->isVisible())
                    LegendPaintBox->update();
            }
        } else if (pos >= 0 && pos < int(fZoomPool.size())) {
            // Zoom mode: position 10 of the default pool gives 100 / 100 = 1.0.
            MC->SetZoom(fZoomPool[size_t(pos)] / 100.0);
            ShowMagnifValue();
        }
    }
    fIsNavigating = false;
    PrevMagnifTrackPos = pos;
    LeaveFocus();
}

// Returns true when the key is consumed; other keys go on into the edit. Enter applies only a
// changed text.
bool TMapNavigationFrame::MagnifEditKey(int Key) {
    const TMap* m = Map();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (m && MagnifEdit->isModified()) {
            bool ok = false;
            const double v = MagnifEdit->text().trimmed().toDouble(&ok);
            // Unparsable, zero, negative and NaN input beep and leave the view unchanged.
            if (!ok || !(v > 0)) {
                Beep();
                return true;
            }
            if (fMagnifMode == mmSCALE) {
                MC->SetScale(v);
                MC->wMap()->InsertScaleToPool(Round32(m->Scale()));
            } else {
                MC->SetZoom(v / 100);
                const int z = Round32(MC->Zoom() * 100);
                // A new percentage joins the sorted pool; 90 goes between 75 and 100.
                // SetMagnifMode then rebuilds the slider for the longer pool.
                if (!fZoomPool.empty() &&
                    std::find(fZoomPool.begin(), fZoomPool.end(), z) == fZoomPool.end()) {
                    fZoomPool.insert(std::upper_bound(fZoomPool.begin(), fZoomPool.end(), z), z);
                }
            }
            SetMagnifMode(fMagnifMode);
            MagnifEdit->setModified(false);
        }
        LeaveFocus();
        return true;
    }
    if (Key == Qt::Key_Escape) {
        ShowMagnifValue();
        MagnifEdit->setModified(false);
        LeaveFocus();
        return true;
    }
    return false;
}

bool TMapNavigationFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MagnifEdit && event->type() == QEvent::KeyPress)
        return MagnifEditKey(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

// ---- Scrolling

void TMapNavigationFrame::SyncControls(bool RefreshMagnifMode) {
    if (!Map())
        return;
    double x = 0, y = 0;
    MC->GetPanPos(x, y);
    HoldScroll = true;
    // With range -5000..5000, maximum - y + minimum is simply -y, so y 1200 sets the bar to -1200.
    VertScrollBar->setValue(VertScrollBar->maximum() - Round32(y) + VertScrollBar->minimum());
    HorzScrollBar->setValue(Round32(x));
    HoldScroll = false;
    if (RefreshMagnifMode)
        SetMagnifMode(fMagnifMode);
}

void TMapNavigationFrame::ScrollBarAction(bool Vertical, int Action) {
    const TMap* m = Map();
    if (!m || HoldScroll)
        return;
    // Only steps, pages and drags pan; other actions, such as jumps to the ends, are ignored.
    const bool tracking = Action == QAbstractSlider::SliderMove;
    if (Action != QAbstractSlider::SliderSingleStepAdd &&
        Action != QAbstractSlider::SliderSingleStepSub &&
        Action != QAbstractSlider::SliderPageStepAdd &&
        Action != QAbstractSlider::SliderPageStepSub && !tracking)
        return;
    // During a drag layers marked PanHide are skipped for quicker drawing.
    MC->SetHideNoPan(tracking);
    const QScrollBar* moved = Vertical ? VertScrollBar : HorzScrollBar;
    // In actionTriggered the slider position already holds the move while value() does not yet, so
    // the moved bar reads sliderPosition and the other bar its value.
    const int pos = moved->sliderPosition();
    const double x = Vertical ? HorzScrollBar->value() : pos;
    const double y =
        Vertical ? VertScrollBar->maximum() - pos + VertScrollBar->minimum()
                 : VertScrollBar->maximum() - VertScrollBar->value() + VertScrollBar->minimum();
    MC->PanTo(x, y);
    fIsNavigating = tracking;
    // In true-centre mode the bars are refilled from the control's actual pan position after each
    // step.
    if (m->ScrollMode() == smTRUECENTER && !tracking)
        SyncControls(false);
    LeaveFocus();
}

void TMapNavigationFrame::ScrollBarReleased(bool Vertical) {
    if (!Map())
        return;
    // The drag ends, so hidden layers come back and the final position is panned to.
    MC->SetHideNoPan(false);
    const QScrollBar* moved = Vertical ? VertScrollBar : HorzScrollBar;
    const int pos = moved->value();
    const double x = Vertical ? HorzScrollBar->value() : pos;
    const double y = VertScrollBar->maximum() - VertScrollBar->value() + VertScrollBar->minimum();
    MC->PanTo(x, y);
    fIsNavigating = false;
    if (Map()->ScrollMode() == smTRUECENTER)
        SyncControls(false);
    LeaveFocus();
}

// ---- Keys, wheel, middle button

int TMapNavigationFrame::ReactKeyDown(int Key, Qt::KeyboardModifiers Shift,
                                      TMouseMarker* MarkerForReinit) {
    if (!Map() || MagnifEdit->hasFocus())
        return Key;
    fIsNavigating = true;
    int dx = 0, dy = 0;
    switch (Key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Home:
        dx = -1, dy = -1;
        break;
    case Qt::Key_End:
        dx = -1, dy = 1;
        break;
    case Qt::Key_PageUp:
        dx = 1, dy = -1;
        break;
    case Qt::Key_PageDown:
        dx = 1, dy = 1;
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!(Shift & Qt::KeypadModifier))
            return Key;
        MagnifTrackBar->setValue(MagnifTrackBar->value() + (Key == Qt::Key_Plus ? 1 : -1));
        return 0;
    default:
        return Key;
    }
    TDoublePoint geo;
    bool geoValid = false;
    QPoint cursorBefore;
    // With a marker, the mouse's geographic point is kept under the cursor after the pan, and the
    // cursor's screen shift is passed to the marker.
    if (MarkerForReinit) {
        geoValid = MC->GetMouseGeoPos(geo);
        cursorBefore = QCursor::pos();
    }
    // Ctrl pans one single step (39), otherwise one page step (625), in scroll bar units.
    const bool fine = Shift & Qt::ControlModifier;
    const int h = fine ? HorzScrollBar->singleStep() : HorzScrollBar->pageStep();
    const int v = fine ? VertScrollBar->singleStep() : VertScrollBar->pageStep();
    MC->PanBy(dx * h, dy * v);
    SyncControls(false);
    if (MarkerForReinit && geoValid && MC->SetMouseGeoPos(geo)) {
        const QPoint d = QCursor::pos() - cursorBefore;
        MarkerForReinit->ReInit(d.x(), d.y());
    }
    return 0;
}

void TMapNavigationFrame::ReactKeyUp() {
    if (MC && MC->HideNoPan()) {
        MC->SetHideNoPan(false);
        MC->update();
    }
    fIsNavigating = false;
}

void TMapNavigationFrame::MoveMouseWheel(double Fact) {
    // Each notch moves the zoom slider one step; Fact is rounded.
    MagnifTrackBar->setValue(MagnifTrackBar->value() + int(std::lround(Fact)));
}

void TMapNavigationFrame::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Wheel turns outside the map are accepted but ignored.
    if (!MC || !MC->rect().contains(MC->mapFromGlobal(event->globalPosition().toPoint())))
        return;
    // Touchpads send small deltas: they add up to notches of 120.
    fWheelRemainder += event->angleDelta().y();
    // Division truncates toward zero: three deltas of 40 make one step, and -130 gives -1 with -10
    // kept.
    const int steps = fWheelRemainder / 120;
    fWheelRemainder -= steps * 120;
    if (steps != 0)
        MoveMouseWheel(steps);
}

void TMapNavigationFrame::ReactMouseMiddleDown() {
    fIsNavigating = true;
    // The cursor shape is saved for ReactMouseMiddleUp; the grab keeps moves coming outside the
    // control, and the timer pans every 100 ms.
    MTrackingSaveCursor = MC->cursor().shape();
    MC->setCursor(Qt::SizeAllCursor);
    MTrackInitialPos = MTrackPrevPos = MC->MouseInfo().InitialPos;
    MTracking = true;
    MC->grabMouse();
    MTrackTimer->start();
}

void TMapNavigationFrame::MTrackTimerTimer() {
    if (!MTracking || !MC)
        return;
    const TPoint p = MC->MouseInfo().CurrentPos;
    // Works like a joystick: the offset from the anchor sets the pan speed per tick, for example
    // dx 30 giving 3 millimetres. Offsets under 2 pixels in both axes do nothing.
    const int dx = p.x - MTrackInitialPos.x, dy = p.y - MTrackInitialPos.y;
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return;
    TrackBallMove(dx * 0.1, dy * 0.1);
    const int mx = p.x - MTrackPrevPos.x, my = p.y - MTrackPrevPos.y;
    // When the pointer moves back toward the anchor on either axis, the anchor moves halfway to
    // it, for example from x 100 with the pointer at 140 to 120, so the pan slows quickly.
    if ((mx > 0 && dx < 0) || (mx < 0 && dx > 0) || (my > 0 && dy < 0) || (my < 0 && dy > 0))
        MTrackInitialPos = {Round32(MTrackInitialPos.x * 0.5 + p.x * 0.5),
                            Round32(MTrackInitialPos.y * 0.5 + p.y * 0.5)};
    MTrackPrevPos = p;
}

void TMapNavigationFrame::ReactMouseMiddleUp() {
    MC->releaseMouse();
    MTrackTimer->stop();
    fIsNavigating = false;
    MTracking = false;
    // Restores the saved cursor, and TrackBallEndMove redraws with every layer.
    MC->setCursor(MTrackingSaveCursor);
    TrackBallEndMove();
}

// ---- Track ball

void TMapNavigationFrame::TrackBallMove(double dX, double dY) {
    if (!Map())
        return;
    fIsNavigating = true;
    LeaveFocus();
    // Pan-hidden layers stay off while the ball moves; TrackBallEndMove brings them back.
    MC->SetHideNoPan(true);
    MC->PanByMilimeters(dX, dY);
    SyncControls(false);
}

void TMapNavigationFrame::TrackBallEndMove() {
    if (!Map())
        return;
    MC->SetHideNoPan(false);
    MC->update();
    fIsNavigating = false;
}

void TMapNavigationFrame::TrackBallZoomIn() {
    if (!Map())
        return;
    LeaveFocus();
    MagnifTrackBar->setValue(MagnifTrackBar->value() + 1);
}

void TMapNavigationFrame::TrackBallZoomOut() {
    if (!Map())
        return;
    MagnifTrackBar->setValue(MagnifTrackBar->value() - 1);
    fIsNavigating = false;
}

// ---- View modes and selection

void TMapNavigationFrame::SetViewMode(TMapViewMode Value) {
    if (!MC)
        return;
    MC->SetViewMode(Value);
    // Print preview forces zoom mode. ZoomModeForced ensures that leaving preview restores scale
    // mode only when preview forced the change.
    if (Value == vmPRINTPREVIEW) {
        if (fMagnifMode == mmSCALE) {
            SetMagnifMode(mmZOOM);
            ZoomModeForced = true;
        }
    } else {
        if (ZoomModeForced)
            SetMagnifMode(mmSCALE);
        ZoomModeForced = false;
    }
}

void TMapNavigationFrame::CenterToSelection(bool MoreZoom) {
    if (!Map())
        return;
    bool already = false;
    MC->wMap()->SelectionCenterTo(already);
    // When the selection is already centred, MoreZoom zooms in one slider step instead.
    if (already && MoreZoom) {
        MagnifTrackBar->setValue(MagnifTrackBar->value() + 1);
        return;
    }
    MC->update();
    SyncControls(true);
}

void TMapNavigationFrame::FocusToPrintPage(double LeePct) {
    if (!Map())
        return;
    const QSize lm = MC->GetlmClientSize();
    const TPageInfoRecord& page = MC->PageInfo();
    // Fits the page's physical size along the client's shorter side, scaled by LeePct. Width 2000
    // against lmPhySize.x 2100 gives about 0.952; LeePct 90 gives about 0.857. max with 1 avoids
    // division by zero.
    const double z = lm.width() <= lm.height()
                         ? double(lm.width()) / std::max(page.lmPhySize.x, 1)
                         : double(lm.height()) / std::max(page.lmPhySize.y, 1);
    MC->SetZoom(z * LeePct / 100);
    MC->PanToPage(0, 0);
    SyncControls(true);
}

// ---- Bookmarks

void TMapNavigationFrame::BuildBookmarksMenu() {
    // The menu is rebuilt at each opening: data 0 is the editor, enabled only when bookmarks
    // exist, and data 1 adds one.
    BookmarksMenu->clear();
    const TMap* m = Map();
    QAction* edit = BookmarksMenu->addAction(QStringLiteral("Znaczniki..."));
    edit->setData(0);
    edit->setEnabled(m && !m->Bookmarks().empty());
    connect(edit, &QAction::triggered, this, [this] { AddBookmarkHere(false); });
    BookmarksMenu->addSeparator();
    if (m)
        for (int i = 0; i < int(m->Bookmarks().size()); ++i) {
            QAction* a = BookmarksMenu->addAction(m->Bookmarks()[size_t(i)].Name);
            connect(a, &QAction::triggered, this, [this, i] {
                const TMap* map = Map();
                // The captured index is checked against the bookmarks at click time, and the
                // bookmark is copied before navigating.
                if (!map || i >= int(map->Bookmarks().size()))
                    return;
                const TMapBookmark b = map->Bookmarks()[size_t(i)];
                MC->GotoBookmark(b);
                SyncControls(true);
            });
        }
    BookmarksMenu->addSeparator();
    QAction* add = BookmarksMenu->addAction(QStringLiteral("Nowy..."));
    add->setData(1);
    connect(add, &QAction::triggered, this, [this] { AddBookmarkHere(true); });
}

void TMapNavigationFrame::BookmarksButtonClick() {
    if (!Map())
        return;
    BuildBookmarksMenu();
    BookmarksMenu->popup(BookmarksButton->mapToGlobal(QPoint(0, 0)));
}

void TMapNavigationFrame::AddBookmarkHere(bool Adding) {
    const TMap* m = Map();
    if (!m)
        return;
    TDoublePoint centre;
    // A new bookmark needs the map's centre; without one the user is told and nothing opens.
    if (Adding && !m->GetWhateverCenterGeo(centre)) {
        const QString text = QStringLiteral("Znacznik nie dodany (nie można znaleźć środka mapy)");
        if (fServices)
            fServices->ShowMessage(this, text);
        return;
    }
    TMapBookmarkDialog& d = MapBookmarkDialog();
    d.SetServices(fServices);
    d.Setup(m->Bookmarks(), Adding);
    const int result = fServices ? fServices->ExecDialog(d) : d.exec();
    if (result != QDialog::Accepted)
        return;
    TArrayOfMapBookmark list = d.Bookmarks();
    // When adding, the dialog's last entry gets the current centre, scale and control size. The
    // whole edited list then replaces the map's bookmarks.
    if (Adding && !list.empty()) {
        TMapBookmark& b = list.back();
        b.Center = centre;
        b.Scale = m->Scale();
        b.ControlWidth = MC->width();
        b.ControlHeight = MC->height();
    }
    TMap* w = MC->wMap();
    w->ClearBookmarks();
    for (const TMapBookmark& b : list)
        w->AddBookmark(b);
}

// ---- Legend

void TMapNavigationFrame::SetLegendVisible(bool Visible) {
    LegendPanel->setVisible(Visible);
}

void TMapNavigationFrame::PaintLegend() {
    const TMap* m = Map();
    if (!m)
        return;
    // The drawing thread holds the lock around each layer: the legend waits for a free moment
    // instead of holding up the window.
    std::unique_lock<std::mutex> lock(DrawLock, std::try_to_lock);
    // Busy lock: a repaint is retried after 50 ms and fLegend keeps its last image meanwhile.
    if (!lock.owns_lock()) {
        QTimer::singleShot(50, LegendPaintBox, qOverload<>(&QWidget::update));
        return;
    }
    QPalette p = LegendPanel->palette();
    const uint32_t c = m->BackColor;
    // BackColor is unpacked with red in the low byte, so 0x00FF0000 gives blue.
    p.setColor(QPalette::Window,
               QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    LegendPanel->setPalette(p);
    const QSize size = LegendPaintBox->size().expandedTo(QSize(1, 1));
    std::unique_ptr<TBitmapViewport> vp =
        TBitmapViewport::CreatePx(size.width(), size.height(), std::max(logicalDpiX(), 1), 24);
    // The legend scroll value shifts the origin upward, and the control's zoom sizes the legend.
    vp->SetMapping(mmAnisotropic, 0, -LegendScrollBar->value());
    vp->SetZoom(MC->Zoom());
    m->DrawLegend(*vp, 0, 0, false);
    if (auto* raster = dynamic_cast<RasterBackend*>(vp->Bitmap))
        fLegend = raster->Image().copy();
}

void TMapNavigationFrame::LegendSplitterMoved() {
    // Dragging the legend to its minimum width of 32 hides it.
    if (LegendPanel->isVisible() && LegendPanel->width() <= 32)
        LegendPanel->hide();
}

} // namespace corvane
