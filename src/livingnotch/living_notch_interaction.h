#pragma once

#include "livingnotch/living_notch_step.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <memory>

namespace pindle {

class LivingNotchModel;

// Turns what the pointer does at one surface's notch into movements of the
// notch (the pocket opening to peek, the paper coming out) and requests to
// its owner. The owner converts positions to stage points (origin at the top
// left of the surface's expanded frame, y down) and calls the operations;
// it hears back through the callbacks. Every stage change goes through the
// model's `show`, with the reduce-motion answer read anew just before.
// Main thread only. The model must outlive the interaction; the interaction
// installs itself as the model's `onSettled` and removes itself again when
// it goes.
class LivingNotchInteraction
{
public:
    explicit LivingNotchInteraction(LivingNotchModel& model);
    ~LivingNotchInteraction();
    LivingNotchInteraction(const LivingNotchInteraction&) = delete;
    LivingNotchInteraction& operator=(const LivingNotchInteraction&) = delete;

    LivingNotchModel& model() const { return model_; }

    bool isExpanded() const { return isExpanded_; }
    bool acceptsMouse() const { return acceptsMouse_; }
    bool isSuspended() const { return isSuspended_; }
    bool pindleAwake() const { return pindleAwake_; }
    bool isPointerOnNotch() const { return isPointerOnNotch_; }
    bool isHandlingDrop() const { return isHandlingDrop_; }
    bool opensShelfWhenSettled() const { return opensShelfWhenSettled_; }
    bool dropAdded() const { return dropAdded_; }

    // Asked before every movement of the notch; by default the desktop's
    // reduce-motion setting (ReduceMotion::shared()).
    std::function<bool()> reduceMotion;
    // The notch is opening.
    std::function<void()> onExpand;
    // The notch has closed again.
    std::function<void()> onCollapse;
    // A click on the closed or peeking notch, with the handed frame (paper
    // 0); true when the owner took over (the interaction then suspends).
    std::function<bool(const LivingNotchFrame&)> onOpenPaper;
    // Files were dropped into the pocket; the owner answers with dropFinished.
    std::function<void(const QList<QUrl>&)> onDropFiles;
    // A drop has been caught (`added`: a file was added); true when the owner
    // took over.
    std::function<bool(const LivingNotchFrame&, bool added)> onOpenShelf;
    std::function<void(bool)> onAcceptsMouseChanged;
    std::function<void(bool)> onPointerOnNotchChanged;

    // The controller's mode changed: clears suspension, says whether the
    // mascot is awake on the desktop and, given the pointer, re-reads the
    // zones without telling about the pointer on the notch.
    void configure(std::optional<QPointF> pointer, bool awake);
    // The controller's mode changed or the surface goes: any drop in hand is
    // dropped, the interaction suspends until configured again, the notch
    // snaps back to rest and, if it was open, counts as closed (onCollapse).
    void reset();
    void pointerMoved(QPointF point);
    void mouseDown(QPointF point);
    // True: take the drag.
    bool fileDragMoved(QPointF point);
    void fileDragEnded();
    // True: the drop was taken; the owner then calls dropFinished.
    bool fileDropped(const QList<QUrl>& urls, QPointF point);
    void dropFinished(bool added);
    // The pointer has rested on the notch long enough.
    void dwellElapsed();
    // The model's notch came to rest at `stage`.
    void notchSettled(LivingNotchStage stage);

    // Inside the hit shape of the present stage.
    bool hitTest(QPointF point) const;
    // The notch zone, grown when the pointer is already on the notch.
    QRectF notchZone(bool grown) const;

    // Frames the zones are made of.
    static constexpr LivingNotchFrame restingFrame{0, 0, 1, 0};
    static constexpr LivingNotchFrame peekFrame{1, paperTip, 1, 0};
    static constexpr LivingNotchFrame openFrame{1, 1, 1, 0};
    // The current frame with its paper put away: what the owner is handed.
    LivingNotchFrame handedFrame() const;

private:
    void play(LivingNotchStage stage);
    void open();
    void finishDrop();
    void setAcceptsMouse(bool accepts);
    void refreshReduceMotion();

    LivingNotchModel& model_;
    std::shared_ptr<LivingNotchInteraction*> self_; // what the model's callback holds weakly
    bool isExpanded_ = false;
    bool acceptsMouse_ = true;
    bool isSuspended_ = false;
    bool pindleAwake_ = false;
    bool isPointerOnNotch_ = false;
    bool isHandlingDrop_ = false;
    bool opensShelfWhenSettled_ = false;
    bool dropAdded_ = false;
};

} // namespace pindle
