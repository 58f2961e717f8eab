/*
 * Drives the workspace between resting, compact and expanded. Requests, pointer moves and notices
 * first update the notice, tab or item fields, and then transition() turns those fields into a
 * target frame and plays the steps toward it from the frame on screen. The animator reports back
 * through cueReached() and settled(), which finish a timed notice's way back to rest. A notice
 * that retracts by itself stays in `notice_` until the animation settles, and the pointer code
 * relies on this to bring it back. Fields that shape the target must therefore be set before
 * transition() is called.
 */
#include "workspace/notch_workspace_model.h"

#include "platform/reduce_motion.h"

#include <QPointer>

#include <algorithm>

namespace pindle {

namespace {

using Kind = NotchWorkspaceNotice::Kind;

NotchWorkspaceFrame restingFrameOf(QSizeF size)
{
    NotchWorkspaceFrame frame;
    frame.size = size;
    frame.content = 0;
    frame.arrival = 1;
    return frame;
}

bool isKind(const std::optional<NotchWorkspaceNotice>& notice, Kind kind)
{
    return notice && notice->kind() == kind;
}

bool isSticky(const std::optional<NotchWorkspaceNotice>& notice)
{
    return notice && notice->isSticky();
}

} // namespace

// Starts as the bare notch at rest. The first frame is built from the `layout` argument, not from
// `layout_`, so it does not depend on the order in which the members are initialised.
NotchWorkspaceModel::NotchWorkspaceModel(const NotchWorkspaceLayout& layout, FrameClock& clock, QObject* parent)
    : QObject(parent), animator_(restingFrameOf(layout.notchSize), clock), layout_(layout)
{
    QPointer<NotchWorkspaceModel> self(this);
    animator_.onCue = [self](NotchWorkspaceCue cue) {
        if (self)
            self->cueReached(cue);
    };
    animator_.onSettled = [self] {
        if (self)
            self->settled();
    };
    ReduceMotion& desktop = ReduceMotion::shared();
    // Read straight into the field, without a signal, since nobody can be connected yet. Later
    // changes go through setReduceMotion().
    reduceMotion_ = desktop.isOn();
    connect(&desktop, &ReduceMotion::changed, this, [this] { setReduceMotion(ReduceMotion::shared().isOn()); });
}

NotchWorkspaceModel::~NotchWorkspaceModel()
{
    // The QPointer in the callbacks is cleared only in QObject's destructor, which runs after this
    // class's members are gone. Dropping the callbacks here keeps the animator from calling into a
    // half-destroyed model.
    animator_.onCue = nullptr;
    animator_.onSettled = nullptr;
}

// ---- Setters ----

void NotchWorkspaceModel::setLayout(const NotchWorkspaceLayout& layout)
{
    if (!(layout == layout_)) {
        layout_ = layout;
        Q_EMIT layoutChanged();
    }
    // Runs even when the layout is unchanged, so a call always measures and places the shape
    // again.
    refit();
}

void NotchWorkspaceModel::setTiming(const NotchWorkspaceTiming& timing)
{
    if (timing == timing_)
        return;
    // Steps that are already playing keep the timing they were built with. The new values count
    // from the next transition.
    timing_ = timing;
    Q_EMIT timingChanged();
}

void NotchWorkspaceModel::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == reduceMotion_)
        return;
    // As with the timing, a running animation is not rebuilt; the next transition reads the new
    // value.
    reduceMotion_ = reduceMotion;
    Q_EMIT reduceMotionChanged();
}

void NotchWorkspaceModel::setSpeed(double speed)
{
    if (speed != speed_) {
        speed_ = speed;
        Q_EMIT speedChanged();
    }
    animator_.setSpeed(speed);
}

void NotchWorkspaceModel::setPindleAwake(bool awake)
{
    if (awake == pindleAwake_)
        return;
    pindleAwake_ = awake;
    Q_EMIT pindleAwakeChanged();
}

void NotchWorkspaceModel::setCounts(const QHash<NotchWorkspaceTab, int>& counts)
{
    if (counts == counts_)
        return;
    // New counts do not resize an open tab by themselves. targetFrame() reads them at the next
    // transition or refit().
    counts_ = counts;
    Q_EMIT countsChanged();
}

void NotchWorkspaceModel::setShowsAll(const QSet<NotchWorkspaceTab>& tabs)
{
    if (tabs != showsAll_) {
        showsAll_ = tabs;
        Q_EMIT showsAllChanged();
    }
    refit();
}

void NotchWorkspaceModel::setLiveActivity(const std::optional<NotchLiveActivity>& activity)
{
    if (activity == liveActivity_)
        return;
    liveActivity_ = activity;
    Q_EMIT liveActivityChanged();
}

void NotchWorkspaceModel::setState(NotchWorkspaceState state)
{
    if (state == state_)
        return;
    // The field changes before the signal and the callback go out, so a listener that reads the
    // state sees the new one.
    state_ = state;
    Q_EMIT stateChanged();
    if (onStateChange)
        onStateChange(state);
}

void NotchWorkspaceModel::setTab(NotchWorkspaceTab tab)
{
    // Runs before the early return on purpose of order: setting the current tab again makes
    // `previousTab_` equal to it. After notes → shelf the previous tab is notes; a second call
    // with shelf makes it shelf.
    if (previousTab_ != tab_) {
        previousTab_ = tab_;
        Q_EMIT previousTabChanged();
    }
    if (tab == tab_)
        return;
    tab_ = tab;
    Q_EMIT tabChanged();
    if (onTabChange)
        onTabChange(tab);
}

void NotchWorkspaceModel::setNotice(const std::optional<NotchWorkspaceNotice>& notice)
{
    if (notice == notice_)
        return;
    notice_ = notice;
    Q_EMIT noticeChanged();
}

void NotchWorkspaceModel::setBurst(int burst)
{
    if (burst == burst_)
        return;
    burst_ = burst;
    Q_EMIT burstChanged();
}

void NotchWorkspaceModel::setNoticeItem(const std::optional<QUuid>& item)
{
    if (item == noticeItem_)
        return;
    noticeItem_ = item;
    Q_EMIT noticeItemChanged();
}

void NotchWorkspaceModel::setArrivingItem(const std::optional<QUuid>& item)
{
    if (item == arrivingItem_)
        return;
    arrivingItem_ = item;
    Q_EMIT arrivingItemChanged();
}

void NotchWorkspaceModel::setStatus(const std::optional<NotchWorkspaceNotice>& status)
{
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged();
}

void NotchWorkspaceModel::setPointerInside(bool inside)
{
    if (inside == isPointerInside_)
        return;
    isPointerInside_ = inside;
    Q_EMIT isPointerInsideChanged();
}

void NotchWorkspaceModel::setPeeking(bool peeking)
{
    if (peeking == isPeeking_)
        return;
    isPeeking_ = peeking;
    Q_EMIT isPeekingChanged();
    if (onPeek)
        onPeek(peeking);
}

void NotchWorkspaceModel::setCommandQuery(const QString& query)
{
    if (query == commandQuery_)
        return;
    commandQuery_ = query;
    Q_EMIT commandQueryChanged();
    // The index pointed into the list for the old query, so a changed query starts again at the
    // first row.
    setCommandIndex(0);
}

void NotchWorkspaceModel::setNoteQuery(const QString& query)
{
    if (query == noteQuery_)
        return;
    noteQuery_ = query;
    Q_EMIT noteQueryChanged();
}

void NotchWorkspaceModel::setScriptQuery(const QString& query)
{
    if (query == scriptQuery_)
        return;
    scriptQuery_ = query;
    Q_EMIT scriptQueryChanged();
}

void NotchWorkspaceModel::setShelfQuery(const QString& query)
{
    if (query == shelfQuery_)
        return;
    shelfQuery_ = query;
    Q_EMIT shelfQueryChanged();
}

void NotchWorkspaceModel::setCommandIndex(int index)
{
    if (index == commandIndex_)
        return;
    commandIndex_ = index;
    Q_EMIT commandIndexChanged();
}

void NotchWorkspaceModel::setChoosingCaptureMode(bool choosing)
{
    if (choosing == choosingCaptureMode_)
        return;
    choosingCaptureMode_ = choosing;
    Q_EMIT choosingCaptureModeChanged();
}

void NotchWorkspaceModel::setChoosing(const std::optional<CommandID>& id)
{
    if (id == choosing_)
        return;
    choosing_ = id;
    Q_EMIT choosingChanged();
}

void NotchWorkspaceModel::insertUnseen(NotchWorkspaceTab tab)
{
    unseen_.insert(tab);
    Q_EMIT unseenChanged();
}

void NotchWorkspaceModel::removeUnseen(NotchWorkspaceTab tab)
{
    unseen_.remove(tab);
    Q_EMIT unseenChanged();
}

void NotchWorkspaceModel::storeSelection(NotchWorkspaceTab tab, const QUuid& id)
{
    selection_.insert(tab, id);
    Q_EMIT selectionChanged();
}

// ---- Notices and states ----

void NotchWorkspaceModel::showNotice(const NotchWorkspaceNotice& notice, const std::optional<QUuid>& item)
{
    // Read before anything changes, because the checks below and the burst count compare the new
    // notice with the one on screen now.
    const bool compact = state_ == NotchWorkspaceState::compact;
    // An alarm gives way only to another alarm; a question or the welcome
    // only to another sticky notice.
    if (compact && isKind(notice_, Kind::alarm) && notice.kind() != Kind::alarm)
        return;
    if (compact && isSticky(notice_) && !notice.isSticky())
        return;

    if (state_ == NotchWorkspaceState::expanded) {
        // The open workspace keeps its shape: notices become badges, the
        // status line or an item arriving in the open tab.
        if (notice.kind() == Kind::welcome)
            return;
        // With the agents tab open there is nothing to add. On another tab both kinds mark the
        // agents tab as unseen, but only a question also takes the status line.
        if (notice.kind() == Kind::agentAsks || notice.kind() == Kind::agentDone) {
            if (tab_ == NotchWorkspaceTab::agents)
                return;
            insertUnseen(NotchWorkspaceTab::agents);
            if (notice.kind() == Kind::agentAsks)
                setStatus(notice);
            return;
        }
        if (const std::optional<NotchWorkspaceTab> noticeTab = notice.tab(); noticeTab && item) {
            // The item belongs to the open tab, so it is selected and the tab makes its entrance
            // again through `arrives`. For any other tab, the notice only leaves an unseen mark.
            if (*noticeTab == tab_) {
                setArrivingItem(item);
                storeSelection(*noticeTab, *item);
                setStatus(std::nullopt);
                transition(NotchWorkspaceState::expanded, true);
                return;
            }
            insertUnseen(*noticeTab);
        }
        // A notice that brings an item clears the status line, and one without an item becomes the
        // status line.
        setStatus(item ? std::nullopt : std::optional<NotchWorkspaceNotice>(notice));
        // The item counts may have changed since the tab was last measured, so its size is worked
        // out again.
        refit();
        return;
    }

    setPeeking(false);
    int burst = 0;
    // Captures that follow each other while the capture notice is still up count 1, 2, 3. Once it
    // has begun to retract the state is resting, and the next capture starts at 1. This must come
    // before setNotice(), which replaces the notice being compared.
    if (notice.kind() == Kind::captured)
        burst = compact && isKind(notice_, Kind::captured) ? burst_ + 1 : 1;
    setBurst(burst);
    setNotice(notice);
    setNoticeItem(item);
    presentCompact(notice.kind() == Kind::captured);
}

void NotchWorkspaceModel::withdrawNotice(const NotchWorkspaceNotice& notice)
{
    if (status_ == notice)
        setStatus(std::nullopt);
    // Only a notice that is still up is collapsed. One that is already retracting is left to
    // finish and is cleared by settled().
    if (notice_ == notice && state_ == NotchWorkspaceState::compact)
        collapse();
}

void NotchWorkspaceModel::clearStatusIfShowing(const NotchWorkspaceNotice& notice)
{
    if (status_ == notice)
        setStatus(std::nullopt);
}

void NotchWorkspaceModel::toggleOpen()
{
    if (state_ == NotchWorkspaceState::expanded || isKind(notice_, Kind::alarm)) {
        collapse();
        return;
    }
    // `notice_` may still be set while the shape retracts, so opening at that moment also goes to
    // the notice's tab and item.
    if (const std::optional<NotchWorkspaceTab> noticeTab = notice_ ? notice_->tab() : std::nullopt) {
        expandToTab(*noticeTab, noticeItem_);
        return;
    }
    const bool agentActive = liveActivity_ && std::holds_alternative<NotchLiveActivity::Agent>(liveActivity_->value);
    expandToTab(agentActive ? NotchWorkspaceTab::agents : tab_);
}

void NotchWorkspaceModel::openNotice()
{
    if (isKind(notice_, Kind::alarm)) {
        collapse();
        return;
    }
    const std::optional<NotchWorkspaceTab> noticeTab = notice_ ? notice_->tab() : std::nullopt;
    // The item is passed on only together with its own tab. Otherwise its id would be stored as
    // the selection of an unrelated tab.
    expandToTab(noticeTab.value_or(tab_), noticeTab ? noticeItem_ : std::nullopt);
}

// Opens the workspace on a tab and drops whatever the compact shape was showing. The tab must be
// set before the transition, because targetFrame() measures `tab_`.
void NotchWorkspaceModel::expandToTab(NotchWorkspaceTab tab, const std::optional<QUuid>& item)
{
    setPeeking(false);
    setTab(tab);
    removeUnseen(tab);
    if (item)
        storeSelection(tab, *item);
    // `item` may be a reference to `noticeItem_` itself, as when toggleOpen() calls this. The
    // selection must be stored before the lines below clear that field.
    setNotice(std::nullopt);
    setNoticeItem(std::nullopt);
    setBurst(0);
    setStatus(std::nullopt);
    setArrivingItem(std::nullopt);
    transition(NotchWorkspaceState::expanded);
}

void NotchWorkspaceModel::selectTab(NotchWorkspaceTab tab)
{
    if (tab == tab_ && state_ == NotchWorkspaceState::expanded)
        return;
    // Taken before setTab(), whose signal and callback run other code. If the workspace is closed,
    // the tab is only remembered for the next opening and its unseen mark stays.
    const bool wasExpanded = state_ == NotchWorkspaceState::expanded;
    setTab(tab);
    if (!wasExpanded)
        return;
    removeUnseen(tab);
    setArrivingItem(std::nullopt);
    setStatus(std::nullopt);
    transition(NotchWorkspaceState::expanded);
}

void NotchWorkspaceModel::collapse()
{
    // The notice is cleared at once, not when the animation settles as after a timed hold. A
    // pointer that enters on the way back therefore finds no notice to bring back.
    setNotice(std::nullopt);
    setNoticeItem(std::nullopt);
    setBurst(0);
    setStatus(std::nullopt);
    transition(NotchWorkspaceState::resting);
}

void NotchWorkspaceModel::collapseUnlessNoticeHolds()
{
    // A shape still moving toward rest goes on to collapse(), which also drops the notice that
    // pointerEntered() could have revived.
    if (state_ == NotchWorkspaceState::resting && !animator_.isPlaying())
        return;
    if (state_ == NotchWorkspaceState::compact && isSticky(notice_))
        return;
    collapse();
}

void NotchWorkspaceModel::refit()
{
    // Aims the current state at its frame again after the layout or contents changed. In the
    // compact state presentCompact() chooses the hold afresh, so a timed notice starts its full
    // hold again and an alarm shakes again.
    switch (state_) {
    case NotchWorkspaceState::resting:
        // A timeline that plays already ends at the resting frame.
        if (!animator_.isPlaying())
            snapToRest();
        break;
    case NotchWorkspaceState::compact:
        if (isKind(notice_, Kind::hover))
            transition(NotchWorkspaceState::compact);
        else
            presentCompact(false);
        break;
    case NotchWorkspaceState::expanded:
        transition(NotchWorkspaceState::expanded);
        break;
    }
}

void NotchWorkspaceModel::restsOpenDidChange(bool previous)
{
    // `restsOpen_` already has its new value here, and `previous` is the old one. Only a workspace
    // at rest needs to move now: a running animation is aimed at the new resting frame, and a
    // still one jumps there.
    if (restsOpen_ == previous || state_ != NotchWorkspaceState::resting)
        return;
    if (animator_.isPlaying())
        transition(NotchWorkspaceState::resting);
    else
        snapToRest();
}

void NotchWorkspaceModel::resetToResting()
{
    // The frame is at rest before the state signal goes out, so listeners never see the resting
    // state with the old shape. The tab, the selections and the queries are kept.
    snapToRest();
    setState(NotchWorkspaceState::resting);
    setNotice(std::nullopt);
    setNoticeItem(std::nullopt);
    setArrivingItem(std::nullopt);
    setBurst(0);
    setStatus(std::nullopt);
    if (!unseen_.isEmpty()) {
        unseen_.clear();
        Q_EMIT unseenChanged();
    }
    setPointerInside(false);
    setPeeking(false);
}

void NotchWorkspaceModel::snapToRest()
{
    animator_.stop();
    animator_.setFrame(restingFrame());
}

// Plays the way to `state`, with the alarm's shaking if `shakes`. A positive `hold` adds a wait
// and the way back to rest; without one the shape stays until another transition replaces the
// steps.
void NotchWorkspaceModel::transition(NotchWorkspaceState state, bool arrives, std::optional<double> hold, bool shakes)
{
    setState(state);
    const NotchWorkspaceFrame target = targetFrame(state);
    // Steps start from the frame on screen, not from the last target, so a move that is
    // interrupted halfway goes on from where it is.
    NotchWorkspaceSteps steps =
        NotchWorkspaceStep::makeSteps(animator_.frame(), target, state, arrives, timing_, reduceMotion_);
    if (shakes)
        steps.append(NotchWorkspaceStep::alarmShake(target, timing_, reduceMotion_));
    if (hold && *hold > 0) {
        // This step has the target as its frame, so nothing moves and its duration is purely the
        // wait.
        NotchWorkspaceStep holding;
        holding.frame = target;
        holding.duration = *hold;
        holding.curve = PoseCurve::instant();
        steps.append(holding);
        // Planned from `target`, since that is where the shape will be when the hold ends, not
        // from the frame on screen now.
        NotchWorkspaceSteps retract = NotchWorkspaceStep::makeSteps(
            target, restingFrame(), NotchWorkspaceState::resting, false, timing_, reduceMotion_);
        // The state stays compact for the whole hold. It turns to resting only when playback
        // reaches this cue, handled in cueReached().
        if (!retract.isEmpty())
            retract.first().cue = NotchWorkspaceCue::retracting;
        steps.append(retract);
    }
    if (animator_.speed() != speed_)
        animator_.setSpeed(speed_);
    animator_.play(steps);
}

NotchWorkspaceFrame NotchWorkspaceModel::targetFrame(NotchWorkspaceState state) const
{
    switch (state) {
    case NotchWorkspaceState::resting:
        break;
    case NotchWorkspaceState::compact: {
        // A compact state without a notice is drawn as the plain hover shape, so there is always
        // something to measure and show.
        const NotchWorkspaceNotice shown = notice_.value_or(NotchWorkspaceNotice::plain(Kind::hover));
        NotchWorkspaceFrame frame;
        frame.size = compactSize(shown);
        frame.content = 1;
        frame.shows = NotchWorkspaceContent::notice(shown);
        return frame;
    }
    case NotchWorkspaceState::expanded: {
        NotchWorkspaceFrame frame;
        frame.size = layout_.tabSize(tab_, count(tab_), showsAll_.contains(tab_));
        frame.content = 1;
        frame.shows = NotchWorkspaceContent::workspace(tab_);
        return frame;
    }
    }
    return restingFrame();
}

void NotchWorkspaceModel::presentCompact(bool arrives)
{
    // The order of the tests matters. The alarm comes first because it alone shakes; alarms and
    // sticky notices get no hold and so never retract by themselves. Other notices stay while the
    // pointer is inside, and pointerExited() gives them a hold later.
    if (isKind(notice_, Kind::alarm))
        transition(NotchWorkspaceState::compact, false, std::nullopt, true);
    else if (isSticky(notice_))
        transition(NotchWorkspaceState::compact);
    else if (isPointerInside_)
        transition(NotchWorkspaceState::compact, arrives); // stays while the pointer is on it
    else
        transition(NotchWorkspaceState::compact, arrives, holdOf(notice_));
}

double NotchWorkspaceModel::holdOf(const std::optional<NotchWorkspaceNotice>& notice) const
{
    // Zero means no hold at all: transition() then adds neither the wait nor the way back.
    if (!notice)
        return 0;
    switch (notice->kind()) {
    case Kind::fileAdded:
    case Kind::copied:
    case Kind::agentDone:
    case Kind::captured:
    case Kind::capturePermission:
    case Kind::keepAwakeOff:
        return timing_.noticeHold;
    case Kind::network: {
        const NetworkNotice* network = notice->networkNotice();
        // Going offline and a failed speed test stay for the failure hold. Other network notices,
        // or one without details, use the ordinary hold.
        const bool failed = network
                            && (network->kind() == NetworkNotice::Kind::offline
                                || network->kind() == NetworkNotice::Kind::speedFailed);
        return failed ? timing_.failureHold : timing_.noticeHold;
    }
    case Kind::captureFailed:
    case Kind::noTextFound:
    case Kind::shelfFull:
        return timing_.failureHold;
    case Kind::captureCancelled:
        return timing_.cancelHold;
    case Kind::hover:
    case Kind::alarm:
    case Kind::agentAsks:
    case Kind::welcome:
        break;
    }
    return 0;
}

void NotchWorkspaceModel::cueReached(NotchWorkspaceCue cue)
{
    switch (cue) {
    case NotchWorkspaceCue::buzz:
        if (onBuzz)
            onBuzz();
        break;
    case NotchWorkspaceCue::retracting:
        // The notice is deliberately not cleared here. Until settled() runs, a pointer that enters
        // finds it and brings it back.
        setState(NotchWorkspaceState::resting);
        setBurst(0);
        break;
    }
}

void NotchWorkspaceModel::settled()
{
    // The animator also settles after a move to the compact or expanded state. Clearing the notice
    // then would empty a shape that is still showing it.
    if (state_ == NotchWorkspaceState::resting) {
        setNotice(std::nullopt);
        setNoticeItem(std::nullopt);
    }
    if (onSettled)
        onSettled();
}

// ---- Sizes ----

QSizeF NotchWorkspaceModel::compactSize(const NotchWorkspaceNotice& notice) const
{
    QSizeF size = layout_.noticeSize(notice);
    const double notchWidth = layout_.notchSize.width();
    // The measured content may narrow the layout's width but never widen it. If there is no
    // callback, or it returns nothing, the layout's width stands.
    if (noticeContentWidth) {
        if (const std::optional<double> content = noticeContentWidth(notice, burst_)) {
            // The floor grows with an open rest. With a 185-point notch on a wide screen it is
            // 275, or 275 + 297 − 185 = 387 when resting open. A copied notice with content 300 is
            // then 300 wide, or 335 when resting open, because the layout's 335 is the upper
            // limit.
            const double floor = std::min(layout_.widest(), notchWidth + 90) + restingSize().width() - notchWidth;
            size.setWidth(std::min(size.width(), std::max(*content, floor)));
        }
    }
    // Replaces any measured width, so the hover shape stays wider than the open rest it grows
    // from: 297 + 2 × 22 = 341 with a 185 × 32 notch.
    if (notice.kind() == Kind::hover && restsOpen_)
        size.setWidth(std::min(layout_.widest(),
                               layout_.openRestWidth() + 2 * (size.height() - layout_.notchSize.height())));
    return size;
}

QSizeF NotchWorkspaceModel::restingSize() const
{
    if (restsOpen_)
        return {layout_.openRestWidth(), layout_.notchSize.height()};
    return layout_.notchSize;
}

QSizeF NotchWorkspaceModel::frameSize(const NotchWorkspaceContent& content) const
{
    if (const NotchWorkspaceNotice* notice = content.notice())
        return compactSize(*notice);
    if (const std::optional<NotchWorkspaceTab> tab = content.tab())
        return layout_.tabSize(*tab, count(*tab), showsAll_.contains(*tab));
    return layout_.notchSize;
}

NotchWorkspaceFrame NotchWorkspaceModel::restingFrame() const
{
    return restingFrameOf(restingSize());
}

// `x` is measured from the middle of the shape and `y` down from its top edge. The left and top
// edges count as inside, the right and bottom ones do not.
bool NotchWorkspaceModel::frameContains(double x, double y) const
{
    const double notchWidth = layout_.notchSize.width();
    const double notchHeight = layout_.notchSize.height();
    double width = animator_.frame().size.width();
    double height = animator_.frame().size.height();
    // With an open rest the area is at least that wide, even while the animated frame is still
    // narrower.
    if (restsOpen_) {
        width = std::max(width, layout_.openRestWidth());
        height = std::max(height, notchHeight);
    }
    // Shapes wider than the notch get 6 extra points at the sides and bottom. A 185 × 32 notch at
    // rest accepts 185 × 38, and a 335 × 100 notice accepts 347 × 106.
    const double margin = width > notchWidth + 0.5 ? 6 : 0;
    const double hitWidth = std::max(width, notchWidth) + 2 * margin;
    const double hitHeight = std::max(height, notchHeight + 6) + margin;
    return x >= -hitWidth / 2 && x < hitWidth / 2 && y >= 0 && y < hitHeight;
}

// ---- Pointer ----

void NotchWorkspaceModel::trackPointer(double x, double y)
{
    // The peek zone counts only while peeking. It can keep the pointer inside after it leaves the
    // frame, but it cannot start an entry.
    const bool inside = frameContains(x, y) || (isPeeking_ && peekZone_.contains(QPointF(x, y)));
    if (inside == isPointerInside_)
        return;
    if (inside)
        pointerEntered();
    else
        pointerExited();
}

void NotchWorkspaceModel::pointerEntered()
{
    setPointerInside(true);
    // Sticky notices have no hold to cancel, and a replay would cut short an alarm's shaking.
    if (state_ == NotchWorkspaceState::compact && isSticky(notice_))
        return;
    const bool plain = !notice_ || isKind(notice_, Kind::hover);
    switch (state_) {
    case NotchWorkspaceState::compact:
        // Replayed without a hold: the notice stays while the pointer is on it.
        if (!plain)
            transition(NotchWorkspaceState::compact);
        break;
    case NotchWorkspaceState::expanded:
        break;
    case NotchWorkspaceState::resting:
        if (!plain) {
            transition(NotchWorkspaceState::compact); // a notice on its way back returns
        } else if (pindleAwake_) {
            // Set before the transition, which measures and shows `notice_`. When `pindleAwake_`
            // is false the state stays resting and only peeking is switched on.
            setNotice(NotchWorkspaceNotice::plain(Kind::hover));
            transition(NotchWorkspaceState::compact);
        } else {
            setPeeking(true);
        }
        break;
    }
}

void NotchWorkspaceModel::pointerExited()
{
    setPointerInside(false);
    setPeeking(false);
    if (state_ != NotchWorkspaceState::compact || !notice_ || notice_->isSticky())
        return;
    // A hover shape goes straight back to rest. Any other notice gets the leave hold in place of
    // its own, so it stays a little after the pointer has gone.
    if (notice_->kind() == Kind::hover)
        transition(NotchWorkspaceState::resting);
    else
        transition(NotchWorkspaceState::compact, false, timing_.leaveHold);
}

// ---- Selection and choosers ----

void NotchWorkspaceModel::selectItem(NotchWorkspaceTab tab, QUuid id)
{
    // `onSelect` is called only from here. Selections stored for an arriving item or an opened
    // notice go through storeSelection() directly and do not reach it.
    storeSelection(tab, id);
    if (onSelect)
        onSelect(tab, id);
}

std::optional<QUuid> NotchWorkspaceModel::selectedItem(NotchWorkspaceTab tab, const QList<QUuid>& ids) const
{
    if (ids.isEmpty())
        return std::nullopt;
    const auto stored = selection_.constFind(tab);
    // The stored id may no longer be in the list, and then the first item stands in. The stored id
    // is not erased, so it is selected again if its item comes back.
    if (stored != selection_.cend() && ids.contains(*stored))
        return *stored;
    return ids.first();
}

void NotchWorkspaceModel::stepCommandIndex(int step, int count)
{
    if (count <= 0)
        return;
    // The remainder of a negative number is negative in C++, so `count` is added and the remainder
    // taken again. From row 0 of 5, a step of −1 gives (−1 + 5) % 5 = 4.
    setCommandIndex(((commandIndex_ + step) % count + count) % count);
}

void NotchWorkspaceModel::stepTab(int step)
{
    constexpr auto tabs = allCases<NotchWorkspaceTab>();
    constexpr int count = int(tabs.size());
    const auto at = std::find(tabs.begin(), tabs.end(), tab_);
    const int position = at == tabs.end() ? 0 : int(at - tabs.begin());
    // Wraps at both ends in the same way. On a closed workspace selectTab() only remembers the new
    // tab.
    selectTab(tabs[((position + step) % count + count) % count]);
}

void NotchWorkspaceModel::openCaptureModeChooser(CaptureMode mode)
{
    // The two choosers exclude each other, so the other is closed first. Both use `commandIndex_`
    // for their highlighted row, which starts here at the current mode, or at 0 if the mode is not
    // listed.
    setChoosing(std::nullopt);
    setChoosingCaptureMode(true);
    constexpr auto modes = allCases<CaptureMode>();
    const auto at = std::find(modes.begin(), modes.end(), mode);
    setCommandIndex(at == modes.end() ? 0 : int(at - modes.begin()));
}

void NotchWorkspaceModel::openCommandChoices(const CommandID& id)
{
    setChoosingCaptureMode(false);
    setChoosing(id);
    setCommandIndex(0);
}

void NotchWorkspaceModel::closeChooser(int index)
{
    setChoosingCaptureMode(false);
    setChoosing(std::nullopt);
    // The chooser used the index for its own rows, so the caller passes the row the command list
    // should return to.
    setCommandIndex(index);
}

} // namespace pindle
