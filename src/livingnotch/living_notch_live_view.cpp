#include "livingnotch/living_notch_live_view.h"

#include "character/display_link_clock.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_stage_view.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_model.h"
#include "workspace/notch_workspace_view.h"

#include <QTimer>

namespace pindle {

namespace {

// The flares of a drawn notch at rest.
constexpr qreal restingShoulderOfDrawnNotch = 6;

} // namespace

LivingNotchLiveView::LivingNotchLiveView(LivingNotchModel& peek, NotchWorkspaceController& workspace,
                                         Scheduler& scheduler, FrameClock& viewClock, FrameClock& glowClock,
                                         bool drawsRestingHousing, std::function<bool()> hostsWorkspace,
                                         QWidget* parent)
    : QWidget(parent), peek_(peek), workspace_(workspace), hostsWorkspace_(std::move(hostsWorkspace))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const qreal shoulder = drawsRestingHousing ? restingShoulderOfDrawnNotch : 0;
    stage_ = new LivingNotchStageWidget(peek_, glowClock, shoulder, this);
    workspaceView_ = new NotchWorkspaceView({.model = workspace_.model(),
                                             .perform = [this](const NotchWorkspaceAction& action) {
                                                 workspace_.perform(action);
                                             },
                                             .scheduler = scheduler,
                                             .clock = viewClock,
                                             .now = &DisplayLinkClock::now},
                                            this);
    workspaceView_->setRestingShoulder(shoulder);
    workspaceView_->keyCommand = [this](const OverlayKeyCommand& key) { return workspace_.handleKeyCommand(key); };
    // The workspace grows to fit the items its tabs show.
    workspaceView_->onItemCounts = [this](const QHash<NotchWorkspaceTab, int>& counts) {
        workspace_.updateCounts(counts);
    };
    // Whether the workspace is drawn here follows the model's state and
    // notice; what it shows follows the controller, at most once a frame.
    NotchWorkspaceModel& model = workspace_.model();
    for (auto signal : {&NotchWorkspaceModel::stateChanged, &NotchWorkspaceModel::noticeChanged})
        connect(&model, signal, this, [this] { refreshData(); });
    connect(&workspace_, &NotchWorkspaceController::dataChanged, this, [this] {
        hasCurrentData_ = false;
        showData();
    });
    refresh();
}

LivingNotchLiveView::~LivingNotchLiveView() = default;

bool LivingNotchLiveView::showsWorkspace() const
{
    if (hostsWorkspace_ && hostsWorkspace_())
        return workspace_.isShowing();
    const std::optional<NotchWorkspaceNotice>& notice = workspace_.model().notice();
    return notice && notice->kind() != NotchWorkspaceNotice::Kind::hover;
}

QRectF LivingNotchLiveView::workspaceHousing() const
{
    if (!workspaceView_->isVisible())
        return {};
    return workspaceView_->housingRect().translated(workspaceView_->pos());
}

QRect LivingNotchLiveView::stageBox() const
{
    const QSize stage = peek_.stageSize().toSize();
    return QRect(width() / 2 - stage.width() / 2, 0, stage.width(), stage.height());
}

void LivingNotchLiveView::resizeEvent(QResizeEvent*)
{
    stage_->setGeometry(stageBox());
    workspaceView_->setGeometry(stageBox());
}

void LivingNotchLiveView::refresh()
{
    const bool shows = showsWorkspace();
    if (shows != workspaceView_->isVisible())
        workspaceView_->setVisible(shows);
    if (shows)
        refreshData();
    update();
}

void LivingNotchLiveView::refreshData()
{
    if (dataQueued_)
        return;
    dataQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        dataQueued_ = false;
        showData();
    });
}

void LivingNotchLiveView::showData()
{
    const bool shows = showsWorkspace();
    if (shows != workspaceView_->isVisible())
        workspaceView_->setVisible(shows);
    if (!shows) {
        hasCurrentData_ = false;
        return;
    }
    if (!hasCurrentData_) {
        workspaceView_->setData(workspace_.data());
        hasCurrentData_ = true;
    }
}

} // namespace pindle
