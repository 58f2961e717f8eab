#pragma once

#include "clipboard/overlay_key_command.h"
#include "platform/scheduler.h"
#include "workspace/notch_expanded_view.h"
#include "workspace/notch_live_activity_view.h"
#include "workspace/notch_notice_view.h"
#include "workspace/notch_workspace_accessible.h"
#include "workspace/notch_workspace_action.h"
#include "workspace/notch_workspace_data.h"
#include "workspace/notch_workspace_frame.h"

#include <QDateTime>
#include <QImage>
#include <QRegion>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class FrameClock;
class NotchSearchField;
class NotchToolHost;
class NotchToolTab;
class NotchWorkspaceModel;
class SearchReflow;

// The notch workspace on screen: the black housing that grows out of the
// notch at the top centre of this widget and everything inside it (a
// notice, or the expanded workspace with its tabs), painted from the
// model's animator frame and one snapshot. Clicks and keys go back as
// model operations and workspace actions; the view keeps only what a
// pointer or a spring needs between frames.
//
// Laid out once per size and per snapshot that changes what it shows, and
// that layout answers the hit tests. Only what changed is repainted: a frame repaints the old and new
// housing, a moving pill or tile only its own rows. The search field is a
// child line edit that lives as long as the view, so focus, caret,
// selection and a running composition survive every snapshot; while the
// expanded content fades in (blurred and shrunk) the field keeps the
// keyboard but its pixels come from the faded picture.
class NotchWorkspaceView : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        NotchWorkspaceModel& model;
        // Where actions go: the controller's perform.
        std::function<void(const NotchWorkspaceAction&)> perform;
        // The status pill's holds.
        Scheduler& scheduler;
        // Drives the view's own motions (the tab pill, moving tiles, the
        // status pill, the agents' glow); stopped whenever they all rest.
        FrameClock& clock;
        // The clock's time now, in its seconds.
        std::function<double()> now;
        // The date and time the texts show; the system's when empty.
        std::function<QDateTime()> wallNow;
        // Makes a tab's tool when the tab first shows (tests hand in their own).
        std::function<std::unique_ptr<NotchToolTab>(NotchWorkspaceTab, NotchToolHost&)> makeTool;
    };

    explicit NotchWorkspaceView(Services services, QWidget* parent = nullptr);
    ~NotchWorkspaceView() override;

    // A new snapshot: only what reads a part of it that changed is laid out
    // and painted again (the open tab's tool alone when only its parts
    // changed; nothing for the same snapshot again); the fields take their
    // texts in place.
    void setData(const NotchWorkspaceData& data);
    const NotchWorkspaceData& data() const { return data_; }

    // The flares the host wants at rest.
    void setRestingShoulder(qreal shoulder);

    // The item count of each tab with a tool, from each snapshot, when it
    // changed: the workspace's height follows it (the controller's updateCounts).
    std::function<void(const QHash<NotchWorkspaceTab, int>&)> onItemCounts;

    // Keys reach this first (unless an input method is composing), then the
    // focused field: true when the key was used.
    std::function<bool(const OverlayKeyCommand&)> keyCommand;

    NotchSearchField* commandSearchField() const { return commandSearch_; }
    // For the controller: selected text in the focused field; a field has the keyboard.
    bool hasSelectedText() const;
    bool isEditingText() const;

    // The housing's rectangle in this widget at the animator's frame (its
    // flares, rim and shadow included).
    QRectF housingRect() const;
    // The expanded content's layout as last drawn, when it is shown.
    const NotchExpandedView::Layout* expandedLayout() const { return layout_ ? &*layout_ : nullptr; }
    // The tab bar's and the commands tab's own state (the pill, the scroll).
    NotchExpandedView& expandedView() { return expanded_; }
    // Where the expanded content's top left lies in this widget.
    QPointF contentOrigin() const;
    // The motions' clock tick (the clock calls it).
    void frameTick(double now);
    // What screen readers find in it now, in reading order.
    const QList<NotchAccessibleElement>& accessibleElements() const;
    // What Tab goes through now, in order: the painted controls it reaches
    // (by their elements' keys) and the fields among them.
    QList<NotchTabStop> tabStops() const;
    // The painted control the keyboard is on (Space or Enter presses it),
    // if it is on one.
    std::optional<QString> keyFocus() const;
    // Paints so far (tests and benches count them), and what the last one covered.
    int paintCount() const { return paintCount_; }
    // How often the expanded content was painted, into its kept picture or
    // straight through (a stale part of the picture counts too).
    int contentPaintCount() const { return contentPaints_; }
    const QRegion& lastPaintRegion() const { return lastPaintRegion_; }
    // Bytes held by the pictures of the expanded content kept between paints.
    qsizetype keptPictureBytes() const
    {
        return contentPicture_.sizeInBytes() + contentScratch_.sizeInBytes() + draftMemory_.sizeInBytes();
    }
    // What the tab bar, the key hints, the tools and the content's picture
    // keep to paint the next open fast, in bytes: let go of once the
    // workspace has rested closed a while.
    qsizetype openingPictureBytes() const;
    // Where the live activity beside the resting notch is drawn, and whether it is.
    QRectF liveActivityRect() const;
    bool showsLiveActivity() const { return liveShown_; }
    // The tool of a tab, made when the tab first showed; none before, and
    // none for the commands tab or a tab without a tool.
    NotchToolTab* tool(NotchWorkspaceTab tab) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What a press landed on, kept until its release.
    struct Target
    {
        enum class Kind { none, close, status, tab, back, note, tile, notice, noticeButton, tool };
        Kind kind = Kind::none;
        int index = -1;
        friend bool operator==(const Target&, const Target&) = default;
    };

    class ToolHost;
    friend class ToolHost;

    void modelChanged();
    // The keys moved the selection: the reader speaks the tile or card it
    // reached. Not while the command search is typed into.
    void announceSelection();
    void announceTab();
    // The interface a reader knows the painted part `key` by; null when
    // none shows.
    QAccessibleInterface* accessibleElement(const QString& key);
    // A note or badge came up or changed its words: the reader is told.
    void tellLiveTexts();
    // The open tab's tool, made on first use; none for the commands tab.
    NotchToolTab* toolFor(NotchWorkspaceTab tab);
    NotchToolTab* shownTool() const;
    QPointF toolOrigin() const;
    void syncTool(const NotchExpandedView::Layout* shown, bool contentShown, bool settled);
    void frameChanged();
    void statusChanged();
    void invalidateLayout();
    // The layout of what the frame shows now (none unless it is the expanded workspace).
    const NotchExpandedView::Layout* ensureLayout();
    void syncFields();
    void startMotion();
    bool routeKey(QKeyEvent* event, bool composing);
    // Puts the keyboard on `stop`: a field takes it, a painted control gets
    // the ring and is told to screen readers.
    void moveKeyFocus(const NotchTabStop& stop, Qt::FocusReason reason);
    // Space or Enter on the painted control the keyboard is on: true when
    // it was pressed.
    bool pressKeyFocus();
    // Where the ring round the painted control with the keyboard goes (none
    // while the keyboard is elsewhere), and repainting where it was and is.
    QRectF keyRingRect() const;
    void updateKeyRing();
    // A surface shown with nothing of it holding the keyboard: the view
    // takes it, so Tab reaches the surface's controls.
    void holdKeyboard();
    // The Tab order of a hosted tool: its own, or else its fields then the
    // buttons it marks for Tab.
    QList<NotchTabStop> toolTabStops(const NotchToolTab& hosted) const;
    // The control the keyboard was on went: the keyboard moves on.
    void keepKeyFocus();
    bool leavesTextByCtrlTab(QKeyEvent* event);
    // The shown tool's menu of its current item, as the menu key opens it.
    bool hasToolMenu() const;
    bool openToolMenu();
    Target targetAt(const QPointF& point);
    void activate(const Target& target);
    QRectF housingRectOf(const NotchWorkspaceFrame& frame) const;
    QSizeF contentSize() const;
    NotchNoticeView::Input noticeInput(const NotchWorkspaceNotice& notice) const;
    void paintExpanded(QPainter& painter, double now);
    // Brings the picture of the content up to date; false while something
    // in it moves (it is painted afresh then).
    bool keepContentPicture(double now, qreal ratio);
    // From the picture of the settled content when nothing moves in it.
    void paintExpandedKept(QPainter& painter, double now, qreal ratio);
    // The content at the size and density the materialising step shows it:
    // from a draft painted at that density while it arrives, from the
    // settled picture's halvings while it leaves.
    void paintMaterializing(QPainter& painter, double now, qreal ratio);
    // Brings the draft up to date at `density` on a screen of `ratio`: true
    // when it was painted.
    bool keepContentDraft(double now, qreal density, qreal ratio);
    // Whether the content shown is coming in rather than leaving.
    bool arriving() const;
    // Whether the sharp picture's memory is there at its size, every row of
    // it written once already.
    bool contentPictureAtHand(qreal ratio) const;
    // Writes the next band of the sharp picture's memory ahead of its paint.
    void takeContentPictureRows(qreal ratio);
    // Whatever the content shows has changed: its pictures are out of date.
    void forgetContentPicture();
    NotchExpandedView::StatusMotion statusMotion(double now) const;
    // The live activity shows beside the notch while the housing is at rest
    // or shows the hover notice; its running time repaints only its text,
    // once a second, and only while it shows.
    void syncLiveActivity();
    void scheduleLiveTick();
    QDateTime wallNow() const;
    QRectF statusRectInWidget() const;

    Services services_;
    NotchWorkspaceData data_;
    qreal restingShoulder_ = 0;
    NotchExpandedView expanded_;
    std::optional<NotchExpandedView::Layout> layout_;
    std::optional<NotchWorkspaceTab> layoutTab_;
    QSizeF layoutSize_;
    NotchSearchField* commandSearch_ = nullptr;
    SearchReflow* reflow_ = nullptr;
    double reflowStart_ = 0;
    QList<NotchCommandRow> reflowRows_;
    QRectF lastHousing_;
    NotchWorkspaceFrame lastFrame_;
    Target pressed_;
    // The status pill and its hold.
    std::optional<NotchWorkspaceNotice> pill_;
    double pillSince_ = -1e9;
    std::optional<NotchWorkspaceNotice> leavingPill_;
    QRectF leavingPillRect_;
    double leavingSince_ = -1e9;
    WaitHandle hold_;
    double glowStart_ = 0;
    int paintCount_ = 0;
    QRegion lastPaintRegion_;
    NotchLiveActivityView live_;
    bool liveShown_ = false;
    WaitHandle liveTick_;
    WaitHandle freedMemoryWait_;
    WaitHandle restingRelease_;
    mutable QList<NotchAccessibleElement> accessibleElements_;
    bool typingCommandQuery_ = false;
    // The painted control Tab put the keyboard on, and where its ring was drawn.
    std::optional<QString> keyFocus_;
    QRectF keyRing_;
    // The words of the live notes and badges the reader was last told of, by key.
    QHash<QString, QString> liveTold_;
    bool liveTellQueued_ = false;
    // The expanded content as last painted while nothing in it moved,
    // drawn again until something changes.
    QImage contentPicture_;
    // Where stale parts of it are painted again before they are put in place.
    QImage contentScratch_;
    // Its halvings, while it materialises.
    std::vector<QImage> contentLevels_;
    // The content painted straight at a grow's low density, for the blurred
    // steps of content arriving, in `draftMemory_`.
    QImage contentDraft_;
    bool contentDraftValid_ = false;
    // The memory drafts are painted in, kept as the picture's is.
    QImage draftMemory_;
    // Rows of the picture whose memory has been written ahead of its paint.
    int contentPictureTaken_ = 0;
    int contentPaints_ = 0;
    std::optional<NotchNoticeView::Layout> noticeLayout_;
    NotchWorkspaceNotice noticeLayoutFor_ = NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::hover);
    std::optional<int> pressedButton_;
    bool contentPictureValid_ = false;
    // Where a valid picture is out of date (content coordinates): a tool
    // that changed a few rectangles has only those painted again.
    QRegion contentPictureStale_;
    // The tabs' tools and what they lend: kept for the view's life.
    std::unique_ptr<ToolHost> toolHost_;
    std::array<std::unique_ptr<NotchToolTab>, 7> tools_;
    std::array<bool, 7> toolsMade_{};
    std::optional<NotchWorkspaceTab> toolShown_;
    QPointF toolPlacedAt_;
    bool toolSettled_ = false;
    bool toolMoving_ = false;
    // Fields adopted from the tools, with whether an input method composes in them.
    QHash<QObject*, bool> toolFields_;
    QHash<NotchWorkspaceTab, int> itemCounts_;
    bool renderingFields_ = false;
    // The workspace opened or closed: once it settles, freed memory goes back.
    bool returnsFreedMemory_ = false;
};

} // namespace pindle
