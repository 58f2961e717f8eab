#pragma once

#include "commands/command_id.h"
#include "settings/screenshot_settings.h"
#include "workspace/notch_live_activity.h"
#include "workspace/notch_workspace_animator.h"
#include "workspace/notch_workspace_layout.h"
#include "workspace/notch_workspace_notice.h"
#include "workspace/notch_workspace_tab.h"
#include "workspace/notch_workspace_timing.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pindle {

class FrameClock;

// The one state of the notch workspace: the shape that grows out of the
// notch into a notice (compact) or into the workspace with tabs (expanded)
// and shrinks back (resting). It decides which notice shows, for how long,
// and what a new one does to the one on show; it follows the pointer over
// the notch; it keeps the open tab, each tab's selection and search, and the
// badges of tabs with unseen items. Every change of shape goes through
// transition(), which plays a timeline on its animator.
//
// Setters notify only when the value changes (storing a selection always
// notifies). The callbacks run synchronously, inside the operation that
// causes them, and may call back in. Main thread only.
class NotchWorkspaceModel : public QObject
{
    Q_OBJECT
public:
    // The width in points a notice's row needs for a burst of captures, or
    // none to keep the notice's fixed width (the notice views measure it).
    using ContentWidth = std::function<std::optional<double>(const NotchWorkspaceNotice& notice, int burst)>;

    // Made with the resting frame of the layout's notch on `clock`.
    NotchWorkspaceModel(const NotchWorkspaceLayout& layout, FrameClock& clock, QObject* parent = nullptr);
    ~NotchWorkspaceModel() override;

    NotchWorkspaceAnimator& animator() { return animator_; }
    const NotchWorkspaceAnimator& animator() const { return animator_; }

    // ---- Observed values ----
    const NotchWorkspaceLayout& layout() const { return layout_; }
    // Re-fits the workspace after every assignment.
    void setLayout(const NotchWorkspaceLayout& layout);
    const NotchWorkspaceTiming& timing() const { return timing_; }
    void setTiming(const NotchWorkspaceTiming& timing);
    // Follows the desktop's setting (ReduceMotion) from construction on.
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    double speed() const { return speed_; }
    // Also the animator's playback rate.
    void setSpeed(double speed);
    bool pindleAwake() const { return pindleAwake_; }
    void setPindleAwake(bool awake);
    // Item count per tab, as the controller records it (sizes the expanded
    // workspace; assigning does not re-fit by itself).
    const QHash<NotchWorkspaceTab, int>& counts() const { return counts_; }
    void setCounts(const QHash<NotchWorkspaceTab, int>& counts);
    int count(NotchWorkspaceTab tab) const { return counts_.value(tab, 0); }
    // Tabs whose grid shows every item; re-fits after every assignment.
    const QSet<NotchWorkspaceTab>& showsAll() const { return showsAll_; }
    void setShowsAll(const QSet<NotchWorkspaceTab>& tabs);
    const std::optional<NotchLiveActivity>& liveActivity() const { return liveActivity_; }
    void setLiveActivity(const std::optional<NotchLiveActivity>& activity);
    // Whether the resting shape is the wider open rest; assign, then call
    // restsOpenDidChange with the value before.
    bool restsOpen() const { return restsOpen_; }
    void setRestsOpen(bool open) { restsOpen_ = open; }
    NotchWorkspaceState state() const { return state_; }
    // onStateChange runs after a change.
    void setState(NotchWorkspaceState state);
    NotchWorkspaceTab tab() const { return tab_; }
    // Every assignment first keeps the open tab as previousTab; onTabChange
    // runs after a change.
    void setTab(NotchWorkspaceTab tab);
    NotchWorkspaceTab previousTab() const { return previousTab_; }
    const std::optional<NotchWorkspaceNotice>& notice() const { return notice_; }
    // Captured notices in a row while compact.
    int burst() const { return burst_; }
    // The item the shown notice is about.
    const std::optional<QUuid>& noticeItem() const { return noticeItem_; }
    // The item that just arrived in the open tab.
    const std::optional<QUuid>& arrivingItem() const { return arrivingItem_; }
    // Tabs with new items not looked at yet.
    const QSet<NotchWorkspaceTab>& unseen() const { return unseen_; }
    // The notice on the status line of the expanded workspace.
    const std::optional<NotchWorkspaceNotice>& status() const { return status_; }
    bool isPointerInside() const { return isPointerInside_; }
    bool isPeeking() const { return isPeeking_; }
    // onPeek runs after a change.
    void setPeeking(bool peeking);
    // The area that keeps the pointer inside while the mascot peeks
    // (workspace coordinates); the null rectangle holds no point.
    const QRectF& peekZone() const { return peekZone_; }
    void setPeekZone(const QRectF& zone) { peekZone_ = zone; }
    const QHash<NotchWorkspaceTab, QUuid>& selection() const { return selection_; }
    const QString& commandQuery() const { return commandQuery_; }
    // A different text also moves the highlight back to the first row.
    void setCommandQuery(const QString& query);
    const QString& noteQuery() const { return noteQuery_; }
    void setNoteQuery(const QString& query);
    const QString& scriptQuery() const { return scriptQuery_; }
    void setScriptQuery(const QString& query);
    const QString& shelfQuery() const { return shelfQuery_; }
    void setShelfQuery(const QString& query);
    int commandIndex() const { return commandIndex_; }
    void setCommandIndex(int index);
    bool choosingCaptureMode() const { return choosingCaptureMode_; }
    const std::optional<CommandID>& choosing() const { return choosing_; }

    // ---- Callbacks ----
    std::function<void(bool peeking)> onPeek;
    std::function<void(NotchWorkspaceState)> onStateChange;
    std::function<void(NotchWorkspaceTab, const QUuid&)> onSelect;
    std::function<void(NotchWorkspaceTab)> onTabChange;
    // A timeline played to its end.
    std::function<void()> onSettled;
    // Each buzz of the alarm's shake.
    std::function<void()> onBuzz;
    // Measures notices for the compact width; absent: the fixed widths.
    ContentWidth noticeContentWidth;

    // ---- Notices and states ----
    // Presents a notice by the rules of stickiness, bursts and the expanded
    // workspace's badges and status line; `item` is what it is about.
    void showNotice(const NotchWorkspaceNotice& notice, const std::optional<QUuid>& item = std::nullopt);
    // Takes a notice back if it is still shown.
    void withdrawNotice(const NotchWorkspaceNotice& notice);
    // The status line's own time-out.
    void clearStatusIfShowing(const NotchWorkspaceNotice& notice);
    // A click on the notch: opens or closes the workspace.
    void toggleOpen();
    // A click on the shown notice.
    void openNotice();
    void expandToTab(NotchWorkspaceTab tab, const std::optional<QUuid>& item = std::nullopt);
    void selectTab(NotchWorkspaceTab tab);
    // Closes to resting, dropping the notice.
    void collapse();
    // A click elsewhere: closes unless at rest or on a sticky notice.
    void collapseUnlessNoticeHolds();
    // Plays the current state again after its size inputs changed.
    void refit();
    void restsOpenDidChange(bool previous);
    // Snaps to resting at once, dropping every transient state (the
    // workspace moved to another display).
    void resetToResting();
    // Sets the state and animates to it: with `arrives` the shown content
    // makes its entrance again; a hold above 0 retracts to resting after
    // it; `shakes` adds the alarm's shaking.
    void transition(NotchWorkspaceState state, bool arrives = false, std::optional<double> hold = std::nullopt,
                     bool shakes = false);
    NotchWorkspaceFrame targetFrame(NotchWorkspaceState state) const;
    void presentCompact(bool arrives);
    // How long a notice stays on its own (0: until something moves it).
    double holdOf(const std::optional<NotchWorkspaceNotice>& notice) const;

    // ---- Sizes ----
    QSizeF compactSize(const NotchWorkspaceNotice& notice) const;
    QSizeF restingSize() const;
    QSizeF frameSize(const NotchWorkspaceContent& content) const;
    NotchWorkspaceFrame restingFrame() const;
    // The hit test of the current shape; (0, 0) is the notch's top centre, y down.
    bool frameContains(double x, double y) const;

    // ---- Pointer, selection, choosers ----
    void trackPointer(double x, double y);
    void pointerEntered();
    void pointerExited();
    // Stores the tab's selection and tells onSelect.
    // `id` is taken by value: it often comes from a list that the selection
    // itself lays out again.
    void selectItem(NotchWorkspaceTab tab, QUuid id);
    // The stored selection when it is among `ids`, else the first of them.
    std::optional<QUuid> selectedItem(NotchWorkspaceTab tab, const QList<QUuid>& ids) const;
    // Moves the highlighted command row by `step`, wrapping among `count`.
    void stepCommandIndex(int step, int count);
    // Selects the neighbouring tab, wrapping.
    void stepTab(int step);
    void openCaptureModeChooser(CaptureMode mode);
    void openCommandChoices(const CommandID& id);
    void closeChooser(int index);

Q_SIGNALS:
    void layoutChanged();
    void timingChanged();
    void reduceMotionChanged();
    void speedChanged();
    void pindleAwakeChanged();
    void countsChanged();
    void showsAllChanged();
    void liveActivityChanged();
    void stateChanged();
    void tabChanged();
    void previousTabChanged();
    void noticeChanged();
    void burstChanged();
    void noticeItemChanged();
    void arrivingItemChanged();
    void unseenChanged();
    void statusChanged();
    void isPointerInsideChanged();
    void isPeekingChanged();
    void selectionChanged();
    void commandQueryChanged();
    void noteQueryChanged();
    void scriptQueryChanged();
    void shelfQueryChanged();
    void commandIndexChanged();
    void choosingCaptureModeChanged();
    void choosingChanged();

private:
    void setNotice(const std::optional<NotchWorkspaceNotice>& notice);
    void setBurst(int burst);
    void setNoticeItem(const std::optional<QUuid>& item);
    void setArrivingItem(const std::optional<QUuid>& item);
    void setStatus(const std::optional<NotchWorkspaceNotice>& status);
    void setPointerInside(bool inside);
    void setChoosingCaptureMode(bool choosing);
    void setChoosing(const std::optional<CommandID>& id);
    void insertUnseen(NotchWorkspaceTab tab);
    void removeUnseen(NotchWorkspaceTab tab);
    void storeSelection(NotchWorkspaceTab tab, const QUuid& id);
    void snapToRest();
    void cueReached(NotchWorkspaceCue cue);
    void settled();

    NotchWorkspaceAnimator animator_;
    NotchWorkspaceLayout layout_;
    NotchWorkspaceTiming timing_ = NotchWorkspaceTiming::standard();
    bool reduceMotion_ = false;
    double speed_ = 1;
    bool pindleAwake_ = false;
    QHash<NotchWorkspaceTab, int> counts_;
    QSet<NotchWorkspaceTab> showsAll_;
    std::optional<NotchLiveActivity> liveActivity_;
    bool restsOpen_ = false;
    NotchWorkspaceState state_ = NotchWorkspaceState::resting;
    NotchWorkspaceTab tab_ = NotchWorkspaceTab::commands;
    NotchWorkspaceTab previousTab_ = NotchWorkspaceTab::commands;
    std::optional<NotchWorkspaceNotice> notice_;
    int burst_ = 0;
    std::optional<QUuid> noticeItem_;
    std::optional<QUuid> arrivingItem_;
    QSet<NotchWorkspaceTab> unseen_;
    std::optional<NotchWorkspaceNotice> status_;
    bool isPointerInside_ = false;
    bool isPeeking_ = false;
    QRectF peekZone_;
    QHash<NotchWorkspaceTab, QUuid> selection_;
    QString commandQuery_;
    QString noteQuery_;
    QString scriptQuery_;
    QString shelfQuery_;
    int commandIndex_ = 0;
    bool choosingCaptureMode_ = false;
    std::optional<CommandID> choosing_;
};

} // namespace pindle
