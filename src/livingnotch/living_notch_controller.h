#pragma once

#include "character/pose_timeline.h"
#include "fileshelf/file_shelf_add_result.h"
#include "livingnotch/living_notch_animator.h"
#include "livingnotch/living_notch_companion.h"
#include "livingnotch/notch_display.h"
#include "livingnotch/notch_route.h"
#include "platform/desktop_coordinates.h"
#include "platform/scheduler.h"
#include "workspace/notch_workspace_frame.h"
#include "workspace/notch_workspace_layout.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QScreen;

namespace pindle {

class AppSettings;
class FrameClock;
class FrameClockFanOut;
class LivingNotchInteraction;
class LivingNotchLiveView;
class LivingNotchModel;
class LivingNotchPanel;
class NotchWorkspaceController;
class NotchWorkspaceModel;
class PointerMonitor;

// Runs the living notch: one surface (a panel over the notch, its mascot
// model and the interaction that turns pointer, clicks and drops into notch
// behaviour) per distinct display while the notch is on, and the one notch
// workspace hosted on exactly one of them. It follows the displays, the
// living-notch settings, the companion's state, the workspace's notice and
// live activity, and wake from sleep. Main thread only.
class LivingNotchController : public QObject
{
    Q_OBJECT
public:
    // Everything on one display.
    struct Surface
    {
        Surface();
        ~Surface();
        Surface(const Surface&) = delete;
        Surface& operator=(const Surface&) = delete;

        NotchDisplay display;
        NotchEntry entry;
        NotchWorkspaceLayout layout;
        // The panel's frame while the notch or the workspace is open.
        DesktopRect expandedFrame;
        // While open: the size the panel is cut to, which grows with the
        // workspace and the mascot's way out and shrinks only once both are
        // back in.
        QSizeF openSize;
        // The mascot's and the pocket's tracks the panel was last fitted to.
        std::optional<PoseTimeline> fittedMascotTrack;
        std::optional<LivingNotchTimeline> fittedNotchTrack;
        // The frame clock of the display's screen, shared with any other
        // surface there; each animation below takes its frames from it.
        std::shared_ptr<FrameClockFanOut> frameClock;
        std::unique_ptr<FrameClock> notchClock;
        std::unique_ptr<FrameClock> pindleClock;
        std::unique_ptr<FrameClock> opennessClock;
        std::unique_ptr<FrameClock> glowClock;
        std::unique_ptr<FrameClock> viewClock;
        std::unique_ptr<LivingNotchModel> model;
        std::unique_ptr<LivingNotchInteraction> interaction;
        std::unique_ptr<LivingNotchPanel> panel;
        LivingNotchLiveView* view = nullptr;
    };

    struct Environment
    {
        // The display snapshot.
        std::function<QList<NotchDisplay>()> findDisplays = &NotchDisplay::currentDisplays;
        // The pointer in desktop coordinates.
        std::function<DesktopPoint()> pointerLocation = systemPointerLocation;
        // The frame clock of a display's screen: one per screen, shared by
        // the surfaces there, running only while one of them animates.
        std::function<std::unique_ptr<FrameClock>(const NotchDisplay&)> makeClock = systemClock;
        // Whether Alt is held (a drop then copies the paths).
        std::function<bool()> isOptionHeld = systemOptionHeld;
        // Watches clicks outside the notches while one is open: in our own
        // windows, and through `pointerMonitor` in other programs; false
        // under a test runner.
        bool watchesClicks = true;
        // Puts the notches on screen; without, the controller only follows
        // whether they could show.
        bool buildsSurfaces = true;
        bool makesPanelsKey = true;
        // Follows the pointer over other programs' windows, and hears of
        // clicks there; none keeps the pointer followed only by the panels'
        // own events.
        std::unique_ptr<PointerMonitor> pointerMonitor;
        // Hears of waking from sleep: calls the given action on wake.
        std::function<void(QObject* context, std::function<void()> woke)> watchWake = watchSystemWake;
        // Told of every panel made (screenshots leave them out).
        std::function<void(LivingNotchPanel&)> panelMade;
    };

    LivingNotchController(LivingNotchCompanion& companion, AppSettings& settings, Scheduler& scheduler,
                          Environment environment, QObject* parent = nullptr);
    LivingNotchController(LivingNotchCompanion& companion, AppSettings& settings, Scheduler& scheduler,
                          QObject* parent = nullptr);
    ~LivingNotchController() override;

    static DesktopPoint systemPointerLocation();
    static std::unique_ptr<FrameClock> systemClock(const NotchDisplay& display);
    static bool systemOptionHeld();
    static void watchSystemWake(QObject* context, std::function<void()> woke);
    // The screen of a display snapshot's id, none when it is gone.
    static QScreen* screenWithIdentifier(const QString& id);

    // Starts once: follows screens, wake, settings, the companion and the
    // workspace, and builds the surfaces.
    void start();
    bool isStarted() const { return started_; }

    // ---- Observed values ----
    // The notch has somewhere to appear: any display while the drawn notch
    // is switched on.
    bool isAvailable() const { return isAvailable_; }
    bool hasHardwareNotch() const { return hasHardwareNotch_; }
    const std::optional<QString>& hostID() const { return hostID_; }
    LivingNotchMode mode() const { return mode_; }

    const std::vector<std::unique_ptr<Surface>>& surfaces() const { return surfaces_; }
    const QList<NotchDisplay>& displays() const { return displays_; }
    const NotchWorkspaceOwnership& ownership() const { return ownership_; }
    Surface* hostSurface() const;
    Surface* surfaceOn(const QString& displayID) const;
    // The shared frame clock of a display's screen while a surface uses it.
    FrameClockFanOut* frameClockOn(const QString& displayID) const;

    // Files dropped on the notch, to be copied as paths.
    std::function<void(const QList<QUrl>&)> onCopyPaths;
    // A scroll over the notch: whether the device reports precise deltas, and
    // the vertical distance (positive dials up).
    std::function<void(bool precise, double delta)> onScroll;

    // ---- Life cycle, displays, hosting ----
    void refreshDisplays(bool keepSurfaces);
    void tearDown();
    void applyMode(bool force);
    void hostWorkspace(Surface& surface);
    void moveWorkspace(const QString& displayID, NotchRouteReason reason);
    void routeWorkspace(const QString& displayID, NotchRouteReason reason);
    std::optional<QString> otherPointerDisplay(const QString& displayID) const;
    // Where the workspace should go now, given no request.
    std::optional<NotchRoute> resolveRoute(const NotchRouteRequest& request = NotchRouteRequest::none()) const;
    bool workspaceContains(const Surface& surface, DesktopPoint point) const;
    // The surface shows just its resting pill (widened while a live activity
    // shows beside it), all of which takes the mouse.
    bool restsOnPill(const Surface& surface) const;
    // Whether the surface takes the mouse on its whole mouse shape, wherever
    // the pointer was last seen: the resting pill and the open workspace's
    // housing, which a warp may reach with no motion heard of.
    bool takesMouseUnseen(const Surface& surface) const;
    bool hostsWorkspace(const QString& displayID) const { return hostID_ == displayID; }
    // The screens changed: one refresh soon keeps the surfaces that still fit.
    void screensChanged();
    // Woke from sleep: every surface is built again.
    void systemWoke();

    // ---- Surfaces ----
    static QSizeF stageSize(double notchWidth, double notchHeight, double screenWidth, double availableHeight);
    static DesktopRect expandedFrame(const NotchEntry& entry, const NotchDisplay& display);
    // How large the workspace's housing grows from `frame` while `timeline`
    // plays (springs overshoot their targets), its sideways shake included.
    static QSizeF workspaceReach(const NotchWorkspaceFrame& frame,
                                 const std::optional<NotchWorkspaceTimeline>& timeline);
    // The panel of a surface on which only the workspace is open, reaching
    // `reach`: the expanded frame cut to the housing with its shadow and
    // drop glow, hanging from the same top about the same centre, so the
    // stage stays where it is on screen.
    static DesktopRect openFrame(const DesktopRect& expanded, QSizeF reach);
    // A resting notch's frame grown on both sides for a live activity.
    static DesktopRect widened(DesktopRect rect);
    // The size of a panel that shows `reach` of its surface's stage (stage
    // points), the stage centred in it.
    static QSizeF stageSpan(const Surface& surface, const QRectF& reach);
    // The size of a panel that holds the workspace a click on the surface's
    // notch opens, from its first frame to its last.
    QSizeF clickOpenSpan(const Surface& surface) const;
    void layoutSurfaces();
    bool hasClickWatch() const { return clickWatch_ != nullptr; }

    // ---- Events ----
    void trackPointer(DesktopPoint point);
    // How long the pointer, at a position in the toolkit's coordinates, can
    // go unlooked at: none near a notch or while the workspace shows.
    Scheduler::Duration pointerLeeway(QPointF position) const;
    void clickOutside();
    bool passesMouse(DesktopPoint point, const Surface& surface) const;
    void handleMouseDown(DesktopPoint point, Surface& surface);
    bool handleFileDrag(DesktopPoint point, Surface& surface);
    void handleFileDragEnded(Surface& surface);
    bool handleFileDrop(const QList<QUrl>& urls, DesktopPoint point, Surface& surface);
    bool handleScroll(double delta, bool precise);
    void handleResignKey(Surface& surface);
    void takeFocus();
    void giveBackFocus();
    bool isDwelling() const { return dwellTask_.isPending(); }

    // The stage point of a desktop point for a surface: from the top left of
    // its expanded frame, y down.
    static QPointF stagePoint(const Surface& surface, DesktopPoint point);

Q_SIGNALS:
    void isAvailableChanged();
    void hasHardwareNotchChanged();
    void hostIDChanged();

private:
    std::shared_ptr<FrameClockFanOut> frameClockFor(const NotchDisplay& display);
    std::unique_ptr<Surface> makeSurface(const NotchEntry& entry, const NotchDisplay& display);
    void wireSurface(Surface& surface);
    void wireWorkspace();
    void retire(Surface& surface);
    void resetSurface(Surface& surface);
    void orderIn(Surface& surface, bool afterPaint = false);
    // The frame an open surface's panel takes now.
    DesktopRect openTarget(Surface& surface) const;
    // A new track of the mascot or the pocket that goes beyond its open
    // panel grows the panel first, before its first frame is painted.
    void fitToTracks(Surface& surface);
    // A timeline that grows the workspace beyond the panels that show it
    // grows them first, before its first frame is painted.
    void fitOpenPanels();
    // What takes the mouse on a surface: the housing of the workspace it
    // shows, else its whole panel.
    void fitMouseShape(Surface& surface, bool showsHere);
    void setAvailable(bool available, bool hardware);
    void setHostID(const std::optional<QString>& id);
    void removeClickWatch();
    void ensureClickWatch();
    void pointerOnNotchChanged(bool on, Surface& surface);
    bool openPaper(Surface& surface);
    void dropFiles(const QList<QUrl>& urls, Surface& surface);
    bool openShelf(Surface& surface);
    void routeTo(Surface& surface);
    void workspacePeekChanged(bool peeking);
    void workspaceShowingChanged();
    bool workspaceShowing() const;
    bool hoverShowing() const;
    QList<NotchDisplay> surfaceDisplays() const;
    // Runs `action` once, soon, however often it is asked for meanwhile.
    void queue(bool& pending, std::function<void()> action);
    // Whether the surface object still lives.
    bool alive(const Surface* surface) const;

    LivingNotchCompanion& companion_;
    AppSettings& settings_;
    Scheduler& scheduler_;
    Environment env_;
    NotchWorkspaceController& workspace_;
    NotchWorkspaceModel& workspaceModel_;

    bool isAvailable_ = false;
    bool hasHardwareNotch_ = false;
    std::optional<QString> hostID_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    // The screens' frame clocks, by display id, while surfaces hold them.
    std::map<QString, std::weak_ptr<FrameClockFanOut>> frameClocks_;
    QList<NotchDisplay> displays_;
    NotchWorkspaceOwnership ownership_;
    bool started_ = false;
    LivingNotchMode mode_ = LivingNotchMode::hidden;
    FileShelfAddResult dropResult_;
    WaitHandle dwellTask_;
    WaitHandle freedMemoryWait_;
    const Surface* dwellSurface_ = nullptr;
    // Watches clicks elsewhere while a notch is open.
    QObject* clickWatch_ = nullptr;
    bool screensQueued_ = false;
    bool settingsQueued_ = false;
    bool presenceQueued_ = false;
    bool layoutQueued_ = false;
    // The workspace's timeline the open panels were last fitted to.
    NotchWorkspaceTimeline fittedTimeline_;
};

} // namespace pindle
