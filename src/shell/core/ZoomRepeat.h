#pragma once
// The zoom and turn repeat of the main window's views, free of widgets: a held zoom
// button moves the zoom bar by one unit per tick; a Ctrl + right drag in a view zooms by
// the distance from the press, in fractions of a bar unit that add up both ways; a left
// drag turns (or, with Ctrl, moves) the picked part by the mouse's steps. The window asks
// this object what each press, move, release and tick does, and carries it out (the
// timer, the mouse capture, the cursor, the bar, the idle redraw).

#include <cstdint>
#include <optional>

class ZoomRepeat {
public:
    // What repeats: nothing, a zoom button held, a zoom drag in a view.
    enum RepeatKind : int32_t { None = 0, Button = 1, Drag = 2 };
    // The drag in a view: none, move (Ctrl), turn.
    enum DragKind : int32_t { NoDrag = 0, Move = 1, Turn = 2 };

    // The zoom drag's step per pixel from the press, and the lowest point of a view that
    // counts as its own (above the view, and far below it, counts as its top edge).
    static constexpr float kStepPerPixel = 0.01f;
    static constexpr int kMaxY = 5000;

    int32_t Mode() const { return mode_; }
    float Step() const { return step_; }
    int32_t OutDirection() const { return out_; }  // 0 in, 1 out
    int32_t DragMode() const { return drag_; }

    // A zoom button pressed (`out`: Zoom Out); only the left button counts. True when the
    // repeat starts (its timer and the idle redraw go on).
    bool PressButton(bool leftButton, bool out);
    // A zoom button released; only the left button counts. True when the repeat stops.
    bool ReleaseButton(bool leftButton);
    // A Ctrl + right press in a view at (x, y), the zoom bar at `barPosition`.
    void BeginZoomDrag(int barPosition, int x, int y);
    // A left press in a view at (x, y): a move with Ctrl, else a turn.
    void BeginDrag(bool ctrl, int x, int y);
    // The right button released: true when a repeat was running (its timer stops).
    bool StopRepeat();
    // The left button released: the drag ends.
    void EndLeftDrag() { drag_ = NoDrag; }
    // A drag ends however it ends (the capture is lost, the aircraft closes): true when a
    // zoom drag was running (its timer stops). Whether anything was dragging is asked
    // before, with Dragging().
    bool EndDrag();
    bool Dragging() const { return drag_ != NoDrag || mode_ == Drag; }

    // The mouse moved to (x, y) during a zoom drag: the step grows with the distance from
    // the press, upward zooms in and downward out (no move keeps the direction).
    void ZoomDragMove(int x, int y);
    // The mouse moved to (x, y) during a drag (or with no button): the step since the
    // last point, which becomes (x, y).
    struct Delta {
        int dx = 0, dy = 0;
    };
    Delta DragMove(int x, int y);

    // One tick of the repeat, the bar at `barPosition` (its lowest `barMinimum`, its
    // nearest `nearest`): the bar's new position, nothing when no repeat runs. A button
    // moves the bar by whole steps; a drag's fractions add up and stay within the bar.
    std::optional<int> Tick(int barPosition, int barMinimum, int nearest);

private:
    int32_t mode_ = None;
    float step_ = 0.01f;
    int32_t out_ = 0;
    int32_t drag_ = NoDrag;
    int lastX_ = 0, lastY_ = 0;
    int anchorY_ = 0;  // where the zoom drag began
    double dragPosition_ = 0;  // the zoom drag's bar position, with its fraction
};
