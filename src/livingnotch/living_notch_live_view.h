#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class FrameClock;
class LivingNotchLiveActivityLayer;
class LivingNotchModel;
class LivingNotchStageWidget;
class NotchWelcomeWidget;
class NotchWorkspaceController;
class NotchWorkspaceView;
class Scheduler;

// What one notch's panel shows, in a stage-sized box hanging from the top
// centre of the panel: the resting housing of a drawn notch, the mascot's
// stage (pocket, paper, mascot), while this notch shows the workspace the
// workspace itself, and the live activity beside a notch that is open. The panel is sized by the controller; this view
// never resizes it.
class LivingNotchLiveView : public QWidget
{
    Q_OBJECT
public:
    LivingNotchLiveView(LivingNotchModel& peek, NotchWorkspaceController& workspace, Scheduler& scheduler,
                        FrameClock& viewClock, FrameClock& glowClock, std::optional<QSizeF> restingEntry,
                        std::function<bool()> hostsWorkspace, QWidget* parent = nullptr);
    ~LivingNotchLiveView() override;

    // Whether the workspace is drawn here now: on the host while it shows,
    // elsewhere while a notice other than the hover bump is up.
    bool showsWorkspace() const;
    NotchWorkspaceView* workspaceView() const { return workspaceView_; }
    LivingNotchStageWidget* stage() const { return stage_; }
    NotchWelcomeWidget* welcome() const { return welcome_; }
    LivingNotchLiveActivityLayer* liveActivity() const { return liveActivity_; }
    // The workspace's housing in this view's coordinates (empty while it is
    // not drawn here).
    QRectF workspaceHousing() const;
    // The host changed, or what the workspace shows: draws again.
    void refresh();
    // Where it draws now, at least half opaque, in its device pixels.
    QRegion drawnDeviceRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect stageBox() const;
    void refreshData();
    void showData();
    // The drop glow and the welcome card follow the workspace's frame.
    void followWorkspaceFrame();
    // The drawn notch at rest, in this view's coordinates; empty for a
    // hardware notch or while the workspace is drawn here.
    QPainterPath restingHousing() const;

    LivingNotchModel& peek_;
    NotchWorkspaceController& workspace_;
    std::optional<QSizeF> restingEntry_;
    qreal restingShoulder_ = 0;
    std::function<bool()> hostsWorkspace_;
    LivingNotchStageWidget* stage_ = nullptr;
    NotchWorkspaceView* workspaceView_ = nullptr;
    NotchWelcomeWidget* welcome_ = nullptr;
    // The welcome card took the keyboard when it came up.
    bool welcomeHasKeyboard_ = false;
    LivingNotchLiveActivityLayer* liveActivity_ = nullptr;
    bool dataQueued_ = false;
    // The workspace view holds the controller's latest snapshot.
    bool hasCurrentData_ = false;
};

} // namespace pindle
