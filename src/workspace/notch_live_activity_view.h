#pragma once

#include "paper/motion_curves.h"
#include "workspace/notch_live_activity.h"
#include "workspace/notch_workspace_timing.h"

#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pindle {

// The small indicator beside the resting notch: a running timer, a coding
// agent at work or waiting, the caps-lock state, or the timer dial's minutes.
// A changed icon or text materialises in place of the old one; the dial's
// minutes roll on a spring. It keeps only that local animation state; times
// are the host's frame-clock seconds, and `wallNow` the clock the texts read.
class NotchLiveActivityView
{
public:
    struct Keys
    {
        QString icon;
        QString text;
        friend bool operator==(const Keys&, const Keys&) = default;
    };
    static Keys keysOf(const NotchLiveActivity& activity);
    // What a screen reader says: "Timer running", "Codex is waiting for
    // you", "Caps Lock is on", "Timer: 25 minutes", …
    static QString accessibleLabel(const NotchLiveActivity& activity);
    // What a screen reader says at `wallNow`: the label, then the running
    // time when one shows ("Timer running, 4:59", "Codex is working, 2:05").
    static QString spokenText(const NotchLiveActivity& activity, const QDateTime& wallNow);
    // The text shown at `wallNow` ("4:59", "?", "ON", "25 min"); empty for an
    // agent without a start.
    static QString text(const NotchLiveActivity& activity, const QDateTime& wallNow);
    // When the shown text next changes by itself (the next whole second of
    // a countdown or an elapsed time); none for texts that do not tick.
    static std::optional<QDateTime> nextTick(const NotchLiveActivity& activity, const QDateTime& wallNow);
    static QFont liveFont(bool spread);

    void setTiming(const NotchWorkspaceTiming& timing) { timing_ = timing; }
    void setReduceMotion(bool reduceMotion) { reduceMotion_ = reduceMotion; }
    // Shows `activity` from frame time `now`.
    void show(const NotchLiveActivity& activity, double now);
    const std::optional<NotchLiveActivity>& activity() const { return current_; }
    // True while a transition or the dial's roll still moves.
    bool isAnimating(double now) const;

    void paint(QPainter& painter, const QRectF& rect, bool isSpread, const QDateTime& wallNow, double now) const;
    // Where the text goes, for a per-second repaint of that rectangle only.
    QRectF textRect(const QRectF& rect, bool isSpread, const QDateTime& wallNow) const;
    // What a once-a-second tick repaints: the text before and after it, as a
    // countdown can lose a digit.
    QRect tickedRect(const QRectF& rect, bool isSpread, const QDateTime& wallNow) const;

private:
    NotchWorkspaceTiming timing_;
    bool reduceMotion_ = false;
    std::optional<NotchLiveActivity> current_;
    std::optional<NotchLiveActivity> previous_;
    double iconChanged_ = -1e9;
    double textChanged_ = -1e9;
    bool iconReplaced_ = false;
    bool textReplaced_ = false;
    int rolledFrom_ = 0; // the dial's minutes before the roll
    SpringValue roll_{1};
};

// What the compact housing shows when a timer has ended: a lit clock with the
// current time and a blinking colon, "TIME'S UP", the timer's length and
// "Click to stop".
namespace NotchAlarmClockView {

// Paints into `rect`, the notch's height left clear at the top.
void paint(QPainter& painter, const QRectF& rect, int minutes, qreal notchHeight, bool reduceMotion,
           const QDateTime& wallNow);
// "Time's up. Your 5-minute timer has ended."
QString accessibleLabel(int minutes);
// Whether the colon is lit at `wallNow`: always with reduced motion, else on
// even seconds.
bool colonLit(const QDateTime& wallNow, bool reduceMotion);

} // namespace NotchAlarmClockView

} // namespace pindle
