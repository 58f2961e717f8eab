#pragma once

#include "clipboard/overlay_key_command.h"
#include "commands/paper_mode.h"
#include "companion/companion_layout.h"
#include "companion/companion_pointer.h"
#include "companion/companion_state.h"
#include "platform/desktop_coordinates.h"
#include "system/display_stage.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pindle {

class CharacterAnimator;

// What the companion view draws besides the mascot's pose: the controller's
// observed values, handed over whole whenever one of them changes.
struct CompanionScene
{
    CompanionState state = CompanionState::sleeping;
    std::optional<DisplayStage> stage;
    QPointF characterCenter;
    std::optional<CompanionLayout::PaperPlacement> paperPlacement;
    std::optional<CompanionLayout::PaperPlacement> expandedPaperPlacement;
    PaperMode paperMode = PaperMode::commands;
    std::optional<CompanionPointer::FileDropTarget> fileDropTarget;

    friend bool operator==(const CompanionScene&, const CompanionScene&) = default;
};

// What the panel reports. Points are desktop points (y up). Every callback
// may be empty; the controller fills them in when it makes the panel.
struct CompanionPanelEvents
{
    // A key command; true when the open paper handled it.
    std::function<bool(const OverlayKeyCommand&)> onKeyCommand;
    // The panel lost the keyboard.
    std::function<void()> onResignKey;
    // A key that was neither a handled command nor typed into a text field.
    std::function<void()> onUnhandledKeyDown;
    // Left button pressed; true when the press is on the mascot (the panel
    // then tracks the press until the button is released).
    std::function<bool(DesktopPoint)> onCharacterMouseDown;
    std::function<void(DesktopPoint)> onCharacterMouseDragged;
    std::function<void(DesktopPoint)> onCharacterMouseUp;
    // Files dragged over the panel: what the source allows in, the answer out
    // (none refuses).
    std::function<std::optional<Qt::DropAction>(Qt::DropActions, DesktopPoint)> onFileDragUpdated;
    std::function<void()> onFileDragEnded;
    // Files dropped; true when they were taken.
    std::function<bool(const QList<QUrl>&, DesktopPoint)> onFileDrop;
    // A screen reader pressed the mascot.
    std::function<void()> onAccessibilityPress;
    // The pointer came into, moved over or left what takes the mouse. A
    // program moving the pointer (a warp) makes these too, though no raw
    // motion.
    std::function<void()> onPointerCrossed;
};

// The window the companion lives in: as large as its display, above other
// windows, on every desktop, never in task bars. It draws the scene and the
// mascot, lets clicks through everywhere but where the controller says, and
// takes the keyboard only when a paper needs it.
class CompanionPanel
{
public:
    virtual ~CompanionPanel() = default;

    virtual void setEvents(CompanionPanelEvents events) = 0;
    virtual void setScene(const CompanionScene& scene) = 0;
    // The paper the mascot holds (the command paper view, which embeds the
    // feature papers). The panel places it beside the mascot.
    virtual void setPaperView(QWidget* view) = 0;

    // The display frame the panel covers (desktop coordinates).
    virtual void setDisplayFrame(const DesktopRect& frame, bool redisplay) = 0;
    // Whether the panel takes the mouse at all, and where it may when it does
    // (stage coordinates: the mascot's capsule and the open paper).
    virtual void setIgnoresMouse(bool ignores) = 0;
    virtual bool ignoresMouse() const = 0;
    virtual void setMouseShape(const QPainterPath& shape) = 0;

    // Shown without taking the keyboard; hidden (kept, never destroyed).
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isShown() const = 0;

    // Off, the panel stops putting itself back above other windows, so that
    // a window the paper asked for (a save dialog) stays over it; on again,
    // it goes back on top.
    virtual void setStaysOnTop(bool staysOnTop) = 0;

    // Takes the keyboard for a paper.
    virtual void makeKey() = 0;
    virtual bool isKey() const = 0;
    // Gives the keyboard back to the window that had it, staying visible.
    virtual void giveUpKeyFocus() = 0;

    // A press on the mascot is being tracked until the button comes up.
    virtual bool isTrackingCharacter() const = 0;
    virtual void setTrackingCharacter(bool tracking) = 0;

    // The native window others stack themselves against; 0 while there is none.
    virtual uint32_t windowNumber() const { return 0; }
};

// Makes the panel on first use; the panel draws the animator's pose.
using CompanionPanelFactory = std::function<std::unique_ptr<CompanionPanel>(CharacterAnimator& animator)>;

} // namespace pindle
