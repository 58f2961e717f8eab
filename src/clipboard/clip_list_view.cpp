/*
 * Paints the clip history and turns mouse input into signals. setSnapshot stores the data and has
 * rebuildItems lay headers and rows out from top to bottom; painting, hit tests, scrolling and
 * accessibility all read that one item list. Clicks change no clip here, and the selection changes
 * only with the next snapshot. The scroll position is kept on item tops, and an item cut by the
 * lower edge is drawn as blank paper. Each paint also asks for missing thumbnails and sets a timer
 * for the next change of an age text.
 */
#include "clipboard/clip_list_view.h"

#include "clipboard/clip_display_texts.h"
#include "clipboard/clip_list_accessible.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/search_reflow.h"
#include "paper/symbol_icons.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace pindle {

namespace {

constexpr qreal headerHeight = 26;

} // namespace

ClipListView::ClipListView(Scheduler& scheduler, Clock clock, QWidget* parent)
    : QAbstractScrollArea(parent), scheduler_(scheduler), clock_(std::move(clock)), reflow_(new SearchReflow(this))
{
    ClipListAccessible::installFactory();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // show.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Clips"));
    verticalScrollBar()->setSingleStep(26);
    // A thin pencil-grey bar that suits the paper better than the desktop's.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(41, 38, 56, 60); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(reflow_, &SearchReflow::frame, viewport(), qOverload<>(&QWidget::update));
    // Scrolling moves the items under a resting pointer without a mouse move, so the remembered
    // hover no longer fits.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        hovered_ = {};
        viewport()->update();
    });
    // The wheel, the arrows and the bar move from one item's top to
    // another's, so the top row is never cut either.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        // When this signal comes, the slider position is already the new one and the value still
        // the old one. Their difference gives the direction, and correcting the position here
        // decides where the bar lands.
        QScrollBar* bar = verticalScrollBar();
        const int position = bar->sliderPosition();
        int direction = position > bar->value() ? 1 : position < bar->value() ? -1 : 0;
        if (bar->isSliderDown())
            direction = 0; // the thumb dragged: the nearest
        // The direction keeps small steps from getting stuck. With tops at 0, 26 and 80, a step
        // down from 26 to 52 goes on to 80; the nearest top would be 26 again.
        bar->setSliderPosition(qBound(bar->minimum(), itemTopNear(position, direction), bar->maximum()));
    });
}

ClipListView::~ClipListView() = default;

void ClipListView::setSnapshot(const Snapshot& snapshot)
{
    // The old order and tops have to be collected before rebuildItems clears the items, because
    // the reflow needs both the old and the new places.
    QList<QUuid> oldOrder;
    QHash<QUuid, qreal> oldTops;
    for (const Item& item : std::as_const(items_))
        if (item.kind == Item::Kind::row) {
            oldOrder.append(item.entry.id);
            oldTops.insert(item.entry.id, item.top);
        }
    const std::optional<QUuid> oldSelection = snapshot_.selectedID;
    snapshot_ = snapshot;
    rebuildItems();

    QList<QUuid> newOrder;
    QHash<QUuid, qreal> newTops;
    for (const Item& item : std::as_const(items_))
        if (item.kind == Item::Kind::row) {
            newOrder.append(item.entry.id);
            newTops.insert(item.entry.id, item.top);
        }
    // Only a changed order or set of rows starts the movement. When a row merely changes height,
    // the rows below it take their new places at once.
    if (newOrder != oldOrder)
        reflow_->reflow(oldTops, newTops);
    // Rows that left the list are forgotten.
    for (auto it = rows_.begin(); it != rows_.end();)
        it = newTops.contains(it.key()) ? std::next(it) : rows_.erase(it);

    // The remembered hover holds an index into the old items.
    hovered_ = {};
    viewport()->update();
    // Only a new selection scrolls. A refresh with the same selection leaves the user where they
    // have scrolled to. The new layout must already be in place, as the scrolling reads the item
    // tops.
    if (snapshot_.selectedID && snapshot_.selectedID != oldSelection)
        scrollToEntry(*snapshot_.selectedID);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void ClipListView::setThumbnails(const QHash<QUuid, QImage>& thumbnails)
{
    thumbnails_ = thumbnails;
    viewport()->update();
}

// Items are laid without gaps and with rising tops, starting at 0. itemTopNear relies on that
// order when it stops at the first top past a position.
void ClipListView::rebuildItems()
{
    items_.clear();
    indexByID_.clear();
    qreal y = 0;
    auto addHeader = [&](const QString& title, const QString& symbol, int count) {
        Item header;
        header.kind = Item::Kind::header;
        header.title = title;
        header.symbol = symbol;
        header.count = count;
        header.top = y;
        header.height = headerHeight;
        items_.append(header);
        y += headerHeight;
    };
    auto addRows = [&](const QList<ClipEntry>& entries) {
        for (const ClipEntry& entry : entries) {
            Item row;
            row.entry = entry;
            row.top = y;
            // The height depends on the selection, so a changed selection needs a new layout and
            // not just a repaint.
            row.height = ClipRow::heightFor(snapshot_.selectedID == entry.id);
            indexByID_.insert(entry.id, int(items_.size()));
            items_.append(row);
            y += row.height;
        }
    };
    // The "Recent" header serves to separate the two groups, so without pinned clips the list has
    // no headers.
    if (!snapshot_.pinned.isEmpty()) {
        addHeader(QStringLiteral("Pinned"), QStringLiteral("pin.fill"), int(snapshot_.pinned.size()));
        addRows(snapshot_.pinned);
        if (!snapshot_.recent.isEmpty())
            addHeader(QStringLiteral("Recent"), QStringLiteral("clock"), int(snapshot_.recent.size()));
    }
    addRows(snapshot_.recent);
    // updateScrollRange reads this height, so it has to be set first.
    contentHeight_ = y;
    updateScrollRange();
}

void ClipListView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    // At the end, the last rows fit whole below an item's top.
    const int overflow = qCeil(contentHeight_) - page;
    // The end of the range is an item top, not the plain overflow. With tops at 0, 26 and 80, a
    // content height of 134 and a page of 100, the overflow is 34 and the range ends at 80, which
    // leaves some room below the last row.
    bar->setRange(0, overflow > 0 ? itemTopNear(overflow, 1) : 0);
    // Rows that changed height above the scroll position leave it between two tops.
    if (const int top = itemTopNear(bar->value(), -1); top != bar->value())
        bar->setValue(top);
}

// Finds the item top at or before a position (negative direction), at or after it (positive) or
// nearest to it (0). A position exactly on a top is returned unchanged, one past the last top
// gives the last top, and an empty list gives 0.
int ClipListView::itemTopNear(int position, int direction) const
{
    int before = 0;
    std::optional<int> after;
    for (const Item& item : items_) {
        // The scroll bar works in whole pixels, so tops are rounded before they are compared.
        const int top = qRound(item.top);
        if (top <= position)
            before = top;
        if (top >= position) {
            after = top;
            break;
        }
    }
    if (!after || direction < 0)
        return before;
    if (direction > 0)
        return *after;
    // A tie goes to the earlier top: between 26 and 80, position 53 gives 26 and 54 gives 80.
    return *after - position < position - before ? *after : before;
}

QRectF ClipListView::itemRect(int index) const
{
    // The null rectangle for an invalid index is what isShown takes as not shown.
    if (index < 0 || index >= items_.size())
        return {};
    const Item& item = items_[index];
    // These are viewport coordinates of the item's final place; the shift of a running reflow is
    // not included.
    return QRectF(0, item.top - verticalScrollBar()->value(), viewport()->width(), item.height);
}

bool ClipListView::isShown(int index) const
{
    const QRectF rect = itemRect(index);
    const qreal height = viewport()->height();
    if (rect.isNull() || rect.bottom() <= 0 || rect.top() >= height)
        return false;
    // An item is shown if it ends within the viewport or begins at or above its top. The second
    // case lets a row taller than the viewport appear at all. In a viewport of 100, an item from
    // 60 to 114 is left blank, while one from 0 to 114 is drawn.
    return rect.top() <= 0 || rect.bottom() <= height;
}

int ClipListView::indexOf(const QUuid& id) const
{
    // Headers are not in this index, so only clip ids are found.
    return indexByID_.value(id, -1);
}

ClipRow::State ClipListView::rowState(const ClipEntry& entry) const
{
    return {snapshot_.selectedID == entry.id, snapshot_.pendingDeletionID == entry.id, snapshot_.canPaste};
}

const ClipRow& ClipListView::row(int index) const
{
    return row(index, clock_());
}

const ClipRow& ClipListView::row(int index, const QDateTime& now) const
{
    // The index must be valid and belong to a row; it is not checked here, and a header carries
    // only a default entry.
    const ClipEntry& entry = items_[index].entry;
    const ClipRow::State state = rowState(entry);
    const qreal width = viewport()->width();
    auto found = rows_.find(entry.id);
    // The meta line is compared too, since the age in it changes with time even when the entry,
    // state and width stay the same.
    if (found == rows_.end() || !(found->entry() == entry) || !(found->state() == state)
        || !qFuzzyCompare(found->width(), width) || found->metaLine() != clipMetaLine(entry, now))
        found = rows_.insert(entry.id, ClipRow(entry, state, width, now));
    // The reference points into the cache, so use it before the next call that may add or remove
    // rows.
    return *found;
}

void ClipListView::scrollToEntry(const QUuid& id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // Before the view is visible and has a height, the target cannot be worked out. The id is
    // kept, a later request replaces it, and showEvent or resizeEvent tries again.
    if (!isVisible() || viewport()->height() <= 0) {
        pendingScroll_ = id;
        return;
    }
    pendingScroll_.reset();
    const Item& item = items_[index];
    QScrollBar* bar = verticalScrollBar();
    const int top = qFloor(item.top);
    const int bottom = qCeil(item.top + item.height);
    // Scrolls no further than needed. Downwards it takes the first item top that brings the row's
    // end into view, but never one past the row's own top, or a row taller than the viewport would
    // lose its beginning.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(qMin(itemTopNear(bottom - viewport()->height(), 1), top));
}

void ClipListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range comes first, because the scroll bar limits a pending scroll to the range it has at
    // that moment.
    updateScrollRange();
    if (pendingScroll_)
        scrollToEntry(*pendingScroll_);
}

void ClipListView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (pendingScroll_)
        scrollToEntry(*pendingScroll_);
}

void ClipListView::hideEvent(QHideEvent* event)
{
    ageRedraw_.cancel(); // drawn afresh, with today's ages, when shown again
    QAbstractScrollArea::hideEvent(event);
}

void ClipListView::paintHeader(QPainter& painter, const Item& item) const
{
    // paintEvent has already moved the painter to the header's top, so everything here is measured
    // from 0.
    const QRectF bounds(0, 0, viewport()->width(), item.height);
    PaperPainter::paintRuledLines(painter, bounds);
    const QColor ink = PaperColors::ink(0.6);
    const QFont titleFont = PaperFonts::handwriting(12, QFont::Bold);
    const QFont countFont = PaperFonts::handwriting(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF countMetrics(countFont);
    // Content at the bottom leading corner, on one baseline.
    const qreal baseline = bounds.bottom() - 6;
    qreal x = 36;
    SymbolIcons::paint(painter, item.symbol, QRectF(x, baseline - 9, 9, 9), 9, ink);
    x += 9 + 5;
    painter.setFont(titleFont);
    painter.setPen(ink);
    painter.drawText(QPointF(x, baseline), item.title);
    x += titleMetrics.horizontalAdvance(item.title) + 5;
    painter.setFont(countFont);
    painter.setPen(PaperColors::ink(0.6 * 0.75));
    painter.drawText(QPointF(x, baseline), QString::number(item.count));
}

void ClipListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // One reading of the clock serves all rows and the redraw timer, so they agree on every age.
    const QDateTime now = clock_();
    const qreal scroll = verticalScrollBar()->value();
    const qreal height = viewport()->height();
    int first = -1, last = -1;
    for (int i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // The reflow shifts only the drawing. Hit tests and isShown go by the final place while a
        // row is still moving.
        const qreal shift = item.kind == Item::Kind::row ? reflow_->offset(item.entry.id) : 0;
        const qreal top = item.top - scroll + shift;
        if (top + item.height < 0 || top > height)
            continue;
        painter.save();
        painter.translate(0, top);
        if (!isShown(i)) {
            // Its place waits as blank lines of the paper.
            PaperPainter::paintRuledLines(painter, QRectF(0, 0, viewport()->width(), item.height));
        } else if (item.kind == Item::Kind::header) {
            paintHeader(painter, item);
        } else {
            painter.setOpacity(reflow_->opacity(item.entry.id));
            const ClipRow::Part hovered = hovered_.index == i ? hovered_.part : ClipRow::Part::none;
            row(i, now).paint(painter, thumbnails_.value(item.entry.id), hovered);
        }
        painter.restore();
        // Blank places do not widen the range, so thumbnails and age changes are looked up only
        // from the first to the last shown item.
        if (!isShown(i))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        requestMissingThumbnails(first, last);
    // Runs even when nothing is shown, so that a timer from an earlier paint is cancelled.
    redrawWhenAnAgeChanges(now, first, last);
}

void ClipListView::redrawWhenAnAgeChanges(const QDateTime& now, int first, int last)
{
    ageRedraw_.cancel();
    std::optional<QDateTime> next;
    // With nothing shown both bounds are -1, and the loop from 0 to -1 does not run.
    for (int i = qMax(first, 0); i <= last; ++i) {
        if (items_[i].kind != Item::Kind::row)
            continue;
        const QDateTime changes = clipMetaLineChanges(items_[i].entry, now);
        if (!next || changes < *next)
            next = changes;
    }
    if (!next)
        return;
    // At least one millisecond, so that a change already due does not give a zero or negative
    // wait.
    const auto wait = Scheduler::Duration(qMax<qint64>(1, now.msecsTo(*next)));
    // The repaint goes through row(), which notices the changed meta line and rebuilds that row,
    // and then sets the timer for the next change.
    ageRedraw_ = scheduler_.after(wait, [this] { viewport()->update(); });
}

void ClipListView::requestMissingThumbnails(int first, int last)
{
    QList<ClipEntry> wanted;
    for (int i = first; i <= last; ++i) {
        const Item& item = items_[i];
        if (item.kind == Item::Kind::row && item.entry.kind == ClipKind::image
            && !thumbnails_.contains(item.entry.id) && !thumbnailsAsked_.contains(item.entry.id)) {
            // Marks the id until the signal is sent, so that further paints before then do not ask
            // for it twice.
            thumbnailsAsked_.insert(item.entry.id);
            wanted.append(item.entry);
        }
    }
    if (wanted.isEmpty())
        return;
    // Not from inside the paint: the model may answer at once.
    QTimer::singleShot(0, this, [this, wanted] {
        // These are copies of the entries, as the items may have been rebuilt since the paint.
        for (const ClipEntry& entry : wanted) {
            // Unmarked before the signal, so a later paint asks again if no thumbnail has arrived.
            thumbnailsAsked_.remove(entry.id);
            Q_EMIT thumbnailNeeded(entry);
        }
    });
}

ClipListView::Hit ClipListView::hitAt(const QPointF& point) const
{
    const qreal y = point.y() + verticalScrollBar()->value();
    for (int i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // The lower border is excluded, so a point on the line between two items belongs to the
        // second.
        if (y < item.top || y >= item.top + item.height)
            continue;
        if (!isShown(i))
            return {};
        // A header is reported by its index but has no part to click.
        if (item.kind == Item::Kind::header)
            return {i, ClipRow::Part::none};
        return {i, row(i).hitTest(QPointF(point.x(), y - item.top))};
    }
    return {};
}

void ClipListView::activate(int index, ClipRow::Part part)
{
    // Covers headers and indexes out of range, so callers can pass on a hit without checking it.
    if (index < 0 || index >= items_.size() || items_[index].kind != Item::Kind::row)
        return;
    // A copy, since a receiver may set a new snapshot while the signal is still being delivered.
    const ClipEntry entry = items_[index].entry;
    switch (part) {
    case ClipRow::Part::row:
        Q_EMIT selectRequested(entry.id);
        break;
    case ClipRow::Part::star:
        Q_EMIT favoriteRequested(entry);
        break;
    case ClipRow::Part::copy:
        Q_EMIT copyRequested(entry);
        break;
    case ClipRow::Part::paste:
        Q_EMIT pasteRequested(entry);
        break;
    case ClipRow::Part::pin:
        Q_EMIT pinRequested(entry);
        break;
    case ClipRow::Part::deleteButton:
        Q_EMIT deleteRequested(entry);
        break;
    case ClipRow::Part::none:
        break;
    }
}

void ClipListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const Hit hit = hitAt(event->position());
    // Acts on the press, not the release.
    activate(hit.index, hit.part);
}

void ClipListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The first press may have selected the row and changed its height, so the spot is tested
    // afresh.
    const Hit hit = hitAt(event->position());
    if (hit.part != ClipRow::Part::row) {
        activate(hit.index, hit.part); // a second click on a button is another click
        return;
    }
    const ClipEntry entry = items_[hit.index].entry;
    Q_EMIT selectRequested(entry.id);
    Q_EMIT primaryRequested(entry);
}

void ClipListView::mouseMoveEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position());
    // Moving within the same part changes nothing on screen, so it costs no repaint.
    if (hit == hovered_)
        return;
    hovered_ = hit;
    const bool onButton = hit.part != ClipRow::Part::none && hit.part != ClipRow::Part::row;
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void ClipListView::leaveEvent(QEvent* event)
{
    hovered_ = {};
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

bool ClipListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitAt(help->pos());
        // Headers and empty space have no tip, and a tip left over from a row is then hidden.
        const QString tip = hit.index >= 0 && items_[hit.index].kind == Item::Kind::row
                                ? row(hit.index).toolTip(hit.part)
                                : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), viewport());
        return true;
    }
    // The pointer leaving the viewport is seen here, while leaveEvent is for the scroll area
    // itself.
    if (event->type() == QEvent::Leave) {
        hovered_ = {};
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace pindle
