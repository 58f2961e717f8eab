#pragma once

#include "platform/pointer_asking.h"
#include "platform/pointer_motion_watching.h"
#include "platform/scheduler.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

// Follows the mouse pointer anywhere on screen, over other applications'
// windows too, and hands each new position to its owner. It looks at the
// pointer only while started, and it reports only when the pointer moved, so
// clicks alone report nothing.
//
// Each look is a round trip to the display server. Given a way to hear of
// moves (`motion`), it looks only after one: at once for the first, then,
// deaf to further moves, once a frame for as long as the pointer is found
// moving; two frames without a move make it listen again (and look once
// more, for a move made before the display heard that), so a moving pointer
// costs one look a frame however many moves the mouse sends, and a pointer
// left alone wakes nothing. Given a way to ask without waiting (`asking`,
// reading where `position` does), each frame's look collects the answer to
// the question the frame before asked and asks again, so following a moving
// pointer wakes the program once a frame, with positions a frame old; a
// move after a stillness is still looked at at once. A program that moves the pointer itself (a
// warp) is not told of as a move: the owner's windows hear
// of the pointer entering, crossing or leaving them, warps too, and pass that
// on through `pointerMayHaveMoved`. Without a way to hear of moves, or when
// it cannot watch or breaks off, it polls: about
// once a frame while the pointer moves, and once it has stood still for
// `settleAfter`, every `stillInterval` until it moves again; the first move
// found brings back a look every frame. The slower rate is still quicker
// than a hand can move onto something and press, so whatever follows these
// reports (which part of the screen takes the mouse) is right before the
// press comes.
//
// Positions are in Qt's global coordinates (device-independent pixels, y
// growing downwards from the top-left of the virtual desktop).
class PointerMonitor
{
public:
    using Handler = std::function<void(QPointF)>;
    using Position = std::function<QPointF()>;

    // `position` reads the pointer; by default the system pointer, read on
    // the connection that watches its moves where there is one.
    explicit PointerMonitor(Scheduler& scheduler, Position position = systemPosition(),
                            std::unique_ptr<PointerMotionWatching> motion = nullptr,
                            std::unique_ptr<PointerAsking> asking = nullptr);
    ~PointerMonitor();

    PointerMonitor(const PointerMonitor&) = delete;
    PointerMonitor& operator=(const PointerMonitor&) = delete;

    static Position systemPosition();
    // How this display tells of the system pointer's moves; null where it
    // cannot (then the pointer is polled).
    static std::unique_ptr<PointerMotionWatching> systemMotion();
    // How the system pointer is asked for without waiting, where
    // `systemPosition` reads it; null where it cannot be.
    static std::unique_ptr<PointerAsking> systemAsking();

    // Stops any tracking, then reports the current position at once and every
    // later move to `handler`.
    void start(Handler handler);
    // Stops reporting; the handler is dropped.
    void stop();
    bool isTracking() const { return tracking_; }
    // Whether moves are heard of rather than polled for.
    bool isWatchingMotion() const { return watching_; }
    // The pointer entered, moved over or left one of the owner's windows:
    // looks as after a move told of (at most once a frame; while the looks
    // are asked without waiting, at once, since their answers are a frame
    // old). This is how a warp is found, since watching motion does not tell
    // of it.
    void pointerMayHaveMoved();

    // How long the owner can do without news of the pointer found at a
    // position: where nothing near it reacts to the pointer, a hand takes a
    // while to get to anything that does. While the pointer moves there,
    // the looks are spaced out by that, less the age of the last answer
    // (asked without waiting, it tells where the pointer was a gap ago),
    // between a frame and `longestGap`. A crossing of the owner's windows
    // is looked at at once all the same.
    using Leeway = std::function<Scheduler::Duration(QPointF)>;
    void setLeeway(Leeway leeway) { leeway_ = std::move(leeway); }

    using PressHandler = std::function<void(const PointerPress&)>;
    // Hands every mouse button press anywhere on screen to `handler`, apart
    // from tracking, until `stopWatchingPresses`. False, and nothing is
    // handed, where the display cannot tell of presses.
    bool watchPresses(PressHandler handler);
    void stopWatchingPresses();
    bool isWatchingPresses() const { return watchingPresses_; }

    // Between looks while the pointer moves (about a frame).
    static constexpr Scheduler::Duration interval{16};
    // Between looks once the pointer has stood still for `settleAfter`.
    static constexpr Scheduler::Duration stillInterval{50};
    static constexpr Scheduler::Duration settleAfter{500};
    // The longest gap between looks at a moving pointer far from everything.
    static constexpr Scheduler::Duration longestGap{100};

private:
    // Reads the pointer and reports it if it moved; whether it did.
    bool look();
    void report(QPointF position);
    void poll();
    void lookEvery(Scheduler::Duration between);
    void moved();
    void lookAfterMove();
    void followMoves();
    void lookInFrame();
    // The frame's look: whether it found the pointer moved; none when it
    // only asked, or the answer is late.
    std::optional<bool> frameLook();
    void listenAgain();
    // The gap to the next look at the moving pointer.
    Scheduler::Duration frameGap() const;
    void lookEveryFrameGap(Scheduler::Duration gap);
    void lookBetweenFrames();
    void endAsking();
    void motionLost();

    static constexpr int settleLooks = int(settleAfter / interval);

    Scheduler& scheduler_;
    Position position_;
    std::unique_ptr<PointerMotionWatching> motion_;
    std::unique_ptr<PointerAsking> asking_;
    Handler handler_;
    std::optional<QPointF> last_;
    bool tracking_ = false;
    bool watching_ = false;
    bool watchingPresses_ = false;
    WaitHandle poll_;
    // Polling: looks in a row that found the pointer where it was.
    int stillLooks_ = 0;
    bool slow_ = false;
    // Watching: a look each frame while the pointer keeps moving, and the
    // frames in a row it was found where it was.
    WaitHandle frame_;
    Scheduler::Duration frameGap_ = interval;
    // When the pointer was where it was last found, and when the open
    // question was asked.
    Scheduler::TimePoint foundAt_{};
    Scheduler::TimePoint askedAt_{};
    Leeway leeway_;
    int stillFrames_ = 0;
    // In a run of looks asked without waiting, and whether a question is
    // open.
    bool askingRun_ = false;
    bool asked_ = false;
    bool lookedBetweenFrames_ = false;
    static constexpr int stillFramesBeforeListening = 2;
};

} // namespace pindle
