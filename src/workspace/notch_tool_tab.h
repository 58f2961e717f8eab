#pragma once

#include "workspace/notch_workspace_accessible.h"
#include "workspace/notch_workspace_action.h"
#include "workspace/notch_workspace_data.h"
#include "workspace/notch_workspace_tab.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

namespace pindle {

class NotchSearchField;
class NotchWorkspaceModel;
struct OverlayKeyCommand;

// What the workspace view lends the tool of one tab: the model, the way
// actions go to the controller, the clock, the widget its fields live in,
// and repaints. The view outlives every tool it made.
class NotchToolHost
{
public:
    virtual ~NotchToolHost() = default;

    virtual NotchWorkspaceModel& model() = 0;
    // Where actions go: the controller's perform.
    virtual void perform(const NotchWorkspaceAction& action) = 0;
    // The frame clock's time now, in its seconds.
    virtual double now() const = 0;
    // The view: parent of the tool's fields, source of drags and menus.
    virtual QWidget* widget() = 0;
    // Takes a field (a line edit, a text editor) as the tool's own child
    // of the view: its key presses reach the workspace's key command first
    // unless an input method is composing in it, and while the content
    // fades in its pixels come from the view's picture, not from itself.
    // The field stays the tool's; the tool places, shows and hides it.
    virtual void adoptField(QWidget* field) = 0;
    // Where the tool's top left lies in the view now (for its fields'
    // geometry and for menus).
    virtual QPointF toolOrigin() const = 0;
    // Paints the tool again: `rect` in tool coordinates, empty for all of it.
    virtual void repaintTool(const QRectF& rect = QRectF()) = 0;
    // What the tool drew in `rect` (tool coordinates) moved by `delta`, as
    // a scrolled area does: a host that keeps the tool's pixels moves them
    // and paints only what the move uncovers; one that does not paints
    // `rect` again. Nothing else may be drawn in `rect`.
    virtual void scrollTool(const QRectF& rect, const QPointF& delta)
    {
        (void)delta;
        repaintTool(rect);
    }
    // Calls the tool's tick() on each frame until it answers false.
    virtual void animateTool() = 0;
};

// The tool of one tab of the expanded workspace (not the commands tab,
// which the view draws itself). Made once per tab by makeNotchToolTab when
// the tab first shows, and kept for the view's life: its fields live across
// snapshots and take a new value in place, only when it differs and is no
// echo of what is being typed, so caret, undo and pre-edit survive the
// snapshot that echoes what was typed (a search field still shows a query
// changed elsewhere while it has the keyboard).
//
// Each snapshot and size reach update(); paint() draws everything but the
// fields' own pixels, in tool coordinates ((0, 0) the tool's top left);
// the pointer arrives in tool coordinates too. Keys are not the tool's:
// the controller's handleKeyCommand owns every key of the workspace, and
// a tool's fields get only what it leaves (typing, editing keys).
class NotchToolTab
{
public:
    explicit NotchToolTab(NotchToolHost& host) : host_(host) {}
    virtual ~NotchToolTab() = default;
    NotchToolTab(const NotchToolTab&) = delete;
    NotchToolTab& operator=(const NotchToolTab&) = delete;

    // A new snapshot, a new size, or a change of the model (its selection,
    // queries, Show All): lays the tool out and brings its fields up to
    // date in place. May run inside the view's paint, so it never paints.
    virtual void update(const NotchWorkspaceData& data, const QSizeF& size) = 0;
    // What the last update() changed of what paint() draws, in tool
    // coordinates: the host repaints only that. None for all of the tool,
    // which a tool that does not tell gets; an empty list for nothing.
    virtual std::optional<QList<QRectF>> updatedArea() const { return std::nullopt; }
    // The tool moved in the view (the housing grows or shrinks): its fields
    // follow to host.toolOrigin() plus their places.
    virtual void placeFields() {}
    // The tab came into view (true) or left it, the workspace closing
    // included: fields show or hide, timers start or stop. A shown tool
    // whose field should take the keyboard takes it here.
    virtual void setShown(bool shown) = 0;
    // Whether the content is settled (true) or fading in: while it fades,
    // the view draws the fields into its picture (renderFields) and they
    // draw nothing themselves.
    virtual void setSettled(bool settled) { (void)settled; }
    // Lets go of the pictures it keeps to paint fast, while hidden; the next
    // paint makes them again. And what they take, in bytes.
    virtual void releasePictures() {}
    virtual qsizetype keptPictureBytes() const { return 0; }

    // Everything but the fields' own pixels.
    virtual void paint(QPainter& painter, double now) const = 0;
    // Draws the fields at their places, into a picture being made.
    virtual void renderFields(QPainter& painter) const { (void)painter; }
    // A frame of the tool's own motion; false once it rests.
    virtual bool tick(double now)
    {
        (void)now;
        return false;
    }
    // What the last tick() moved of what paint() draws, where it was and
    // where it is now, in tool coordinates: the host repaints only that.
    // None for all of the tool.
    virtual std::optional<QList<QRectF>> tickedArea() const { return std::nullopt; }

    // The pointer, in tool coordinates. A press answers whether the tool
    // took it (then its moves and release come here too).
    virtual bool mousePress(QMouseEvent* event, const QPointF& at)
    {
        (void)event;
        (void)at;
        return false;
    }
    virtual void mouseMove(QMouseEvent* event, const QPointF& at)
    {
        (void)event;
        (void)at;
    }
    virtual void mouseRelease(QMouseEvent* event, const QPointF& at)
    {
        (void)event;
        (void)at;
    }
    virtual void mouseDoubleClick(QMouseEvent* event, const QPointF& at)
    {
        (void)event;
        (void)at;
    }
    // The pointer moved over the view with no button down (`at` in tool
    // coordinates), or left it (none). Only the shown tool hears it.
    virtual void hover(const std::optional<QPointF>& at) { (void)at; }
    // A right click (or the menu key): true when a menu showed.
    virtual bool contextMenu(const QPointF& at, const QPoint& global)
    {
        (void)at;
        (void)global;
        return false;
    }
    virtual bool wheel(QWheelEvent* event, const QPointF& at)
    {
        (void)event;
        (void)at;
        return false;
    }
    // Where the menu key opens the current item's menu (what contextMenu
    // shows there), in tool coordinates; none while no item is current.
    virtual std::optional<QPointF> menuPlace() const { return std::nullopt; }
    // A key the workspace's own keys left: a tool presses the button that
    // answers to it, as a click would, and says whether it did.
    virtual bool keyCommand(const OverlayKeyCommand& command)
    {
        (void)command;
        return false;
    }
    // The tooltip at `at` (plain text), empty for none.
    virtual QString toolTip(const QPointF& at) const
    {
        (void)at;
        return {};
    }

    // What screen readers find in the tool, in reading order; rectangles
    // in tool coordinates (the view moves them into its own), keys unique
    // within the tool. Fields are found as the widgets they are.
    virtual QList<NotchAccessibleElement> accessibleElements() const = 0;
    // What Tab goes through in the tool, in order: its painted controls (by
    // the keys of their elements) and its fields. None leaves Tab to the
    // fields alone.
    virtual QList<NotchTabStop> tabStops() const { return {}; }

    // For the controller: a field of the tool has the keyboard; it has
    // selected text.
    virtual bool isEditingText() const { return false; }
    virtual bool hasSelectedText() const { return false; }

protected:
    NotchToolHost& host_;
};

// A tool with a search field at its top: the field is made, adopted, faded
// in and asked about here; the tool places, shows and fills it.
class NotchSearchToolTab : public NotchToolTab
{
public:
    NotchSearchToolTab(NotchToolHost& host, const QString& prompt);

    void setSettled(bool settled) override;
    void renderFields(QPainter& painter) const override;
    bool isEditingText() const override;
    bool hasSelectedText() const override;

    NotchSearchField* searchField() const { return search_; }

protected:
    // Puts the field over the text of the search bar drawn at `searchRect`
    // (the tool's coordinates).
    void placeSearchField(const QRectF& searchRect);
    // Places and shows the field, with the keyboard.
    void showSearchField(const QRectF& searchRect);

    NotchSearchField* search_ = nullptr;
};

// The tool of `tab`, or none where the tab has no tool yet (the view then
// draws the tab's stand-in). Never called for the commands tab.
std::unique_ptr<NotchToolTab> makeNotchToolTab(NotchWorkspaceTab tab, NotchToolHost& host);

// `counts` with the count of items each tool would show for `data` (the
// workspace's height follows them); tabs without a tool keep theirs.
QHash<NotchWorkspaceTab, int> notchToolItemCounts(const NotchWorkspaceData& data, QHash<NotchWorkspaceTab, int> counts);

// Whether the parts of a snapshot the tool of `tab` shows differ from one
// snapshot to the next: a host that sends a snapshot every frame repaints
// a tool only when they do. A tool that starts reading another part of the
// snapshot adds it here.
bool notchToolSeesChange(NotchWorkspaceTab tab, const NotchWorkspaceData& before, const NotchWorkspaceData& after);

} // namespace pindle
