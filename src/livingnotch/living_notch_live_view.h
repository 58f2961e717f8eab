#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace pindle {

class FrameClock;
class LivingNotchModel;
class LivingNotchStageWidget;
class NotchWorkspaceController;
class NotchWorkspaceView;
class Scheduler;

// What one notch's panel shows, in a stage-sized box hanging from the top
// centre of the panel: the mascot's stage (pocket, paper, mascot, the resting
// housing of a drawn notch) and, while this notch shows the workspace, the
// workspace itself. The panel is sized by the controller; this view never
// resizes it.
class LivingNotchLiveView : public QWidget
{
    Q_OBJECT
public:
    LivingNotchLiveView(LivingNotchModel& peek, NotchWorkspaceController& workspace, Scheduler& scheduler,
                        FrameClock& viewClock, FrameClock& glowClock, bool drawsRestingHousing,
                        std::function<bool()> hostsWorkspace, QWidget* parent = nullptr);
    ~LivingNotchLiveView() override;

    // Whether the workspace is drawn here now: on the host while it shows,
    // elsewhere while a notice other than the hover bump is up.
    bool showsWorkspace() const;
    NotchWorkspaceView* workspaceView() const { return workspaceView_; }
    // The workspace's housing in this view's coordinates (empty while it is
    // not drawn here).
    QRectF workspaceHousing() const;
    // The host changed, or what the workspace shows: draws again.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect stageBox() const;
    void refreshData();
    void showData();

    LivingNotchModel& peek_;
    NotchWorkspaceController& workspace_;
    std::function<bool()> hostsWorkspace_;
    LivingNotchStageWidget* stage_ = nullptr;
    NotchWorkspaceView* workspaceView_ = nullptr;
    bool dataQueued_ = false;
    // The workspace view holds the controller's latest snapshot.
    bool hasCurrentData_ = false;
};

} // namespace pindle
