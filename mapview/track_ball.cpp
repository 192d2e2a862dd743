/*
 * Implements the track ball label: a left-button press starts tracking, each move reports the
 * offset from the press point through OnMove and warps the pointer back there, and the release
 * either ends a drag through OnEndMove or, when nothing moved, calls OnZoomIn for the left button
 * and OnZoomOut for the right. Tracking, Moved and InitialButton carry the gesture across the
 * three handlers and are reset on the matching release.
 */
#include "mapview/track_ball.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace corvane {

namespace {

// Draws the 22-pixel ball: a radial gradient lit from the upper left, inside a thin dark outline.
QPixmap BallPicture() {
    QPixmap p(22, 22);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(8, 8), 14);
    shade.setColorAt(0, QColor(0xFF, 0xD0, 0x90));
    shade.setColorAt(1, QColor(0xFF, 0x80, 0x00));
    g.setBrush(shade);
    g.setPen(QColor(0x80, 0x40, 0x00));
    g.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    return p;
}

} // namespace

TTrackBall::TTrackBall(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("TrackBall"));
    setPixmap(BallPicture());
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void TTrackBall::mousePressEvent(QMouseEvent* event) {
    // A second press during a drag is ignored, so the drag's button and start point stay fixed.
    if (Tracking)
        return;
    InitialButton = event->button();
    InitialPos = event->position().toPoint();
    // Only the left button starts tracking; a right press is still remembered so its release can
    // zoom out.
    if (event->button() == Qt::LeftButton)
        Tracking = true;
}

void TTrackBall::mouseMoveEvent(QMouseEvent* event) {
    if (!Tracking)
        return;
    const QPoint pos = event->position().toPoint();
    double dx = pos.x() - InitialPos.x(), dy = pos.y() - InitialPos.y();
    if (dx == 0 && dy == 0)
        return;
    Moved = true;
    // At the screen's edge the pointer cannot go on: the ball keeps moving three times faster.
    const QPoint global = event->globalPosition().toPoint();
    if (const QScreen* s = screen()) {
        const QRect g = s->geometry();
        // Only forward steps no larger than the ball itself, made within two pixels of the right
        // or bottom screen edge, are tripled; e.g. dx 5 becomes 15.
        if (dx > 0 && dx <= width() && global.x() > g.right() - 2)
            dx *= 3;
        if (dy > 0 && dy <= height() && global.y() > g.bottom() - 2)
            dy *= 3;
    }
    if (OnMove) {
        if (event->modifiers() & Qt::ControlModifier)
            OnMove(dx / 4, dy / 4);
        else
            OnMove(dx, dy);
    }
    const QPoint home = mapToGlobal(InitialPos);
    QCursor::setPos(home);
    // If the warp did not take, later offsets are measured from this position, so moves become
    // step by step.
    if (QCursor::pos() != home)
        InitialPos = pos;
}

void TTrackBall::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing a button other than the one pressed leaves the gesture running.
    if (event->button() != InitialButton)
        return;
    QCursor::setPos(mapToGlobal(rect().center()));
    if (Moved) {
        if (OnEndMove)
            OnEndMove();
    } else if (InitialButton == Qt::LeftButton) {
        if (OnZoomIn)
            OnZoomIn();
    } else if (InitialButton == Qt::RightButton) {
        if (OnZoomOut)
            OnZoomOut();
    }
    Tracking = false;
    Moved = false;
}

} // namespace corvane
