/*
 * Stacks four widgets in one stage-sized box at the top centre and keeps them in step with the
 * workspace. Animator frames and file drags go straight to followWorkspaceFrame, which moves the
 * glow, the cover and the welcome card. State, notice and data changes go through showData, which
 * decides visibility and fetches the controller's snapshot. Both paths read the workspace view's
 * visibility, so a change of it is followed by a new pass over the frame.
 */
#include "livingnotch/living_notch_live_view.h"

#include "character/display_link_clock.h"
#include "livingnotch/living_notch_live_activity_layer.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_stage_view.h"
#include "livingnotch/notch_welcome_view.h"
#include "paper/continuous_shapes.h"
#include "platform/x11_overlay_window.h"
#include "workspace/notch_housing_view.h"
#include "workspace/notch_workspace_animator.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_model.h"
#include "workspace/notch_workspace_view.h"

#include <QPainter>
#include <QTimer>

namespace pindle {

namespace {

// The flares of a drawn notch at rest.
constexpr qreal restingShoulderOfDrawnNotch = 6;

} // namespace

// Without a restingEntry there is no drawn notch and the shoulder stays 0; with one it is 6. The
// model and the controller are held by reference and have to outlive the view; the child widgets
// belong to it through Qt's parent link.
LivingNotchLiveView::LivingNotchLiveView(LivingNotchModel& peek, NotchWorkspaceController& workspace,
                                         Scheduler& scheduler, FrameClock& viewClock, FrameClock& glowClock,
                                         std::optional<QSizeF> restingEntry, std::function<bool()> hostsWorkspace,
                                         QWidget* parent)
    : QWidget(parent),
      peek_(peek),
      workspace_(workspace),
      restingEntry_(restingEntry),
      restingShoulder_(restingEntry ? restingShoulderOfDrawnNotch : 0),
      hostsWorkspace_(std::move(hostsWorkspace))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const qreal shoulder = restingShoulder_;
    // Creation order is stacking order: Qt puts later siblings on top, so the workspace covers the
    // mascot's stage, the welcome card the workspace, and the live activity lies topmost.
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
    // Over the workspace: the card of the welcome notice, answering as the
    // workspace's own buttons do.
    welcome_ = new NotchWelcomeWidget(this);
    welcome_->choose = [this](NotchWelcomeChoice choice) {
        workspace_.perform(NotchWorkspaceAction::welcome(choice));
    };
    liveActivity_ = new LivingNotchLiveActivityLayer(
        {.peek = peek_,
         .workspace = workspace_.model(),
         .scheduler = scheduler,
         .showsWorkspace = [this] { return showsWorkspace(); },
         .workspaceDrawsActivity = [this] { return workspaceView_->isVisible() && workspaceView_->showsLiveActivity(); },
         .now = &DisplayLinkClock::now,
         .wallNow = &QDateTime::currentDateTime},
        this);
    connect(&workspace_.model().animator(), &NotchWorkspaceAnimator::frameChanged, this,
            &LivingNotchLiveView::followWorkspaceFrame);
    connect(&workspace_, &NotchWorkspaceController::isFileDragOverChanged, this,
            &LivingNotchLiveView::followWorkspaceFrame);
    // Whether the workspace is drawn here follows the model's state and
    // notice; what it shows follows the controller, at most once a frame.
    NotchWorkspaceModel& model = workspace_.model();
    for (auto signal : {&NotchWorkspaceModel::stateChanged, &NotchWorkspaceModel::noticeChanged})
        connect(&model, signal, this, [this] { refreshData(); });
    connect(&workspace_, &NotchWorkspaceController::dataChanged, this, [this] {
        // The flag is dropped first, or showData would take the old snapshot for the current one.
        // While the workspace is hidden showData fetches nothing, and the next showing does.
        hasCurrentData_ = false;
        showData();
    });
    refresh();
}

LivingNotchLiveView::~LivingNotchLiveView() = default;

bool LivingNotchLiveView::showsWorkspace() const
{
    // On the host the controller's isShowing alone decides; the notice below is not looked at.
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
    // Halving in whole pixels keeps the box on the pixel grid: a panel 501 wide with a stage of
    // 400 puts it at 250 - 200 = 50.
    return QRect(width() / 2 - stage.width() / 2, 0, stage.width(), stage.height());
}

QPainterPath LivingNotchLiveView::restingHousing() const
{
    if (!restingEntry_ || showsWorkspace())
        return {};
    const QRect stage = stageBox();
    // The entry's width counts both shoulders, the housing's does not: an entry 212 wide gives a
    // housing of 212 - 12 = 200.
    QRectF housing(0, 0, restingEntry_->width() - 2 * restingShoulder_, restingEntry_->height());
    housing.moveCenter(QPointF(stage.x() + stage.width() / 2.0, restingEntry_->height() / 2));
    return NotchHousingShape{9, restingShoulder_, false}.path(housing);
}

void LivingNotchLiveView::paintEvent(QPaintEvent*)
{
    const QPainterPath housing = restingHousing();
    if (housing.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(housing, Qt::black);
}

QRegion LivingNotchLiveView::drawnDeviceRegion() const
{
    const qreal dpr = devicePixelRatioF();
    // Child regions come in the child's own device pixels; this gives the shift into the view's.
    // At a ratio of 1.5 a child at x = 50 is moved by 75.
    const auto at = [dpr](const QWidget* child) { return (QPointF(child->pos()) * dpr).toPoint(); };
    QRegion region = x11::deviceRegion(restingHousing(), dpr);
    region += stage_->drawnDeviceRegion().translated(at(stage_));
    if (workspaceView_->isVisible()) {
        const NotchHousingView::Input input = NotchHousingView::Input::of(workspace_.model(), restingShoulder_);
        const QPainterPath outline =
            NotchHousingView::outline(input, NotchHousingView::measure(input), QRectF(workspaceView_->rect()));
        region += x11::deviceRegion(outline, dpr).translated(at(workspaceView_));
        if (workspaceView_->showsLiveActivity())
            region += QRectF(workspaceView_->liveActivityRect().topLeft() * dpr,
                             workspaceView_->liveActivityRect().size() * dpr)
                          .toAlignedRect()
                          .translated(at(workspaceView_));
    }
    region += liveActivity_->drawnDeviceRegion().translated(at(liveActivity_));
    // Cut to the widget's own device size, as a stage box wider than the panel would reach past
    // it.
    return region & QRect(QPoint(), (QSizeF(size()) * dpr).toSize());
}

void LivingNotchLiveView::resizeEvent(QResizeEvent*)
{
    // One box for the four children gives them the same origin and size. The frame is followed
    // afterwards, as it measures the housing in the workspace view's new rectangle.
    stage_->setGeometry(stageBox());
    workspaceView_->setGeometry(stageBox());
    welcome_->setGeometry(stageBox());
    liveActivity_->setGeometry(stageBox());
    followWorkspaceFrame();
}

void LivingNotchLiveView::followWorkspaceFrame()
{
    const NotchWorkspaceModel& model = workspace_.model();
    const bool shown = workspaceView_->isVisible();
    const NotchWorkspaceFrame& frame = model.animator().frame();
    const qreal notchHeight = model.layout().notchSize.height();

    // The glow hugs the housing, with the housing's own measures.
    const qreal extra = frame.size.height() - notchHeight;
    // The housing's flares grow as it leaves the notch: 10 more than the notch's height gives 4,
    // and from 20 on they stay at 8.
    const qreal ownShoulder = model.restsOpen() ? 8 : extra <= 0 ? 0 : std::min<qreal>(8, 0.4 * extra);
    // Where the drawn notch's flares are wider than the housing's own, the glow is narrowed by the
    // difference on both sides: 6 against 0 takes 12 off the width.
    const qreal inset = std::max<qreal>(0, restingShoulder_ - ownShoulder);
    // From 9 at the notch's own height the corner grows by a quarter of the extra height, up to 22
    // at 52 and more.
    const qreal corner = std::min<qreal>(22, std::max<qreal>(0, extra) * 0.25 + 9);
    const qreal stageWidth = peek_.stageSize().width();
    const QRectF glow(stageWidth / 2 - frame.size.width() / 2 + inset, 0, frame.size.width() - 2 * inset,
                      frame.size.height());
    stage_->setWorkspaceGlow(glow, corner, std::max(restingShoulder_, ownShoulder),
                             shown && workspace_.isFileDragOver(), model.reduceMotion());

    std::optional<NotchWelcomeStep> step;
    const std::optional<NotchWorkspaceNotice>& notice = model.notice();
    if (shown && notice && notice->kind() == NotchWorkspaceNotice::Kind::welcome && notice->welcomeStep())
        step = *notice->welcomeStep();
    const NotchHousingView::Input input = NotchHousingView::Input::of(model, restingShoulder_);
    const NotchHousingView::Measures measures = NotchHousingView::measure(input);
    const QRectF content = NotchHousingView::contentRect(input, measures, QRectF(workspaceView_->rect()));
    const QPainterPath outline = NotchHousingView::outline(input, measures, QRectF(workspaceView_->rect()));
    // The mascot's stage under the workspace's opaque housing goes unpainted.
    stage_->setCover(shown ? outline.translated(workspaceView_->pos() - stage_->pos()) : QPainterPath());
    // Inside the housing, as the workspace's own content is.
    const QPointF offset = workspaceView_->pos() - welcome_->pos();
    welcome_->present(step, notchHeight, content.translated(offset), step ? measures.progress : 0,
                      outline.translated(offset));
    // The card's buttons are reached by keys: it takes the keyboard as it
    // comes up and gives it back as it goes, unless the workspace it opened
    // holds it now.
    const bool welcomeShown = welcome_->isVisible();
    // This runs on every animator frame, so the flag turns visibility into two single events: the
    // keyboard is taken once as the card appears and released once as it goes.
    if (welcomeShown && !welcomeHasKeyboard_) {
        welcomeHasKeyboard_ = true;
        welcome_->focusFirstButton();
        if (workspace_.takeFocus)
            workspace_.takeFocus();
    } else if (!welcomeShown && welcomeHasKeyboard_) {
        welcomeHasKeyboard_ = false;
        if (model.state() != NotchWorkspaceState::expanded && workspace_.giveBackFocus)
            workspace_.giveBackFocus();
    }
}

void LivingNotchLiveView::refresh()
{
    // Visibility changes at once, the data in a later pass of the event loop. followWorkspaceFrame
    // comes after the change, as it reads the visibility.
    const bool shows = showsWorkspace();
    if (shows != workspaceView_->isVisible())
        workspaceView_->setVisible(shows);
    if (shows)
        refreshData();
    followWorkspaceFrame();
    liveActivity_->refresh();
    update();
}

void LivingNotchLiveView::refreshData()
{
    if (dataQueued_)
        return;
    dataQueued_ = true;
    // With this view as its context the timer's call is dropped if the view is destroyed first.
    // The flag is cleared before the work, so a change made during showData queues another pass.
    QTimer::singleShot(0, this, [this] {
        dataQueued_ = false;
        showData();
        followWorkspaceFrame();
    });
}

void LivingNotchLiveView::showData()
{
    const bool shows = showsWorkspace();
    if (shows != workspaceView_->isVisible()) {
        workspaceView_->setVisible(shows);
        followWorkspaceFrame();
    }
    liveActivity_->refresh();
    if (!shows) {
        // A hidden view is not kept up to date, so the next showing has to fetch a new snapshot.
        hasCurrentData_ = false;
        return;
    }
    if (!hasCurrentData_) {
        workspaceView_->setData(workspace_.data());
        hasCurrentData_ = true;
    }
}

} // namespace pindle
