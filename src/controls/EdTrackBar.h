#pragma once
// TEdTrackBar: a track bar that tells its mouse presses, moves and releases.

#include <QSlider>

#include <functional>

class TEdTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TEdTrackBar(QWidget* parent = nullptr);

    // Called after the track bar's own handling; each may be left empty.
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
