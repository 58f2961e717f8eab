#pragma once

#include "clipboard/clip_entry.h"
#include "clipboard/clip_row.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>

#include <optional>

namespace pindle {

class SearchReflow;

// The clips of the clipboard paper: a "Pinned" section and a "Recent" one
// (headers only when something is pinned), one ClipRow per entry. Only the
// rows in view are laid out and drawn, so a list of 500 clips scrolls as
// lightly as one of five. It shows a snapshot and reports what the user
// asked for; the paper turns that into model operations and host actions.
//
// Rows are never shown cut: the list scrolls from one row's top to
// another's, and a row that does not fit whole at the bottom waits there as
// blank lines until the list scrolls. Ages are worked out from the clock
// each time the rows are drawn, and the list draws itself again when one
// it shows would read otherwise.
class ClipListView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct Snapshot
    {
        QList<ClipEntry> pinned;
        QList<ClipEntry> recent;
        std::optional<QUuid> selectedID;
        std::optional<QUuid> pendingDeletionID;
        bool canPaste = false;
    };

    struct Item
    {
        enum class Kind { header, row };
        Kind kind = Kind::row;
        QString title;  // headers: "Pinned" or "Recent"
        QString symbol; // headers
        int count = 0;  // headers
        ClipEntry entry; // rows
        qreal top = 0;
        qreal height = 0;
    };

    ClipListView(Scheduler& scheduler, Clock clock, QWidget* parent = nullptr);
    ~ClipListView() override;

    void setSnapshot(const Snapshot& snapshot);
    const Snapshot& snapshot() const { return snapshot_; }
    void setThumbnails(const QHash<QUuid, QImage>& thumbnails);

    const QList<Item>& items() const { return items_; }
    // The item's rectangle in the viewport.
    QRectF itemRect(int index) const;
    // Whether the item is drawn now: it is in view and whole (or the first
    // in view of a list lower than it).
    bool isShown(int index) const;
    int indexOf(const QUuid& id) const;
    // The row of a listed entry, laid out for the current width.
    const ClipRow& row(int index) const;
    ClipRow::State rowState(const ClipEntry& entry) const;
    // Scrolls the least that shows the whole row.
    void scrollToEntry(const QUuid& id);
    SearchReflow& reflow() const { return *reflow_; }

    // Runs a row's action as a click on that part would (screen readers use
    // this too).
    void activate(int index, ClipRow::Part part);

Q_SIGNALS:
    void selectRequested(const QUuid& id);
    void primaryRequested(const pindle::ClipEntry& entry);
    void copyRequested(const pindle::ClipEntry& entry);
    void pasteRequested(const pindle::ClipEntry& entry);
    void pinRequested(const pindle::ClipEntry& entry);
    void favoriteRequested(const pindle::ClipEntry& entry);
    void deleteRequested(const pindle::ClipEntry& entry);
    // An image row came into view without its thumbnail.
    void thumbnailNeeded(const pindle::ClipEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Hit
    {
        int index = -1;
        ClipRow::Part part = ClipRow::Part::none;
        bool operator==(const Hit&) const = default;
    };

    void rebuildItems();
    void updateScrollRange();
    // The top of an item near `position`: the first at or after it
    // (direction > 0), the last at or before it (< 0), or the nearest.
    int itemTopNear(int position, int direction) const;
    const ClipRow& row(int index, const QDateTime& now) const;
    void redrawWhenAnAgeChanges(const QDateTime& now, int first, int last);
    Hit hitAt(const QPointF& viewportPoint) const;
    void paintHeader(QPainter& painter, const Item& item) const;
    void requestMissingThumbnails(int first, int last);

    Scheduler& scheduler_;
    Clock clock_;
    WaitHandle ageRedraw_;
    Snapshot snapshot_;
    QHash<QUuid, QImage> thumbnails_;
    QList<Item> items_;
    QHash<QUuid, int> indexByID_;
    qreal contentHeight_ = 0;
    mutable QHash<QUuid, ClipRow> rows_;
    Hit hovered_;
    SearchReflow* reflow_;
    QSet<QUuid> thumbnailsAsked_;
    std::optional<QUuid> pendingScroll_; // asked for before the list had its size
};

} // namespace pindle
