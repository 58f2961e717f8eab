#pragma once

#include "platform/scheduler.h"
#include "workspace/notch_live_activity_view.h"

#include <QDateTime>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

namespace pindle {

class LivingNotchModel;
class NotchWorkspaceModel;

// The live activity in the ears of a notch that rests open: the running
// timer, the agent at work, the caps-lock state. It comes in with the
// notch's openness (growing from 94 %, sharpening from a blur, fading in)
// and keeps the last activity it drew while the notch closes, so an ended
// timer fades out instead of vanishing. It stays away while the workspace
// shows a tab or a notice other than the hover bump. The widget covers the
// mascot's stage and lets every click through.
class LivingNotchLiveActivityLayer : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        LivingNotchModel& peek;
        NotchWorkspaceModel& workspace;
        Scheduler& scheduler;
        // Whether the workspace is drawn on this notch now.
        std::function<bool()> showsWorkspace;
        // Whether the workspace draws the current activity itself, in the
        // same place: this layer then leaves it to the workspace.
        std::function<bool()> workspaceDrawsActivity;
        // Seconds of the frame clock, and the time the texts read.
        std::function<double()> now;
        std::function<QDateTime()> wallNow;
    };
    explicit LivingNotchLiveActivityLayer(Services services, QWidget* parent = nullptr);
    ~LivingNotchLiveActivityLayer() override;

    // The activity drawn now (the current one, or the last one while it
    // fades out); none when nothing is drawn.
    std::optional<NotchLiveActivity> drawnActivity() const;
    // The activity's box at full size, in this widget's coordinates.
    QRectF activityRect() const;
    // How far it has come in: the notch's openness, at most 1.
    double presence() const;
    // Where it draws at least half opaque, in device pixels of this widget.
    QRegion drawnDeviceRegion() const;
    // Something the layer reads changed: draws again where needed.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void liveActivityChanged();
    QRect paintedRect() const;
    void scheduleTick();
    void animateTransition();

    Services services_;
    // The last activity that was not none; never cleared.
    std::optional<NotchLiveActivity> lastLive_;
    NotchLiveActivityView live_;
    QRect lastPainted_;
    bool wasDrawn_ = false;
    double lastPresence_ = 0;
    WaitHandle tick_;
    WaitHandle motion_;
};

} // namespace pindle
