/*
 * Drives the notch through its three stages, resting, peek and dispensed, from stage points handed
 * in by the owner. The pointer, click, dwell and drag handlers do nothing while suspended;
 * otherwise they compare the point with pocket rectangles from the model and move the notch
 * through play. Expansion is announced before the notch moves, but collapse waits until the model
 * reports that it settled at rest, or comes from reset. A drop runs as a chain: fileDropped
 * suspends, dropFinished starts the catch, and notchSettled at peek leads to finishDrop.
 */
#include "livingnotch/living_notch_interaction.h"

#include "livingnotch/living_notch_model.h"
#include "platform/reduce_motion.h"

namespace pindle {

namespace {

// How far the pointer must move past the notch before it counts as gone,
// and how far below the closed pocket the notch zone reaches.
constexpr double hysteresis = 6;

} // namespace

LivingNotchInteraction::LivingNotchInteraction(LivingNotchModel& model)
    : reduceMotion([] { return ReduceMotion::shared().isOn(); }),
      model_(model),
      self_(std::make_shared<LivingNotchInteraction*>(this))
{
    // self_ only wraps a plain pointer to this and owns nothing else. Once the interaction is
    // destroyed the weak pointer no longer locks, so even a copy of the callback still held
    // elsewhere does nothing.
    std::weak_ptr<LivingNotchInteraction*> weak = self_;
    model_.onSettled = [weak](LivingNotchStage stage) {
        if (const auto self = weak.lock())
            (*self)->notchSettled(stage);
    };
}

LivingNotchInteraction::~LivingNotchInteraction()
{
    model_.onSettled = nullptr;
}

LivingNotchFrame LivingNotchInteraction::handedFrame() const
{
    LivingNotchFrame frame = model_.notch().frame();
    frame.paper = 0;
    return frame;
}

QRectF LivingNotchInteraction::notchZone(bool grown) const
{
    // With a closed pocket of 200 by 32 the zone is 200 by 38; grown, it is 212 by 50 and starts 6
    // above and left of the pocket.
    QRectF zone = model_.pocketRect(restingFrame);
    zone.setHeight(zone.height() + hysteresis);
    if (grown)
        zone.adjust(-hysteresis, -hysteresis, hysteresis, hysteresis);
    return zone;
}

bool LivingNotchInteraction::hitTest(QPointF point) const
{
    switch (model_.notch().stage()) {
    case LivingNotchStage::resting:
        // The current frame counts beside the resting one, so a pocket still drawn larger than at
        // rest takes the mouse over its whole shape.
        return model_.pocketRect(restingFrame).contains(point)
               || model_.pocketRect(model_.notch().frame()).contains(point);
    case LivingNotchStage::peek:
        return model_.pocketRect(peekFrame).contains(point);
    case LivingNotchStage::dispensed:
        return model_.pocketRect(openFrame).contains(point) || model_.paperRect(openFrame).contains(point);
    }
    return false;
}

void LivingNotchInteraction::refreshReduceMotion()
{
    model_.setReduceMotion(reduceMotion ? reduceMotion() : false);
}

void LivingNotchInteraction::play(LivingNotchStage stage)
{
    refreshReduceMotion();
    model_.show(stage);
}

void LivingNotchInteraction::open()
{
    if (isExpanded_)
        return;
    // Set before the callback, so a nested call returns early and onExpand is heard once per
    // expansion.
    isExpanded_ = true;
    if (onExpand)
        onExpand();
}

void LivingNotchInteraction::setAcceptsMouse(bool accepts)
{
    if (accepts == acceptsMouse_)
        return;
    acceptsMouse_ = accepts;
    if (onAcceptsMouseChanged)
        onAcceptsMouseChanged(accepts);
}

void LivingNotchInteraction::configure(std::optional<QPointF> pointer, bool awake)
{
    isSuspended_ = false;
    pindleAwake_ = awake;
    // The mascot is drawn, and peeks out, only while it sleeps in the notch.
    model_.setShowsPindle(!awake);
    model_.setPlaysCuriousPeek(!awake);
    if (!pointer) {
        // With no pointer known, acceptsMouse_ keeps its last value.
        isPointerOnNotch_ = false;
        return;
    }
    isPointerOnNotch_ = notchZone(false).contains(*pointer);
    setAcceptsMouse(hitTest(*pointer));
}

void LivingNotchInteraction::reset()
{
    // The drop flags go before the model's reset, so a settle reported from within it cannot
    // finish the abandoned drop. isExpanded_ is read only afterwards, so such a settle does not
    // make onCollapse run twice.
    isHandlingDrop_ = false;
    opensShelfWhenSettled_ = false;
    isSuspended_ = true;
    model_.reset();
    if (!isExpanded_)
        return;
    isExpanded_ = false;
    if (onCollapse)
        onCollapse();
}

void LivingNotchInteraction::pointerMoved(QPointF point)
{
    if (isSuspended_)
        return;
    setAcceptsMouse(hitTest(point));
    // Passing the previous state gives a dead band: with the closed pocket's bottom at y 32, the
    // pointer enters down to y 38 but leaves only past y 44.
    const bool onNotch = notchZone(isPointerOnNotch_).contains(point);
    if (onNotch != isPointerOnNotch_) {
        isPointerOnNotch_ = onNotch;
        if (onPointerOnNotchChanged)
            onPointerOnNotchChanged(onNotch);
    }
    if (model_.notch().stage() != LivingNotchStage::peek)
        return;
    const QRectF peekPocket = model_.pocketRect(peekFrame);
    if (!peekPocket.adjusted(-hysteresis, -hysteresis, hysteresis, hysteresis).contains(point)) {
        // Leaving the open pocket closes it, and ends a catch in progress.
        model_.setCatching(false);
        play(LivingNotchStage::resting);
        return;
    }
    // The strip just under the closed notch does not count as inside the pocket: with that bottom
    // at y 32, y must exceed 38.
    const bool inPocket =
        peekPocket.contains(point) && point.y() > model_.pocketRect(restingFrame).bottom() + hysteresis;
    model_.pointerMoved(inPocket, point);
}

void LivingNotchInteraction::mouseDown(QPointF point)
{
    if (isSuspended_ || !hitTest(point))
        return;
    if (model_.notch().stage() == LivingNotchStage::dispensed) {
        // The paper goes back in; a click on the paper itself does nothing.
        if (model_.pocketRect(openFrame).contains(point))
            play(LivingNotchStage::resting);
        return;
    }
    // When the owner has installed this callback, the notch does not move here, whatever the
    // answer; the paper is dispensed locally only without it.
    if (onOpenPaper) {
        if (onOpenPaper(handedFrame()))
            isSuspended_ = true;
        return;
    }
    open();
    play(LivingNotchStage::dispensed);
}

void LivingNotchInteraction::dwellElapsed()
{
    if (isSuspended_ || model_.notch().stage() != LivingNotchStage::resting)
        return;
    open();
    play(LivingNotchStage::peek);
}

bool LivingNotchInteraction::fileDragMoved(QPointF point)
{
    if (isSuspended_ || model_.notch().stage() == LivingNotchStage::dispensed)
        return false;
    if (!hitTest(point))
        return false;
    // Drag moves arrive repeatedly, so only the first one starts the catch and opens the pocket.
    if (!model_.isCatching()) {
        model_.setCatching(true);
        open();
        play(LivingNotchStage::peek);
    }
    return true;
}

void LivingNotchInteraction::fileDragEnded()
{
    if (isSuspended_ || !model_.isCatching())
        return;
    model_.setCatching(false);
    play(LivingNotchStage::resting);
}

bool LivingNotchInteraction::fileDropped(const QList<QUrl>& urls, QPointF point)
{
    if (isSuspended_)
        return false;
    if (model_.isCatching() && model_.notch().stage() != LivingNotchStage::dispensed && hitTest(point)
        && !urls.isEmpty()) {
        // Both flags are set before the callback because the owner may answer with dropFinished
        // from inside it, and that answer is ignored unless isHandlingDrop_ is set.
        isSuspended_ = true;
        isHandlingDrop_ = true;
        if (onDropFiles)
            onDropFiles(urls);
        return true;
    }
    if (model_.isCatching()) {
        model_.setCatching(false);
        play(LivingNotchStage::resting);
    }
    return false;
}

void LivingNotchInteraction::dropFinished(bool added)
{
    // An answer that arrives after reset has abandoned the drop is ignored.
    if (!isHandlingDrop_)
        return;
    model_.setCatching(false);
    dropAdded_ = added;
    if (!added) {
        finishDrop();
        return;
    }
    opensShelfWhenSettled_ = true;
    refreshReduceMotion();
    model_.catchDrop();
}

void LivingNotchInteraction::notchSettled(LivingNotchStage stage)
{
    // The flag tells a caught drop from an ordinary peek, which also settles at this stage but
    // needs no action.
    if (stage == LivingNotchStage::peek && opensShelfWhenSettled_) {
        finishDrop();
    } else if (stage == LivingNotchStage::resting && isExpanded_) {
        isExpanded_ = false;
        if (onCollapse)
            onCollapse();
    }
}

void LivingNotchInteraction::finishDrop()
{
    isHandlingDrop_ = false;
    opensShelfWhenSettled_ = false;
    // The owner is asked after a failed add too, with dropAdded_ false; if it declines, the notch
    // closes and input resumes.
    if (onOpenShelf && onOpenShelf(handedFrame(), dropAdded_))
        return; // the owner took over; the interaction stays suspended
    isSuspended_ = false;
    play(LivingNotchStage::resting);
}

} // namespace pindle
