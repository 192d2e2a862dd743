#pragma once

#include <QLabel>
#include <QPoint>

#include <functional>

namespace corvane {

// A small picture that turns drags into moves and clicks into zooms. Every move reports the
// displacement since the press: the pointer is put back where it was pressed, and where the
// platform does not let a program move the pointer the displacement since the last move is given.
class TTrackBall : public QLabel {
public:
    explicit TTrackBall(QWidget* parent = nullptr);

    std::function<void()> OnZoomIn;
    std::function<void()> OnZoomOut;
    std::function<void(double dX, double dY)> OnMove;
    std::function<void()> OnEndMove;

    bool Tracking = false;
    bool Moved = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint InitialPos;
    Qt::MouseButton InitialButton = Qt::NoButton;
};

} // namespace corvane
