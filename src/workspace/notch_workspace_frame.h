#pragma once

#include "character/pose_curve.h"
#include "workspace/notch_workspace_notice.h"
#include "workspace/notch_workspace_tab.h"
#include "workspace/notch_workspace_timing.h"

#include <QList>
#include <QSizeF>

#include <optional>
#include <variant>

namespace pindle {

// What the workspace's shape shows: a notice, a tab of the expanded
// workspace, or nothing.
class NotchWorkspaceContent
{
public:
    NotchWorkspaceContent() = default;
    static NotchWorkspaceContent none() { return {}; }
    static NotchWorkspaceContent notice(NotchWorkspaceNotice notice) { return NotchWorkspaceContent(std::move(notice)); }
    static NotchWorkspaceContent workspace(NotchWorkspaceTab tab) { return NotchWorkspaceContent(tab); }

    bool isNone() const { return std::holds_alternative<std::monostate>(value_); }
    const NotchWorkspaceNotice* notice() const { return std::get_if<NotchWorkspaceNotice>(&value_); }
    std::optional<NotchWorkspaceTab> tab() const
    {
        if (const NotchWorkspaceTab* tab = std::get_if<NotchWorkspaceTab>(&value_))
            return *tab;
        return std::nullopt;
    }

    friend bool operator==(const NotchWorkspaceContent&, const NotchWorkspaceContent&) = default;

private:
    explicit NotchWorkspaceContent(NotchWorkspaceNotice notice) : value_(std::move(notice)) {}
    explicit NotchWorkspaceContent(NotchWorkspaceTab tab) : value_(tab) {}

    std::variant<std::monostate, NotchWorkspaceNotice, NotchWorkspaceTab> value_;
};

// The animated shape of the workspace at one moment. Sizes are points.
struct NotchWorkspaceFrame
{
    QSizeF size;
    double content = 0; // presence of the content: 0 at rest, 1 when shown
    double arrival = 1; // the shown content's entrance: 1 once it has arrived
    NotchWorkspaceContent shows;
    double shake = 0; // the alarm's sideways offset

    // Exact, field by field (QSizeF's own comparison is fuzzy, and a frame
    // that moved by a hair is still a new frame to draw).
    friend bool operator==(const NotchWorkspaceFrame& a, const NotchWorkspaceFrame& b)
    {
        return a.size.width() == b.size.width() && a.size.height() == b.size.height() && a.content == b.content
               && a.arrival == b.arrival && a.shake == b.shake && a.shows == b.shows;
    }
};

// What a step announces as playback reaches it.
enum class NotchWorkspaceCue { retracting, buzz };

// One move of the workspace toward a frame.
struct NotchWorkspaceStep
{
    NotchWorkspaceFrame frame;
    double duration = 0;
    PoseCurve curve = PoseCurve::instant();
    std::optional<NotchWorkspaceCue> cue;
    double settle = 0;  // seconds after `duration` before the next step starts
    double stretch = 0; // the width runs its curve over duration × (1 − stretch)
    bool lands = false; // the eased progress never passes 1

    // The way from the frame on screen to the frame a state rests at: the
    // old content fades out, what the frame shows is swapped, the size moves
    // on a curve chosen by state and direction, and the new content fades in
    // or (with `arrives`) makes its entrance again. Nothing when nothing
    // changes. Under reduced motion nothing springs and no step lasts longer
    // than `timing.reducedMotion`.
    static QList<NotchWorkspaceStep> makeSteps(const NotchWorkspaceFrame& current, const NotchWorkspaceFrame& target,
                                               NotchWorkspaceState state, bool arrives,
                                               const NotchWorkspaceTiming& timing, bool reduceMotion);
    // The alarm's shaking of `frame`: `alarmBuzzes` rounds of `alarmShakes`
    // swings that die down, each round starting with a buzz cue, then a rest.
    static QList<NotchWorkspaceStep> alarmShake(const NotchWorkspaceFrame& frame, const NotchWorkspaceTiming& timing,
                                                bool reduceMotion);

    friend bool operator==(const NotchWorkspaceStep&, const NotchWorkspaceStep&) = default;
};

using NotchWorkspaceSteps = QList<NotchWorkspaceStep>;

// A step list laid out in time from the frame on screen: each segment starts
// where the one before it ended (its actual end, a spring that has not quite
// settled included), so consecutive moves join without a jump.
struct NotchWorkspaceTimeline
{
    struct Segment
    {
        double start = 0; // seconds from the timeline's start
        NotchWorkspaceStep step;
        NotchWorkspaceFrame from;

        // The frame `t` seconds after the timeline's start.
        NotchWorkspaceFrame sample(double t) const;

        friend bool operator==(const Segment&, const Segment&) = default;
    };

    QList<Segment> segments;
    double duration = 0;
    NotchWorkspaceFrame startFrame;

    static NotchWorkspaceTimeline make(const NotchWorkspaceSteps& steps, const NotchWorkspaceFrame& start);

    // The frame at `t`; exactly the last step's frame from the timeline's end on.
    NotchWorkspaceFrame sample(double t) const;

    friend bool operator==(const NotchWorkspaceTimeline&, const NotchWorkspaceTimeline&) = default;
};

} // namespace pindle
