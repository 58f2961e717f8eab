/*
 * Keeps one notch panel for each display entry, moves the single shared workspace between them,
 * and routes pointer, click, drag and focus events to the panel concerned. refreshDisplays()
 * builds the surfaces from the displays and settings, applyMode() sets them up for the companion's
 * mode, and layoutSurfaces() sizes the panels and settles which take the mouse. hostID_ names the
 * display whose surface holds the workspace. Changes of settings, screens and presence are queued
 * to a later turn of the event loop, so a burst ends in one pass. Until start() has run, queued
 * work and wake-ups do nothing.
 */
#include "livingnotch/living_notch_controller.h"

#include "character/display_link_clock.h"
#include "character/frame_clock_fan_out.h"
#include "character/frame_clock_relay.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "livingnotch/living_notch_interaction.h"
#include "livingnotch/living_notch_live_view.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_panel.h"
#include "livingnotch/living_notch_stage_view.h"
#include "platform/freed_memory.h"
#include "platform/system_wake_watch.h"
#include "settings/app_settings.h"
#include "system/display_layout.h"
#include "system/pointer_monitor.h"
#include "workspace/notch_workspace_animator.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_model.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// How long the pointer rests on a sleeping notch before it peeks.
constexpr Scheduler::Duration dwellDelay{150};
// A resting panel grows this far to each side while the notch rests open.
constexpr double widening = 64;
// How far beyond the workspace's housing its shadow and the drop glow's
// halo reach: to the sides, and below it.
constexpr double reachBeside = 34;
constexpr double reachBelow = 36;
// How far past its size the workspace's housing swings as it opens, at most.
constexpr double openOvershoot = 1.04;
// How often a spring's way is looked at to find how far it overshoots.
constexpr double reachSamplesPerSecond = 240;

// `frame` cut to at least `size`, hanging from the same top: by whole
// points, and by as much on the left as on the right, so what is centred in
// it stays on the same point of the screen.
DesktopRect cutTo(const DesktopRect& frame, QSizeF size)
{
    // A frame 800 wide cut to 500.4: the size rounds up to 501, half of the spare 299 rounds down
    // to 149, so the result starts 149 further right and is 502 wide. A size wider than the frame
    // gives a cut of 0. Desktop y grows upward, so keeping the top means measuring down from maxY.
    const double cut = std::max(0.0, std::floor((frame.width - std::ceil(size.width())) / 2));
    const double height = std::min(frame.height, std::ceil(size.height()));
    return {frame.x + cut, frame.maxY() - height, frame.width - 2 * cut, height};
}
// A fast hand's pointer, in points a second, and how far around a panel the
// notch still reacts to it (the zone under the pocket, the wider peek): how
// soon a pointer far from every notch can get to one.
constexpr double fastHand = 3000;
constexpr double reactsAround = 24;

// Watches the clicks in the program's own windows: one outside the notch's
// panels counts as a click elsewhere. It never takes the click.
class OwnClickWatch : public QObject
{
public:
    OwnClickWatch(std::function<bool(QWidget*)> isPanel, std::function<void()> outside)
        : isPanel_(std::move(isPanel)), outside_(std::move(outside))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers a press to the native window object before the widget under it. Only the
        // widget can be followed up to a panel, so the window object's event is passed over.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if ((button != Qt::LeftButton && button != Qt::RightButton) || queued_
            || inPanel(static_cast<QWidget*>(watched)))
            return false;
        // One press reaches each widget it propagates to: it is told once.
        queued_ = true;
        // Told on a later turn, once the press has been delivered. outside_ may lead to
        // removeClickWatch(), which deletes this watch, so the flag is cleared first and nothing
        // here is used afterwards.
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            outside_();
        });
        return false;
    }

private:
    // A menu opened from a panel's content is a window of its own, yet part
    // of that panel: choosing from it is no click elsewhere.
    bool inPanel(QWidget* widget) const
    {
        for (QWidget* window = widget->window(); window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            if (isPanel_(window))
                return true;
        }
        return false;
    }

    std::function<bool(QWidget*)> isPanel_;
    std::function<void()> outside_;
    bool queued_ = false;
};

LivingNotchPresence presenceOf(const LivingNotchCompanion& companion)
{
    return companion.notchPresence();
}

} // namespace

LivingNotchController::Surface::Surface() = default;

LivingNotchController::Surface::~Surface()
{
    // The interaction hangs on its model, the view on both; the clocks
    // outlive the model that stops them.
    interaction.reset();
    panel.reset();
    model.reset();
}

// Connects nothing yet; start() does that. The companion, its workspace and the settings are held
// by reference, and the destructor still calls into the companion and its workspace, so these must
// outlive the controller.
LivingNotchController::LivingNotchController(LivingNotchCompanion& companion, AppSettings& settings,
                                             Scheduler& scheduler, Environment environment, QObject* parent)
    : QObject(parent),
      companion_(companion),
      settings_(settings),
      scheduler_(scheduler),
      env_(std::move(environment)),
      workspace_(companion.notchWorkspace()),
      workspaceModel_(companion.notchWorkspace().model())
{
}

LivingNotchController::LivingNotchController(LivingNotchCompanion& companion, AppSettings& settings,
                                             Scheduler& scheduler, QObject* parent)
    : LivingNotchController(companion, settings, scheduler, Environment{}, parent)
{
    // The pointer monitor is added only here. An environment without one is also valid:
    // applyMode() and the panels' crossings then look at the pointer once through
    // env_.pointerLocation() instead of following it.
    env_.pointerMonitor = std::make_unique<PointerMonitor>(scheduler, PointerMonitor::systemPosition(),
                                                           PointerMonitor::systemMotion(),
                                                           PointerMonitor::systemAsking());
}

LivingNotchController::~LivingNotchController()
{
    if (started_)
        tearDown();
}

DesktopPoint LivingNotchController::systemPointerLocation()
{
    return DesktopCoordinates::current().fromQt(QPointF(QCursor::pos()));
}

QScreen* LivingNotchController::screenWithIdentifier(const QString& id)
{
    // Pairs the two lists by index, so it relies on the layout listing the screens in Qt's order.
    // The shorter list bounds the loop, and an id that matches nothing gives null.
    const DisplayLayout layout = DisplayLayout::current();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < layout.screens().size() && i < screens.size(); ++i) {
        if (layout.identifier(i) == id)
            return screens.at(i);
    }
    return nullptr;
}

std::unique_ptr<FrameClock> LivingNotchController::systemClock(const NotchDisplay& display)
{
    return std::make_unique<DisplayLinkClock>(screenWithIdentifier(display.id));
}

bool LivingNotchController::systemOptionHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void LivingNotchController::watchSystemWake(QObject* context, std::function<void()> woke)
{
    new SystemWakeWatch(std::move(woke), context);
}

// ---- Life cycle ----

void LivingNotchController::start()
{
    // A second call would connect every signal again and double the work on each change.
    if (started_)
        return;
    started_ = true;
    const auto screens = [this] { screensChanged(); };
    // The loop below reaches only the screens present now; one plugged in later gets its geometry
    // connections here.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &LivingNotchController::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &LivingNotchController::screensChanged);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &LivingNotchController::screensChanged);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, screens);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, screens);
    for (QScreen* screen : QGuiApplication::screens()) {
        connect(screen, &QScreen::geometryChanged, this, &LivingNotchController::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &LivingNotchController::screensChanged);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &LivingNotchController::screensChanged);
    }
    if (env_.watchWake)
        env_.watchWake(this, [this] { systemWoke(); });
    companion_.setLivingNotch(this);
    // Passing false rebuilds every surface, as a setting can change which entries exist. A screen
    // change passes true and keeps the surfaces it did not touch.
    const auto settingsChanged = [this] { queue(settingsQueued_, [this] { refreshDisplays(false); }); };
    connect(&settings_, &AppSettings::livingNotchEnabledChanged, this, settingsChanged);
    connect(&settings_, &AppSettings::virtualNotchEnabledChanged, this, settingsChanged);
    companion_.observePresence(this, [this] { queue(presenceQueued_, [this] { applyMode(false); }); });
    const auto workspaceChanged = [this] { queue(layoutQueued_, [this] { layoutSurfaces(); }); };
    connect(&workspaceModel_, &NotchWorkspaceModel::liveActivityChanged, this, workspaceChanged);
    connect(&workspaceModel_, &NotchWorkspaceModel::noticeChanged, this, workspaceChanged);
    // Before the first frame of a new timeline is painted.
    connect(&workspaceModel_.animator(), &NotchWorkspaceAnimator::frameChanged, this, [this] {
        const std::optional<NotchWorkspaceTimeline>& timeline = workspaceModel_.animator().timeline();
        // The same timeline shares its steps with the copy kept: a quick look.
        if (!timeline || *timeline == fittedTimeline_)
            return;
        fittedTimeline_ = *timeline;
        fitOpenPanels();
    });
    // The housing grows and shrinks frame by frame: a notice's lower part
    // must take the click as soon as it is drawn there.
    connect(&workspaceModel_.animator(), &NotchWorkspaceAnimator::frameChanged, this, [this] {
        // This runs on each frame of the workspace's animation, so it leaves at once when nothing
        // shows, and it touches only the host's panel.
        if (!workspace_.isShowing())
            return;
        for (auto& surface : surfaces_) {
            if (hostID_ == surface->display.id)
                fitMouseShape(*surface, true);
        }
    });
    refreshDisplays(false);
}

// Runs `action` once on a later turn, however often it is asked for meanwhile: five screen signals
// in a row give one refresh. `pending` is written again when the timer fires, so it has to be a
// member and not a local of the caller.
void LivingNotchController::queue(bool& pending, std::function<void()> action)
{
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, this, [this, &pending, action = std::move(action)] {
        // Cleared before the action, so a change the action itself causes can queue another pass.
        // started_ is read now and not when the action was queued.
        pending = false;
        if (started_)
            action();
    });
}

void LivingNotchController::screensChanged()
{
    queue(screensQueued_, [this] { refreshDisplays(true); });
}

void LivingNotchController::systemWoke()
{
    if (started_)
        refreshDisplays(false);
}

void LivingNotchController::setAvailable(bool available, bool hardware)
{
    // The hardware flag is stored first, so a listener to isAvailableChanged already reads the new
    // value of both.
    if (hardware != hasHardwareNotch_) {
        hasHardwareNotch_ = hardware;
        Q_EMIT hasHardwareNotchChanged();
    }
    if (available != isAvailable_) {
        isAvailable_ = available;
        Q_EMIT isAvailableChanged();
    }
}

void LivingNotchController::setHostID(const std::optional<QString>& id)
{
    if (id == hostID_)
        return;
    hostID_ = id;
    // Each view asks hostsWorkspace() whether the workspace is its own. All are refreshed, since
    // the old host has to let go of it as well as the new one taking it up.
    for (const auto& surface : surfaces_)
        surface->view->refresh();
    Q_EMIT hostIDChanged();
}

QList<NotchDisplay> LivingNotchController::surfaceDisplays() const
{
    QList<NotchDisplay> result;
    for (const auto& surface : surfaces_)
        result.append(surface->display);
    return result;
}

LivingNotchController::Surface* LivingNotchController::surfaceOn(const QString& displayID) const
{
    for (const auto& surface : surfaces_) {
        if (surface->display.id == displayID)
            return surface.get();
    }
    return nullptr;
}

LivingNotchController::Surface* LivingNotchController::hostSurface() const
{
    return hostID_ ? surfaceOn(*hostID_) : nullptr;
}

// Compares addresses and never follows the pointer, so it can be asked about a surface already
// destroyed. The callbacks that captured a raw Surface pointer depend on this before they use it.
bool LivingNotchController::alive(const Surface* surface) const
{
    return std::any_of(surfaces_.cbegin(), surfaces_.cend(), [surface](const auto& s) { return s.get() == surface; });
}

// Sorts the present surfaces into kept and retired, makes the ones still missing, and finds the
// workspace a host. A surface is kept only when `keepSurfaces` is set and both its entry and its
// display compare equal to the new ones. The rebuilt list follows the order of the entries.
void LivingNotchController::refreshDisplays(bool keepSurfaces)
{
    if (!started_) {
        tearDown();
        return;
    }
    displays_ = env_.findDisplays();
    const QList<NotchDisplay> distinct = NotchDisplay::distinct(displays_);
    const bool hardware = std::any_of(distinct.cbegin(), distinct.cend(),
                                      [](const NotchDisplay& d) { return d.hardwareNotch.has_value(); });
    // A hardware notch counts as available whatever the settings say; without one it takes a
    // display and the virtual notch setting. Whether the living notch is enabled decides only if
    // there are entries, so the notch can be available while no surface exists.
    setAvailable(hardware || (!distinct.isEmpty() && settings_.virtualNotchEnabled()), hardware);
    const QList<NotchEntry> entries = settings_.livingNotchEnabled() && env_.buildsSurfaces
                                          ? NotchEntry::entries(displays_, settings_.virtualNotchEnabled())
                                          : QList<NotchEntry>();

    std::vector<std::unique_ptr<Surface>> kept;
    std::vector<std::unique_ptr<Surface>> retired;
    for (auto& surface : surfaces_) {
        const bool keeps = keepSurfaces && entries.contains(surface->entry) && distinct.contains(surface->display);
        (keeps ? kept : retired).push_back(std::move(surface));
    }
    surfaces_.clear();

    std::optional<QString> transferTo;
    std::optional<NotchWorkspaceTab> transferTab;
    const bool hostKept = hostID_ && std::any_of(kept.cbegin(), kept.cend(), [this](const auto& s) {
                              return s->display.id == *hostID_;
                          });
    // While the host's surface is kept, the workspace is left as it is, even open. Otherwise it is
    // closed before that surface goes.
    if (!hostKept) {
        const NotchWorkspaceOwnership::Change change = ownership_.reconcile(displays_);
        if (const auto* transfer = std::get_if<NotchWorkspaceOwnership::Transfer>(&change);
            transfer && workspaceModel_.state() == NotchWorkspaceState::expanded) {
            // The display and tab are noted before the reset below loses them. The workspace is
            // opened again at the end, when there are surfaces to show it.
            transferTo = transfer->to;
            transferTab = workspaceModel_.tab();
        }
        workspace_.setIsFileDragOver(false);
        workspaceModel_.resetToResting();
        ownership_.activeDisplay.reset();
        hostID_.reset();
    }
    for (auto& surface : retired)
        retire(*surface);
    retired.clear();

    for (const NotchEntry& entry : entries) {
        // A surface already moved out leaves a null pointer in `kept`, which the test of `s`
        // passes over.
        auto reuse = std::find_if(kept.begin(), kept.end(), [&](const auto& s) {
            return s && s->entry.displayID == entry.displayID && s->entry.style == entry.style
                   && s->entry.rect == entry.rect;
        });
        if (reuse != kept.end()) {
            // Its place among the displays is the same, yet the screens
            // may have moved under the X root (a monitor on the left went
            // off): the panel goes where that place now is.
            LivingNotchPanel& panel = *(*reuse)->panel;
            panel.setFrame(panel.frame(), true);
            surfaces_.push_back(std::move(*reuse));
            continue;
        }
        const auto display = std::find_if(distinct.cbegin(), distinct.cend(),
                                          [&](const NotchDisplay& d) { return d.id == entry.displayID; });
        if (display != distinct.cend())
            surfaces_.push_back(makeSurface(entry, *display));
    }
    companion_.setLivingNotchActive(!surfaces_.empty());
    if (surfaces_.empty()) {
        // The host id was reset without a signal on this path, so it is announced here once
        // everything is down.
        tearDown();
        Q_EMIT hostIDChanged();
        return;
    }
    // A host is chosen before applyMode(), whose layout depends on which surface has the
    // workspace.
    if (!hostID_) {
        if (const std::optional<NotchRoute> route = resolveRoute())
            if (Surface* surface = surfaceOn(route->displayID))
                hostWorkspace(*surface);
    }
    // Forced, since new surfaces have not been configured yet even when the mode is the one
    // already stored.
    applyMode(true);
    if (transferTo) {
        const QList<NotchDisplay> shown = surfaceDisplays();
        // The display to move to may have no surface of its own. The one that represents it is
        // tried first, then the primary one, and with neither the workspace stays closed.
        if (const auto representative = NotchDisplay::representative(*transferTo, shown))
            moveWorkspace(representative->id, NotchRouteReason::lastDeliberate);
        else if (const auto primary = NotchDisplay::primary(shown))
            moveWorkspace(primary->id, NotchRouteReason::fallback);
        else
            return;
        // Expanded only after the move, because moveWorkspace() resets an open workspace when its
        // display changes.
        workspaceModel_.expandToTab(*transferTab);
    }
}

void LivingNotchController::resetSurface(Surface& surface)
{
    // The wait is shared by all surfaces, so it is cancelled only when it is this one's; resetting
    // one notch must not end another's dwell.
    if (dwellSurface_ == &surface)
        dwellTask_.cancel();
    surface.interaction->reset();
}

void LivingNotchController::retire(Surface& surface)
{
    resetSurface(surface);
    // The surface is about to be destroyed, and layoutSurfaces() compares against this pointer.
    if (dwellSurface_ == &surface)
        dwellSurface_ = nullptr;
    surface.panel->close();
}

// Brings the controller back to having no surfaces: no host, mode hidden, no watches, and none of
// its focus callbacks on the workspace. It does not clear started_, so a later refresh can build
// surfaces again, and running it when nothing is up is fine.
void LivingNotchController::tearDown()
{
    companion_.setLivingNotchActive(false);
    dwellTask_.cancel();
    workspace_.setIsFileDragOver(false);
    workspaceModel_.resetToResting();
    ownership_.activeDisplay.reset();
    // The companion's workspace goes on living without the panels, so callbacks that lead to them
    // are taken off, after the workspace has been closed with them still in place.
    workspace_.takeFocus = nullptr;
    workspace_.giveBackFocus = nullptr;
    workspaceModel_.onPeek = nullptr;
    // The old value is read before the new one is set, because restsOpenDidChange() is told what
    // it was.
    const bool wasOpen = workspaceModel_.restsOpen();
    workspaceModel_.setRestsOpen(false);
    workspaceModel_.restsOpenDidChange(wasOpen);
    workspace_.onShowingChanged = nullptr;
    if (env_.pointerMonitor)
        env_.pointerMonitor->stop();
    removeClickWatch();
    for (auto& surface : surfaces_)
        retire(*surface);
    surfaces_.clear();
    dwellSurface_ = nullptr;
    hostID_.reset();
    // The host surface's frame clock goes with the surfaces, so the workspace's relay stops
    // following it. A workspace clock that is not a relay is left alone.
    if (auto* clock = dynamic_cast<FrameClockRelay*>(&workspace_.clock()))
        clock->follow(nullptr);
    mode_ = LivingNotchMode::hidden;
}

// Stops all input, resets every surface, sets it up for the present mode, then lays out, stacks
// and starts listening again. Without `force` an unchanged mode returns early, which keeps a peek
// or an open workspace undisturbed when the companion reports a change that does not alter the
// mode.
void LivingNotchController::applyMode(bool force)
{
    if (surfaces_.empty())
        return;
    const LivingNotchPresence presence = presenceOf(companion_);
    if (!force && presence.mode == mode_)
        return;
    mode_ = presence.mode;
    // The dwell, the pointer monitor and the click watch are stopped before the surfaces are
    // reset, so none of them acts on a surface halfway between two modes. layoutSurfaces() and the
    // end of this method bring back those the new mode needs.
    dwellTask_.cancel();
    if (env_.pointerMonitor)
        env_.pointerMonitor->stop();
    removeClickWatch();
    wireWorkspace();
    workspaceModel_.setPindleAwake(presence.mascotAwake);
    for (auto& surface : surfaces_)
        resetSurface(*surface);
    // Hidden panels stay in place but let the mouse through, and the pointer is not followed again
    // until the mode changes.
    if (mode_ == LivingNotchMode::hidden) {
        workspace_.setIsFileDragOver(false);
        workspaceModel_.resetToResting();
        for (auto& surface : surfaces_)
            surface->panel->setIgnoresMouse(true);
    } else {
        // Asked once for all surfaces, then turned into each one's own stage coordinates, so they
        // all start from the same pointer position.
        const DesktopPoint pointer = env_.pointerLocation();
        for (auto& surface : surfaces_)
            surface->interaction->configure(stagePoint(*surface, pointer), presence.mascotAwake);
    }
    layoutSurfaces();
    for (auto& surface : surfaces_)
        orderIn(*surface);
    if (mode_ != LivingNotchMode::hidden) {
        if (env_.pointerMonitor) {
            // Set before the monitor starts. It lets the monitor wait longer between looks while
            // the pointer is far from every panel.
            env_.pointerMonitor->setLeeway([this](QPointF position) { return pointerLeeway(position); });
            env_.pointerMonitor->start([this](QPointF position) {
                trackPointer(DesktopCoordinates::current().fromQt(position));
            });
        } else {
            trackPointer(env_.pointerLocation());
        }
    }
}

void LivingNotchController::orderIn(Surface& surface, bool afterPaint)
{
    const uint32_t companionWindow = companion_.companionWindowId();
    // While asleep the panel is given no window to stay below; in the other modes it stays under
    // the companion's own window.
    const uint32_t below = mode_ != LivingNotchMode::asleep ? companionWindow : 0;
    if (afterPaint)
        surface.panel->orderBelowAfterPaint(below);
    else
        surface.panel->orderBelow(below);
}

// Gives the workspace to this surface without closing it or telling ownership_. moveWorkspace() is
// the way that does both; trackPointer() comes straight here so that a notice can follow the
// pointer while it shows.
void LivingNotchController::hostWorkspace(Surface& surface)
{
    if (hostID_ == surface.display.id)
        return;
    setHostID(surface.display.id);
    // The workspace moves on the frames of its host's screen, with the
    // notch around it: one clock per screen, one repaint per frame.
    if (auto* clock = dynamic_cast<FrameClockRelay*>(&workspace_.clock()))
        clock->follow(surface.frameClock->makeClock());
    // The new host's notch and screen sizes decide how large the workspace gets, and the panels
    // are fitted to that size in the call after this one.
    workspaceModel_.setLayout(surface.layout);
    layoutSurfaces();
}

void LivingNotchController::moveWorkspace(const QString& displayID, NotchRouteReason reason)
{
    // A display without a surface is ignored before ownership_ hears of it, so ownership_ is not
    // asked to present where nothing can show.
    Surface* surface = surfaceOn(displayID);
    if (!surface)
        return;
    const NotchWorkspaceOwnership::Change change = ownership_.present(displayID, reason);
    if (std::holds_alternative<NotchWorkspaceOwnership::Transfer>(change)) {
        // The workspace never travels open.
        workspace_.setIsFileDragOver(false);
        workspaceModel_.resetToResting();
    }
    hostWorkspace(*surface);
}

void LivingNotchController::routeWorkspace(const QString& displayID, NotchRouteReason reason)
{
    // An expanded workspace is not pulled away to another display; routing applies only before it
    // opens.
    if (workspaceModel_.state() == NotchWorkspaceState::expanded)
        return;
    const QList<NotchDisplay> shown = surfaceDisplays();
    if (const auto representative = NotchDisplay::representative(displayID, shown))
        moveWorkspace(representative->id, reason);
    else if (const auto primary = NotchDisplay::primary(shown))
        moveWorkspace(primary->id, NotchRouteReason::fallback);
}

std::optional<NotchRoute> LivingNotchController::resolveRoute(const NotchRouteRequest& request) const
{
    const QList<NotchDisplay> shown = surfaceDisplays();
    // A display asked for that shows goes before the pointer's, so the
    // pointer (a round trip to the server, on the way to a click's first
    // frame) is not looked at.
    const bool asked = request.kind != NotchRouteRequest::Kind::none
                       && NotchDisplay::representative(request.displayID, shown).has_value();
    return NotchRoute::resolve(request, asked ? std::nullopt : std::optional(env_.pointerLocation()),
                               ownership_.lastDeliberate, shown);
}

std::optional<QString> LivingNotchController::otherPointerDisplay(const QString& displayID) const
{
    const std::optional<NotchRoute> route = resolveRoute();
    // Only a route that came from the pointer counts; a remembered or fallback display says
    // nothing about where the pointer is.
    if (!route || route->reason != NotchRouteReason::pointer)
        return std::nullopt;
    const std::optional<NotchDisplay> representative = NotchDisplay::representative(displayID, displays_);
    // The asked display is first replaced by the one that represents it. If B is represented by A,
    // a pointer on A gives none, while a pointer on C gives C.
    const QString standsFor = representative ? representative->id : displayID;
    if (route->displayID != standsFor)
        return route->displayID;
    return std::nullopt;
}

DesktopRect LivingNotchController::widened(DesktopRect rect)
{
    // Grows to both sides alike, so the notch keeps its middle: a rectangle at x 700 and 200 wide
    // becomes one at x 636 and 328 wide.
    rect.x -= widening;
    rect.width += 2 * widening;
    return rect;
}

bool LivingNotchController::restsOnPill(const Surface& surface) const
{
    if (mode_ == LivingNotchMode::hidden || surface.model->notch().stage() != LivingNotchStage::resting)
        return false;
    // With a live activity beside it the resting notch is the widened panel,
    // which the pointer reaches as unseen as the bare pill.
    const DesktopRect frame = surface.panel->frame();
    // Compared exactly: a panel grown for a dwell, a peek or the workspace has another frame and
    // does not count as the resting pill.
    return frame == surface.entry.rect
           || (workspaceModel_.liveActivity() && frame == widened(surface.entry.rect));
}

// Tells whether the panel takes the mouse wherever the pointer is. It needs no pointer position,
// which lets layoutSurfaces() use it between two looks at the pointer.
bool LivingNotchController::takesMouseUnseen(const Surface& surface) const
{
    return restsOnPill(surface)
           || (hostID_ == surface.display.id && workspace_.isShowing()
               && !surface.view->workspaceHousing().isEmpty());
}

bool LivingNotchController::workspaceContains(const Surface& surface, DesktopPoint point) const
{
    if (hostID_ != surface.display.id || !workspace_.isShowing())
        return false;
    // frameContains() measures x from the middle of the stage and y down from its top. With a
    // stage at x 400, 800 wide and its top at 1080, the desktop point (850, 1000) is asked about
    // as (50, 80).
    const DesktopRect& e = surface.expandedFrame;
    return workspaceModel_.frameContains(point.x - e.minX() - e.width / 2, e.maxY() - point.y);
}

QPointF LivingNotchController::stagePoint(const Surface& surface, DesktopPoint point)
{
    // Turns desktop coordinates, whose y grows upward, into the stage's, which start at its top
    // left and go down. It uses the whole stage and not the panel's present frame, so a point
    // keeps its stage position while the panel grows or shrinks.
    return QPointF(point.x - surface.expandedFrame.minX(), surface.expandedFrame.maxY() - point.y);
}

// ---- Surfaces ----

QSizeF LivingNotchController::stageSize(double notchWidth, double notchHeight, double screenWidth,
                                        double availableHeight)
{
    // For a notch of 200 by 32 on a screen 1440 wide with 900 points of height available: the grid
    // is 680, the width max(440, 728) = 728, and the height max(264, 32 + 558 + 32) = 622. On a
    // narrow screen the grid shrinks to 32 less than the screen's width, though not below the
    // notch's.
    const double grid = std::min(std::max(160 + notchWidth, 680.0), std::max(notchWidth, screenWidth - 32));
    const double width = std::max(notchWidth + 240, grid + 48);
    const double height = std::max(notchHeight + 232,
                                   notchHeight + std::max(160.0, std::round(0.62 * availableHeight)) + 32);
    return QSizeF(width, std::round(height));
}

DesktopRect LivingNotchController::expandedFrame(const NotchEntry& entry, const NotchDisplay& display)
{
    const QSizeF stage = stageSize(entry.rect.width, entry.rect.height, display.frame.width,
                                   display.visibleFrame.height);
    // It hangs from where the notch does: the display's top edge, or a top
    // panel's lower edge for a lip.
    const double top = entry.rect.maxY();
    // Cut to the display, so that after the shift below both side edges lie on it, even when the
    // stage is wider than the screen.
    const double w = std::min(display.frame.width, stage.width());
    const double h = std::min(top - display.frame.minY(), stage.height());
    // The stage stays where it hung from the resting panel, whose window
    // covers whole pixels and centres the stage by whole points: rounding
    // the notch's middle instead put the open stage a point to the right.
    const double left = std::floor(entry.rect.minX());
    const double restingWidth = std::ceil(entry.rect.maxX()) - left;
    // Example: a notch at x 620, 200 wide, with a stage 728 wide gives 620 + 100 - 364 = 356. Each
    // half is rounded down by itself, to land on the same whole point as the resting window does.
    double x = left + std::floor(restingWidth / 2) - std::floor(stage.width() / 2);
    // A notch near a side of the display would push the stage past the edge. It is moved back in,
    // so its middle is then no longer the notch's.
    if (x <= display.frame.minX())
        x = display.frame.minX();
    else if (x > display.frame.maxX() - w)
        x = display.frame.maxX() - w;
    return {x, top - h, w, h};
}

// Gives the largest width and height the housing reaches, now and over the whole timeline, so the
// panel can be sized once and not on each frame. The ends of every segment are taken directly;
// only a spring that moves has to be sampled in between.
QSizeF LivingNotchController::workspaceReach(const NotchWorkspaceFrame& frame,
                                             const std::optional<NotchWorkspaceTimeline>& timeline)
{
    double width = 0;
    double height = 0;
    const auto take = [&](const NotchWorkspaceFrame& f) {
        if (!std::isfinite(f.size.width()) || !std::isfinite(f.size.height()) || !std::isfinite(f.shake))
            return;
        // The shake shifts the housing to either side while the panel is cut evenly around its
        // middle, so it counts twice: 400 wide with a shake of -10 needs 420.
        width = std::max(width, f.size.width() + 2 * std::abs(f.shake));
        height = std::max(height, f.size.height());
    };
    take(frame);
    if (!timeline)
        return {width, height};
    for (const NotchWorkspaceTimeline::Segment& segment : timeline->segments) {
        take(segment.from);
        take(segment.step.frame);
        // Only a spring goes beyond where it starts and ends.
        const bool overshoots = segment.step.curve.kind() == PoseCurve::Kind::spring && !segment.step.lands;
        // A spring between two equal sizes with no shake stays within its ends, so it is not worth
        // sampling.
        const bool moves = segment.from.size != segment.step.frame.size || segment.from.shake != 0
                           || segment.step.frame.shake != 0;
        const double length = segment.step.duration + segment.step.settle;
        if (!overshoots || !moves || !(length > 0) || !std::isfinite(length))
            continue;
        // A spring of 0.5 s is looked at in 120 parts. The length is capped at 60 s only to bound
        // the count, at 14400; the samples are still spread over the segment's full length.
        const int samples = int(std::ceil(std::min(length, 60.0) * reachSamplesPerSecond));
        for (int i = 1; i < samples; ++i)
            take(segment.sample(segment.start + length * i / samples));
    }
    return {width, height};
}

DesktopRect LivingNotchController::openFrame(const DesktopRect& expanded, QSizeF reach)
{
    // Room for the shadow and halo on top of the housing: 400 by 300 asks for 468 by 336. The
    // result is never larger than the stage it is cut from.
    return cutTo(expanded, QSizeF(reach.width() + 2 * reachBeside, reach.height() + reachBelow));
}

std::shared_ptr<FrameClockFanOut> LivingNotchController::frameClockFor(const NotchDisplay& display)
{
    // The map holds only weak references; the surfaces own the clock, and it ends with its last
    // owner. Dead entries are swept before the lookup, so the reference taken next is not
    // disturbed by an erase.
    std::erase_if(frameClocks_, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<FrameClockFanOut>& known = frameClocks_[display.id];
    std::shared_ptr<FrameClockFanOut> clock = known.lock();
    if (!clock) {
        clock = FrameClockFanOut::make(env_.makeClock(display));
        known = clock;
    }
    return clock;
}

// The pointer is borrowed from the surfaces that share the clock. It is null for a display without
// an entry and for one whose clock has already gone, so it should not be kept.
FrameClockFanOut* LivingNotchController::frameClockOn(const QString& displayID) const
{
    const auto at = frameClocks_.find(displayID);
    return at == frameClocks_.end() ? nullptr : at->second.lock().get();
}

// Builds from the bottom up: the clocks, the model that runs on them, the interaction and view
// that use the model, then the panel around the view. Every clock comes from the display's one
// fan-out, so the parts of a notch advance on the same frame. The panel starts at the resting
// entry's size; layoutSurfaces() grows it later.
std::unique_ptr<LivingNotchController::Surface> LivingNotchController::makeSurface(const NotchEntry& entry,
                                                                                   const NotchDisplay& display)
{
    auto surface = std::make_unique<Surface>();
    surface->display = display;
    surface->entry = entry;
    const QSizeF notch(entry.rect.width, entry.rect.height);
    const QSizeF stage = stageSize(notch.width(), notch.height(), display.frame.width, display.visibleFrame.height);
    surface->layout = NotchWorkspaceLayout{notch, display.frame.width, display.visibleFrame.height};
    surface->expandedFrame = expandedFrame(entry, display);
    surface->frameClock = frameClockFor(display);
    surface->notchClock = surface->frameClock->makeClock();
    surface->pindleClock = surface->frameClock->makeClock();
    surface->opennessClock = surface->frameClock->makeClock();
    surface->glowClock = surface->frameClock->makeClock();
    surface->viewClock = surface->frameClock->makeClock();
    surface->model = std::make_unique<LivingNotchModel>(*surface->notchClock, *surface->pindleClock,
                                                        *surface->opennessClock, scheduler_);
    // The model's callback holds the controller weakly and asks before use, unlike the panel
    // callbacks, which capture it directly.
    QPointer<LivingNotchController> self(this);
    surface->model->onOpennessSettled = [self] {
        if (self)
            self->layoutSurfaces();
    };
    surface->model->setNotchSize(notch);
    surface->model->setStageSize(stage);
    surface->model->setPlaysCuriousPeek(true);
    surface->model->setPlaysAnimationPack(true);
    surface->model->reset();
    surface->interaction = std::make_unique<LivingNotchInteraction>(*surface->model);
    const QString id = display.id;
    // Only a notch that is not hardware hands its resting size to the view.
    const std::optional<QSizeF> restingEntry =
        entry.style != NotchEntryStyle::hardware ? std::optional<QSizeF>(notch) : std::nullopt;
    surface->view = new LivingNotchLiveView(*surface->model, workspace_, scheduler_, *surface->viewClock,
                                            *surface->glowClock, restingEntry,
                                            [self, id] { return self && self->hostsWorkspace(id); });
    surface->panel = std::make_unique<LivingNotchPanel>(surface->view);
    surface->panel->drawnDeviceRegion = [view = QPointer<LivingNotchLiveView>(surface->view)] {
        return view ? view->drawnDeviceRegion() : QRegion();
    };
    if (env_.panelMade)
        env_.panelMade(*surface->panel);
    // The caller adds the surface to surfaces_ only after this method returns, so the callbacks
    // that ask alive() let nothing through until then.
    wireSurface(*surface);
    if (entry.style != NotchEntryStyle::hardware)
        surface->panel->setAboveFullScreen(false);
    surface->panel->setFrame(entry.rect, false);
    return surface;
}

// Connects the panel, the interaction and the two animators to this controller. The lambdas
// capture a raw pointer to the surface, so those that use it ask alive() first: an event may still
// be on its way when refreshDisplays() has replaced the surface.
void LivingNotchController::wireSurface(Surface& surface)
{
    Surface* s = &surface;
    LivingNotchPanel& panel = *surface.panel;
    panel.onMouseDown = [this, s](DesktopPoint point) {
        if (alive(s))
            handleMouseDown(point, *s);
    };
    panel.passesMouseToContent = [this, s](DesktopPoint point) { return alive(s) && passesMouse(point, *s); };
    // A warp onto or off the notch makes no motion the pointer monitor hears
    // of; the panel's own crossings tell of it.
    panel.onPointerCrossed = [this, s] {
        // While hidden the panels take no part in pointer tracking, so a crossing is ignored.
        if (!alive(s) || mode_ == LivingNotchMode::hidden)
            return;
        if (env_.pointerMonitor)
            env_.pointerMonitor->pointerMayHaveMoved();
        else
            trackPointer(env_.pointerLocation());
    };
    panel.onKeyCommand = [this](const OverlayKeyCommand& key) { return workspace_.handleKeyCommand(key); };
    panel.onResignKey = [this, s] {
        if (alive(s))
            handleResignKey(*s);
    };
    panel.onFileDrag = [this, s](DesktopPoint point) { return alive(s) && handleFileDrag(point, *s); };
    panel.onScroll = [this](double delta, bool precise) { return handleScroll(delta, precise); };
    panel.onFileDragEnded = [this, s] {
        if (alive(s))
            handleFileDragEnded(*s);
    };
    panel.onFileDrop = [this, s](const QList<QUrl>& urls, DesktopPoint point) {
        return alive(s) && handleFileDrop(urls, point, *s);
    };
    LivingNotchInteraction& interaction = *surface.interaction;
    interaction.onPointerOnNotchChanged = [this, s](bool on) {
        if (alive(s))
            pointerOnNotchChanged(on, *s);
    };
    // Before the frame that starts a new track is painted.
    const auto fit = [this, s] {
        if (alive(s))
            fitToTracks(*s);
    };
    // Both animators emit this on every frame they change. fitToTracks() returns early unless a
    // new track has begun, so the usual cost is two comparisons.
    connect(&surface.model->notch(), &LivingNotchAnimator::frameChanged, this, fit);
    connect(&surface.model->pindle(), &CharacterAnimator::poseChanged, this, fit);
    interaction.onExpand = [this] { layoutSurfaces(); };
    interaction.onCollapse = [this] {
        layoutSurfaces();
        // What the peek's frames freed (on a bare server, a picture of its
        // shape each frame) goes back to the system once it has ended.
        freedMemoryWait_ = scheduler_.after(Scheduler::Duration(250), [] { returnFreedMemory(); });
    };
    interaction.onOpenPaper = [this, s](const LivingNotchFrame&) { return alive(s) && openPaper(*s); };
    interaction.onDropFiles = [this, s](const QList<QUrl>& urls) {
        if (alive(s))
            dropFiles(urls, *s);
    };
    interaction.onOpenShelf = [this, s](const LivingNotchFrame&, bool) { return alive(s) && openShelf(*s); };
}

// Called from every applyMode(), because tearDown() takes these callbacks away; setting them again
// just replaces them. They hold the controller weakly, as the workspace belongs to the companion
// and can outlive it.
void LivingNotchController::wireWorkspace()
{
    QPointer<LivingNotchController> self(this);
    workspace_.takeFocus = [self] {
        if (self)
            self->takeFocus();
    };
    workspace_.giveBackFocus = [self] {
        if (self)
            self->giveBackFocus();
    };
    // This and the next two look the host up when they are asked, not when they are set, so they
    // stay right after the workspace moves to another display. With no host the answer is no.
    workspace_.hasSelectedText = [self] {
        Surface* host = self ? self->hostSurface() : nullptr;
        return host && host->view->workspaceView()->hasSelectedText();
    };
    workspace_.isEditingText = [self] {
        Surface* host = self ? self->hostSurface() : nullptr;
        return host && host->view->workspaceView()->isEditingText();
    };
    workspace_.keyOnControl = [self] {
        Surface* host = self ? self->hostSurface() : nullptr;
        return host && host->view->workspaceView()->keyFocus().has_value();
    };
    workspaceModel_.onPeek = [self](bool peeking) {
        if (self)
            self->workspacePeekChanged(peeking);
    };
    workspace_.onShowingChanged = [self] {
        if (self)
            self->workspaceShowingChanged();
    };
}

// Brings every panel in line with the present state: its size, its place in the stack, its mouse
// shape and whether it takes clicks. It computes all of this afresh, so it can be called after any
// change, and a panel already at its target frame is not resized.
void LivingNotchController::layoutSurfaces()
{
    const bool live = workspaceModel_.liveActivity().has_value();
    const bool wasOpen = workspaceModel_.restsOpen();
    // The workspace's model rests open only when some surface hosts it; a live activity with no
    // host has nowhere to show.
    workspaceModel_.setRestsOpen(live && hostSurface() != nullptr);
    workspaceModel_.restsOpenDidChange(wasOpen);
    if (surfaces_.empty()) {
        removeClickWatch();
        return;
    }
    const bool showing = workspace_.isShowing();
    const std::optional<NotchWorkspaceNotice>& notice = workspaceModel_.notice();
    const bool hover = notice && notice->kind() == NotchWorkspaceNotice::Kind::hover;
    bool anyOpen = false;
    for (auto& surface : surfaces_) {
        LivingNotchModel& model = *surface->model;
        if (model.restsOpen() != live)
            model.setRestsOpen(live);
        const bool hosts = hostID_ == surface->display.id;
        // A panel opens for its own peek, for the workspace if it is the host, or for a notice on
        // the displays that are not. A hover notice is left out there because it shows on the host
        // alone.
        const bool open = surface->interaction->isExpanded() || (hosts && showing)
                          || (!hosts && notice && !hover);
        anyOpen = anyOpen || open;
        DesktopRect target = surface->entry.rect;
        if (open) {
            target = openTarget(*surface);
        } else if (dwellSurface_ == surface.get() && dwellTask_.isPending()) {
            // Grown while the pointer rests, so the peek's first frame is
            // painted as the wait ends, not after a new window's first paint.
            surface->openSize = QSizeF();
            // Sized for both things that can follow the dwell: the peek's full reach and the
            // workspace that a click on the peeking notch opens.
            target = cutTo(surface->expandedFrame, stageSpan(*surface, surface->view->stage()->reach(true))
                                                       .expandedTo(clickOpenSpan(*surface)));
        } else if (live || model.openness() > 0) {
            // An empty openSize marks a panel as not open. fitToTracks() and fitOpenPanels() leave
            // such a panel alone, and the next openTarget() starts growing from nothing and not
            // from the last opening.
            surface->openSize = QSizeF();
            target = widened(target);
        } else {
            surface->openSize = QSizeF();
        }
        if (surface->panel->frame() != target)
            surface->panel->setFrame(target, true);
        if (surface->entry.style != NotchEntryStyle::hardware) {
            // A notch that is not hardware rises above full-screen windows only while the
            // workspace shows on it; a hover notice is not enough.
            const bool above = hosts && showing && !hover;
            if (above != surface->panel->isAboveFullScreen()) {
                surface->panel->setAboveFullScreen(above);
                // Where it now belongs in the stack is asked of the server
                // once the frame this change opens is painted.
                if (surface->panel->isShown())
                    orderIn(*surface, true);
            }
        }
        surface->view->refresh();
        // Comes after the panel's new frame is set, since without a housing to follow the shape is
        // made from that frame.
        fitMouseShape(*surface, hosts && showing);
        // The pointer may reach the pill or the open workspace unseen (a
        // warp, or before the next look): a click on them must never fall
        // through to the window below.
        if (takesMouseUnseen(*surface))
            surface->panel->setIgnoresMouse(false);
    }
    // Clicks elsewhere matter only while something is open to be closed by them, so the
    // application-wide filter goes as soon as nothing is.
    if (anyOpen)
        ensureClickWatch();
    else
        removeClickWatch();
}

// Works out how large an open panel must be and remembers it in openSize, which is why calling it
// changes the surface. The wishes of the workspace and the mascot are joined by taking the larger
// width and the larger height.
DesktopRect LivingNotchController::openTarget(Surface& surface) const
{
    // Once open it only grows: a workspace shrinking back, or the mascot
    // going back into its pocket, plays inside it.
    QSizeF size = surface.openSize;
    const bool resting = surface.model->notch().stage() == LivingNotchStage::resting;
    const bool mascotOut = surface.interaction->isExpanded() || !resting;
    const bool hosts = hostID_ == surface.display.id;
    const std::optional<NotchWorkspaceNotice>& notice = workspaceModel_.notice();
    const bool workspaceHere = (hosts && workspace_.isShowing()) || (!hosts && notice && !hoverShowing());
    // With the mascot in its pocket the workspace's reach is taken even if the workspace is not
    // here, so an open panel has a size to go by in every case.
    if (workspaceHere || !mascotOut) {
        const NotchWorkspaceAnimator& animator = workspaceModel_.animator();
        QSizeF reach = workspaceReach(animator.frame(), animator.timeline());
        // The live activity beside a notch that rests open stays inside too.
        reach = reach.expandedTo(QSizeF(surface.entry.rect.width + 2 * widening, surface.entry.rect.height));
        // The stage bounds the result, so a workspace that swings beyond it does not make the
        // panel larger than the stage.
        const DesktopRect fits = openFrame(surface.expandedFrame, reach);
        size = size.expandedTo(QSizeF(fits.width, fits.height));
    }
    // The mascot out of its pocket: all of its way, and of a peek about to
    // start; and the workspace a click on the peeking notch opens, whose
    // first frame a window that grows would hold up.
    if (mascotOut)
        size = size.expandedTo(stageSpan(surface, surface.view->stage()->reach(resting)))
                   .expandedTo(clickOpenSpan(surface));
    const DesktopRect frame = cutTo(surface.expandedFrame, size);
    // Stored after the cut, as the floor for the next call: a panel of 468 by 336 that now needs
    // 420 by 380 becomes 468 by 380.
    surface.openSize = QSizeF(frame.width, frame.height);
    return frame;
}

QSizeF LivingNotchController::clickOpenSpan(const Surface& surface) const
{
    const NotchWorkspaceTab tab = workspaceModel_.tab();
    const QSizeF size = workspaceModel_.frameSize(NotchWorkspaceContent::workspace(tab));
    // Only the height is given room for the swing of opening: a workspace of 640 by 300 asks for
    // 708 by 348, that is 640 + 2 * 34 and 312 + 36.
    const DesktopRect fits = openFrame(surface.expandedFrame, QSizeF(size.width(), size.height() * openOvershoot));
    return {fits.width, fits.height};
}

QSizeF LivingNotchController::stageSpan(const Surface& surface, const QRectF& reach)
{
    // An empty size adds nothing when the caller takes the larger of two, so a mascot with no
    // reach leaves the panel as it is.
    if (reach.isEmpty())
        return {};
    // A point more on each side for antialiased rims.
    const double middle = surface.model->stageSize().width() / 2;
    // The panel is cut evenly around the stage's middle, so the farther side counts for both. On a
    // stage 728 wide, a reach from 300 to 450 and down to 90 gives max(64, 86) + 1 = 87 each way:
    // 174 by 91.
    const double half = std::max(middle - reach.left(), reach.right() - middle) + 1;
    return {2 * half, reach.bottom() + 1};
}

void LivingNotchController::fitToTracks(Surface& surface)
{
    // Forgetting the tracks of a closed panel makes the next opening fit them again, even if the
    // same ones play.
    if (surface.openSize.isEmpty()) {
        surface.fittedMascotTrack.reset();
        surface.fittedNotchTrack.reset();
        return;
    }
    const std::optional<TimelinePlayer>& player = surface.model->pindle().player();
    const std::optional<LivingNotchTimeline>& track = surface.model->notch().timeline();
    // With no player the mascot counts as unchanged only if none was fitted before, so the end of
    // a track is noticed as well as its start.
    const bool sameMascot = player ? surface.fittedMascotTrack == player->timeline : !surface.fittedMascotTrack;
    if (sameMascot && surface.fittedNotchTrack == track)
        return;
    // Recorded before the panel is resized, so a frame signal arriving during the resize finds
    // these tracks already fitted and returns.
    surface.fittedMascotTrack = player ? std::optional<PoseTimeline>(player->timeline) : std::nullopt;
    surface.fittedNotchTrack = track;
    const DesktopRect target = openTarget(surface);
    if (surface.panel->frame() != target)
        surface.panel->setFrame(target, true);
}

// With the workspace showing here, only its housing takes clicks, and the room around it for
// shadow and swing lets them through. Otherwise the whole panel takes them, and setIgnoresMouse()
// decides if it does so at all.
void LivingNotchController::fitMouseShape(Surface& surface, bool showsHere)
{
    QPainterPath shape;
    const QRectF housing = surface.view->workspaceHousing();
    if (showsHere && !housing.isEmpty()) {
        shape.addRect(housing);
    } else {
        const DesktopRect frame = surface.panel->frame();
        shape.addRect(QRectF(0, 0, frame.width, frame.height));
    }
    surface.panel->setMouseShape(shape);
}

// Resizes the open panels only, leaving stack and mouse alone. It keeps no record of what it
// fitted; its caller in start() compares timelines and calls it once for each new one.
void LivingNotchController::fitOpenPanels()
{
    for (auto& surface : surfaces_) {
        if (surface->openSize.isEmpty())
            continue;
        const DesktopRect target = openTarget(*surface);
        if (surface->panel->frame() != target)
            surface->panel->setFrame(target, true);
    }
}

void LivingNotchController::ensureClickWatch()
{
    // layoutSurfaces() calls this on each pass with something open, so an existing watch is kept
    // and the filter is not installed twice.
    if (!env_.watchesClicks || clickWatch_)
        return;
    auto* watch = new OwnClickWatch(
        [this](QWidget* window) {
            // The panels are looked up at the moment of the click, so surfaces replaced since the
            // watch was made are still recognised.
            return std::any_of(surfaces_.cbegin(), surfaces_.cend(),
                               [window](const auto& s) { return s->panel->window() == window; });
        },
        [this] { clickOutside(); });
    watch->setParent(this);
    qApp->installEventFilter(watch);
    clickWatch_ = watch;
    // Presses in other programs; ours the watch above hears of.
    if (env_.pointerMonitor) {
        env_.pointerMonitor->watchPresses([this](const PointerPress& press) {
            if (!press.inOwnWindow && (press.button == Qt::LeftButton || press.button == Qt::RightButton))
                clickOutside();
        });
    }
}

void LivingNotchController::removeClickWatch()
{
    // Deleting the watch also takes it off the application's event filters and drops a click still
    // waiting to be told, as its timer has the watch as context.
    delete clickWatch_;
    clickWatch_ = nullptr;
    if (env_.pointerMonitor)
        env_.pointerMonitor->stopWatchingPresses();
}

// ---- Events ----

bool LivingNotchController::workspaceShowing() const
{
    return workspace_.isShowing();
}

bool LivingNotchController::hoverShowing() const
{
    const std::optional<NotchWorkspaceNotice>& notice = workspaceModel_.notice();
    return notice && notice->kind() == NotchWorkspaceNotice::Kind::hover;
}

// First lets the workspace follow the pointer to its display, then tells the host's workspace
// where the pointer is, then each notch, and last sets which panels take the mouse. This order
// matters, because the later steps depend on which surface is the host and on whether the
// workspace still shows.
void LivingNotchController::trackPointer(DesktopPoint point)
{
    if (surfaces_.empty() || companion_.isQuickAnnotateActive())
        return;
    const bool showing = workspaceShowing();
    // An open workspace and a hover notice stay on their display. Any other notice moves along
    // with the pointer, and so does a workspace that does not show.
    const bool staysPut = showing && (!workspaceModel_.notice() || hoverShowing());
    if (!staysPut) {
        for (auto& surface : surfaces_) {
            if (surface->display.frame.containsPointer(point)) {
                hostWorkspace(*surface);
                if (showing)
                    ownership_.activeDisplay = surface->display.id;
                break;
            }
        }
    }
    if (Surface* host = hostSurface()) {
        // The peek's pocket with 6 points around it, shifted so that x is counted from the stage's
        // middle, the same way the pointer is given to the model below.
        const QRectF peek = host->model->pocketRect(LivingNotchInteraction::peekFrame)
                                .adjusted(-6, -6, 6, 6)
                                .translated(-host->expandedFrame.width / 2, 0);
        workspaceModel_.setPeekZone(peek);
        const QPointF p = stagePoint(*host, point);
        workspaceModel_.trackPointer(p.x() - host->expandedFrame.width / 2, p.y());
    }
    for (auto& surface : surfaces_) {
        const QPointF p = stagePoint(*surface, point);
        // Asked again and not taken from `showing`, since the model's trackPointer() above may
        // have opened or closed something. Only a sleeping notch peeks at the pointer.
        if (!workspaceShowing() && mode_ == LivingNotchMode::asleep)
            surface->interaction->pointerMoved(p);
        const bool hosts = hostID_ == surface->display.id;
        // A panel that takes nothing at this point lets the mouse through to the windows below.
        // Where the workspace shows, its frame decides; elsewhere the notch's own hit test does.
        const bool takes = takesMouseUnseen(*surface)
                           || (hosts && workspaceShowing() ? workspaceContains(*surface, point)
                                                           : surface->interaction->hitTest(p));
        surface->panel->setIgnoresMouse(!takes);
    }
}

// Tells the monitor how long the pointer needs at least to reach a panel: 600 points from the
// nearest one at 3000 points a second gives 200 milliseconds. Inside a panel's surroundings, or
// with no surfaces, it is zero, so the monitor gets no slack.
Scheduler::Duration LivingNotchController::pointerLeeway(QPointF position) const
{
    // A notice follows the pointer to its display, and the open workspace
    // answers it wherever it shows.
    if (workspaceShowing() || workspaceModel_.notice())
        return {};
    double nearest = -1;
    for (const auto& surface : surfaces_) {
        // Taken from the window's Qt geometry, because the monitor gives its positions in Qt's
        // coordinates and not in desktop ones.
        const QRectF area = QRectF(surface->panel->window()->geometry())
                                .adjusted(-reactsAround, -reactsAround, reactsAround, reactsAround);
        const double dx = std::max({area.left() - position.x(), 0.0, position.x() - area.right()});
        const double dy = std::max({area.top() - position.y(), 0.0, position.y() - area.bottom()});
        const double distance = std::hypot(dx, dy);
        if (nearest < 0 || distance < nearest)
            nearest = distance;
    }
    return Scheduler::Duration(qint64(std::max(0.0, nearest) / fastHand * 1000));
}

void LivingNotchController::pointerOnNotchChanged(bool on, Surface& surface)
{
    if (!on) {
        // Leaving a notch that does not own the wait changes nothing: the pointer may already have
        // reached another notch and begun its dwell there.
        if (dwellSurface_ == &surface) {
            dwellTask_.cancel();
            // The panel grown for a peek that never came goes back to the pill.
            if (!surface.interaction->isExpanded())
                layoutSurfaces();
        }
        return;
    }
    dwellTask_.cancel();
    dwellSurface_ = &surface;
    Surface* s = &surface;
    // The surface and the pending task are both set before the layout at the end, which looks at
    // the two of them to grow the panel.
    dwellTask_ = scheduler_.after(dwellDelay, [this, s] {
        if (!alive(s))
            return;
        // Checked again when the wait ends, as the workspace may have opened in the meantime.
        if (s->interaction->isPointerOnNotch() && !workspaceShowing())
            s->interaction->dwellElapsed();
        // If no peek began, the grown panel goes back to its resting size. A peek that did begin
        // is laid out through onExpand.
        if (!s->interaction->isExpanded())
            layoutSurfaces();
    });
    // The panel grows while the pointer rests, not once it has: a grown
    // window's first paint (a new backing store, the server's resize) would
    // otherwise come between the dwell and the peek's first frame.
    layoutSurfaces();
}

bool LivingNotchController::passesMouse(DesktopPoint point, const Surface& surface) const
{
    // A click on a hover notice belongs to handleMouseDown(), which opens the workspace, so the
    // content under the pointer does not get it.
    if (hoverShowing())
        return false;
    return workspaceContains(surface, point);
}

void LivingNotchController::handleMouseDown(DesktopPoint point, Surface& surface)
{
    // A click settles what happens next; a peek left waiting would otherwise start on top of it.
    dwellTask_.cancel();
    if (hoverShowing() && workspaceContains(surface, point)) {
        routeTo(surface);
        companion_.expandNotchWorkspace();
        return;
    }
    surface.interaction->mouseDown(stagePoint(surface, point));
}

void LivingNotchController::routeTo(Surface& surface)
{
    // The display is named outright, so when it shows, resolveRoute() does not have to ask the
    // server for the pointer.
    const std::optional<NotchRoute> route = resolveRoute(NotchRouteRequest::explicitLocation(surface.display.id));
    if (route)
        moveWorkspace(route->displayID, route->reason);
}

bool LivingNotchController::openPaper(Surface& surface)
{
    // Routed before it expands, so the workspace opens on the display that was clicked and not on
    // the last one that had it.
    routeTo(surface);
    companion_.expandNotchWorkspace();
    return false;
}

bool LivingNotchController::handleFileDrag(DesktopPoint point, Surface& surface)
{
    if (mode_ == LivingNotchMode::hidden)
        return false;
    dwellTask_.cancel();
    if (hostID_ == surface.display.id && workspaceShowing()) {
        // Only the workspace's own frame accepts the drag. Over the empty margin of its panel the
        // highlight goes out and the drag is refused.
        workspace_.setIsFileDragOver(workspaceContains(surface, point));
        return workspace_.isFileDragOver();
    }
    return surface.interaction->fileDragMoved(stagePoint(surface, point));
}

void LivingNotchController::handleFileDragEnded(Surface& surface)
{
    workspace_.setIsFileDragOver(false);
    surface.interaction->fileDragEnded();
}

bool LivingNotchController::handleFileDrop(const QList<QUrl>& urls, DesktopPoint point, Surface& surface)
{
    if (mode_ == LivingNotchMode::hidden)
        return false;
    // Tested before anything else: with the modifier held and a handler set, the paths are copied
    // wherever on the panel the files land, and they never reach the shelf. Both drag states are
    // ended first, so no highlight stays behind.
    if (!urls.isEmpty() && onCopyPaths && env_.isOptionHeld()) {
        workspace_.setIsFileDragOver(false);
        surface.interaction->fileDragEnded();
        onCopyPaths(urls);
        return true;
    }
    if (hostID_ == surface.display.id && workspaceShowing()) {
        if (urls.isEmpty() || !workspaceContains(surface, point))
            return false;
        FileShelfPaperModel* shelf = companion_.fileShelf();
        if (!shelf)
            return false;
        // The controller and the shelf are held weakly for the result. The host is compared by
        // display id and not by surface, because the surface may have been rebuilt; if the
        // workspace has moved away, only the shelf's availability is refreshed.
        QPointer<LivingNotchController> self(this);
        const QString id = surface.display.id;
        QPointer<FileShelfPaperModel> guardedShelf(shelf);
        shelf->addFiles(urls, [self, id, guardedShelf](FileShelfAddResult result) {
            if (self && self->hostID_ == id)
                self->workspace_.handleShelfAddResult(result);
            if (guardedShelf)
                guardedShelf->refreshAvailability();
        });
        return true;
    }
    return surface.interaction->fileDropped(urls, stagePoint(surface, point));
}

void LivingNotchController::dropFiles(const QList<QUrl>& urls, Surface& surface)
{
    FileShelfPaperModel* shelf = companion_.fileShelf();
    if (!shelf) {
        // Reported as failed, so the interaction's drop does come to an end when there is no shelf
        // to take the files.
        surface.interaction->dropFinished(false);
        return;
    }
    QPointer<LivingNotchController> self(this);
    QPointer<FileShelfPaperModel> guardedShelf(shelf);
    Surface* s = &surface;
    shelf->addFiles(urls, [self, s, guardedShelf](FileShelfAddResult result) {
        if (self) {
            // Stored before the interaction is told, because openShelf() reads it to show the
            // outcome. One file added out of three already counts as a success here; the full
            // result carries the rest.
            self->dropResult_ = result;
            if (self->alive(s))
                s->interaction->dropFinished(!result.added.isEmpty());
        }
        if (guardedShelf)
            guardedShelf->refreshAvailability();
    });
}

bool LivingNotchController::openShelf(Surface& surface)
{
    routeTo(surface);
    workspace_.handleShelfAddResult(dropResult_);
    return false;
}

bool LivingNotchController::handleScroll(double delta, bool precise)
{
    // An expanded workspace keeps its scrolling to itself, and false tells the panel that the
    // scroll was not used here.
    if (!onScroll || mode_ == LivingNotchMode::hidden || workspaceModel_.state() == NotchWorkspaceState::expanded)
        return false;
    onScroll(precise, delta);
    return true;
}

void LivingNotchController::handleResignKey(Surface& surface)
{
    // Losing the keyboard closes the workspace only if this panel hosts it expanded. A paste in
    // place under way keeps it open.
    if (hostID_ == surface.display.id && workspaceModel_.state() == NotchWorkspaceState::expanded
        && !workspace_.isPastingInPlace())
        workspace_.collapseIfShowing();
}

void LivingNotchController::clickOutside()
{
    // A click elsewhere closes one thing at a time: while the workspace shows, the dispensed
    // notches are left for a later click.
    if (workspaceShowing()) {
        workspaceModel_.collapseUnlessNoticeHolds();
        return;
    }
    for (auto& surface : surfaces_) {
        if (!surface->interaction->isSuspended() && surface->model->notch().stage() == LivingNotchStage::dispensed) {
            // Set just before show(), so the way back to rest uses the present motion preference;
            // with no callback to ask, motion is not reduced.
            surface->model->setReduceMotion(surface->interaction->reduceMotion
                                                ? surface->interaction->reduceMotion()
                                                : false);
            surface->model->show(LivingNotchStage::resting);
        }
    }
}

void LivingNotchController::takeFocus()
{
    Surface* host = hostSurface();
    if (!host)
        return;
    // Allowed before it is asked for, and only on the host: giveBackFocus() withdraws it from
    // every panel again.
    host->panel->allowsKey = true;
    if (env_.makesPanelsKey)
        host->panel->makeKeyAfterPaint();
}

void LivingNotchController::giveBackFocus()
{
    // All panels are gone through, not just the host, since the workspace may have moved since one
    // of them took the keyboard.
    for (auto& surface : surfaces_) {
        surface->panel->allowsKey = false;
        if (surface->panel->isKey())
            surface->panel->giveBackKey();
    }
}

void LivingNotchController::workspacePeekChanged(bool peeking)
{
    if (peeking)
        return;
    for (auto& surface : surfaces_) {
        LivingNotchInteraction& interaction = *surface->interaction;
        // A peek kept up by a drop in progress, or on a suspended interaction, is not ended here;
        // only notches still in the peek stage go back to rest.
        if (interaction.isSuspended() || interaction.isHandlingDrop()
            || surface->model->notch().stage() != LivingNotchStage::peek)
            continue;
        surface->model->setCatching(false);
        surface->model->setReduceMotion(interaction.reduceMotion ? interaction.reduceMotion() : false);
        surface->model->show(LivingNotchStage::resting);
    }
}

void LivingNotchController::workspaceShowingChanged()
{
    // Recorded before the layout, so ownership_ already agrees with what shows when the panels are
    // resized.
    if (workspaceShowing())
        ownership_.activeDisplay = hostID_;
    else
        ownership_.activeDisplay.reset();
    layoutSurfaces();
    // While the workspace showed, the notches under it were not told where
    // the pointer went; one fresh look tells them it left, or coming back
    // would find them still believing it there and never peek.
    if (!workspaceShowing() && mode_ != LivingNotchMode::hidden)
        trackPointer(env_.pointerLocation());
}

} // namespace pindle
