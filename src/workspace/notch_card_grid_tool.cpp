/*
 * Keeps a tab's cards in a scrolled strip or grid, draws them from cached pictures and animates
 * those that arrive, move or leave. setCards compares the old and new ids and starts motions; tick
 * advances their clock and ends them, and painting reads them through motion(). paintCard makes
 * pictures on demand, and paintLeavingCards closes the paint pass by drawing departing cards,
 * making nearby pictures ahead and dropping old ones. A place counts the leading places of the
 * grid while a position indexes ids_, so place = position + leading_.
 */
#include "workspace/notch_card_grid_tool.h"

#include "paper/gaussian_blur.h"
#include "paper/search_reflow.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_model.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintDevice>
#include <QWidget>

#include <cmath>

namespace pindle {

NotchCardGridTool::NotchCardGridTool(NotchToolHost& host, NotchWorkspaceTab tab, const QString& prompt)
    : NotchSearchToolTab(host, prompt), tab_(tab)
{
}

NotchCardGridTool::~NotchCardGridTool() = default;

void NotchCardGridTool::setCards(QList<QUuid> ids, qsizetype leading)
{
    NotchCardGrid before = grid_;
    // The old count is put in before ids_ and leading_ are replaced, because visibleRange cuts its
    // range at the count and startMotions uses it to tell which cards were in view.
    before.count = ids_.size() + leading_;
    const bool changed = ids != ids_;
    QList<QUuid> was = std::exchange(ids_, std::move(ids));
    const qsizetype wasLeading = std::exchange(leading_, leading);
    // A card a search hid may have lost its thumbnail with it (the history
    // keeps only those of the clips it lists): it asks again when it shows.
    if (changed && !thumbnailsAsked_.isEmpty()) {
        const QSet<QUuid> listed(ids_.cbegin(), ids_.cend());
        thumbnailsAsked_.intersect(listed);
    }
    selected_ = host_.model().selectedItem(tab_, ids_);
    grid_.count = ids_.size() + leading_;
    // Setting the scroll to its own value clamps it again, since a shorter list may have left it
    // past the new end.
    grid_.setScroll(grid_.scroll);
    if (changed || wasLeading != leading_)
        startMotions(before, was, wasLeading);
}

// Snapshot for noteChanges to compare with. The looks start at the first visible place, not at the
// first card, and leading places hold 0 to keep the indexes in step.
NotchCardGridTool::Painted NotchCardGridTool::painted() const
{
    Painted out{.chrome = chromeLook(), .grid = grid_, .leading = leading_, .ids = ids_, .looks = {}};
    const auto [first, end] = grid_.visibleRange();
    out.looks.reserve(end - first);
    for (qsizetype place = first; place < end; ++place)
        out.looks << (place < leading_ ? 0 : cardLook(place - leading_));
    return out;
}

// Picks the smallest repaint that covers the change since the snapshot: no list at all when hidden
// or when the chrome changed, the whole card area when cards shifted or are moving, else the rooms
// of the cards whose look differs. By the last step both grids are equal, so index i means the
// same place in both look lists.
void NotchCardGridTool::noteChanges(const Painted& before)
{
    const Painted now = painted();
    if (!shownNow_ || now.chrome != before.chrome) {
        updated_.reset();
        return;
    }
    if (now.grid != before.grid || now.leading != before.leading || now.ids != before.ids || isMoving()) {
        updated_ = QList<QRectF>{grid_.area.adjusted(-pictureMargin, -pictureMargin, pictureMargin, pictureMargin)};
        return;
    }
    QList<QRectF> changed;
    const qsizetype first = grid_.visibleRange().first;
    for (qsizetype i = 0; i < now.looks.size(); ++i)
        if (now.looks[i] != before.looks.value(i) && first + i >= leading_)
            changed << cardRoom(first + i - leading_);
    updated_ = std::move(changed);
}

// A card's place with the scroll taken out, so that the old and new layouts can be compared even
// when the scroll was clamped between them.
QRectF NotchCardGridTool::contentPlace(const NotchCardGrid& grid, qsizetype place)
{
    NotchCardGrid resting = grid;
    resting.scroll = 0;
    return resting.cardRect(place);
}

void NotchCardGridTool::startMotions(const NotchCardGrid& before, const QList<QUuid>& was, qsizetype wasLeading)
{
    if (!shownNow_ || host_.model().reduceMotion()) {
        motions_.clear();
        return;
    }
    const double now = host_.now();
    // Set before motion() is called below, which measures progress against now_.
    now_ = now;
    // A change during a motion starts from where the cards are drawn now.
    QHash<QUuid, QPointF> drawnShift;
    for (auto it = motions_.cbegin(); it != motions_.cend(); ++it)
        if (!it->leaving)
            drawnShift.insert(it.key(), motion(it.key()).shift);
    // Cards still fading out carry on unless their id has come back. The other motions are dropped
    // here and started anew below, with drawnShift carrying over where they had got to.
    QHash<QUuid, Motion> leaving;
    for (auto it = motions_.cbegin(); it != motions_.cend(); ++it)
        if (it->leaving && !ids_.contains(it.key()))
            leaving.insert(it.key(), *it);
    motions_ = std::move(leaving);

    QHash<QUuid, qsizetype> wasAt;
    wasAt.reserve(was.size());
    for (qsizetype i = 0; i < was.size(); ++i)
        wasAt.insert(was[i], i);
    const auto [oldFirst, oldEnd] = before.visibleRange();
    const auto [newFirst, newEnd] = grid_.visibleRange();
    const auto seenBefore = [&](qsizetype place) { return place >= oldFirst && place < oldEnd; };
    const auto seenNow = [&](qsizetype place) { return place >= newFirst && place < newEnd; };
    QSet<QUuid> staying;
    for (qsizetype i = 0; i < ids_.size(); ++i) {
        const QUuid& id = ids_[i];
        staying.insert(id);
        const qsizetype place = i + leading_;
        const auto old = wasAt.constFind(id);
        if (old == wasAt.cend()) {
            if (!seenNow(place))
                continue;
            Motion arrival;
            arrival.start = now;
            arrival.arriving = true;
            arrival.blurs = i < blurLimit_;
            motions_.insert(id, arrival);
            continue;
        }
        const qsizetype oldPlace = *old + wasLeading;
        // Being in view on either side is enough, so a card sliding in from beyond the edge or out
        // past it still moves.
        if (!seenBefore(oldPlace) && !seenNow(place))
            continue;
        // The offset that puts the card back where it was drawn. With a column step of 162, a card
        // going from the first column to the second gets -162 across, which shrinks to 0. A card
        // whose place is unchanged but which was 20 off in mid-motion continues from 20.
        const QPointF from = contentPlace(before, oldPlace).topLeft() - contentPlace(grid_, place).topLeft()
                             + drawnShift.value(id);
        if (from.manhattanLength() < 0.5)
            continue;
        Motion move;
        move.start = now;
        move.from = from;
        motions_.insert(id, move);
    }
    for (qsizetype i = 0; i < was.size(); ++i) {
        const QUuid& id = was[i];
        const qsizetype oldPlace = i + wasLeading;
        if (staying.contains(id) || !seenBefore(oldPlace))
            continue;
        // A removed card can no longer be drawn from its position, so it leaves as the last
        // picture made of it; without one it just vanishes. The motion holds its own copy, which
        // outlives the entry in pictures_.
        const auto picture = pictures_.constFind(id);
        if (picture == pictures_.cend())
            continue;
        Motion leave;
        leave.start = now;
        leave.leaving = true;
        leave.blurs = i < blurLimit_;
        // Kept without the scroll, so the departing card scrolls along with the content while it
        // fades.
        leave.place = contentPlace(before, oldPlace);
        leave.picture = *picture;
        if (leave.blurs && leave.picture.blurred.isNull())
            blurInto(leave.picture);
        motions_.insert(id, leave);
    }
    if (!motions_.isEmpty())
        host_.animateTool();
}

// The spring's value for the time since the start. A start later than now_ counts as 0, and from
// motionTime on the result is exactly 1, so a card ends precisely at rest.
qreal NotchCardGridTool::progress(const Motion& motion) const
{
    const double t = now_ - motion.start;
    return t >= motionTime ? 1.0 : SearchReflow::springProgress(std::max(0.0, t));
}

// Turns progress into what is drawn. At 0.25 an arriving card has opacity 0.25, sits 0.75 of
// riseDistance below its place and is 0.75 blurred; a leaving one has opacity 0.75, is 0.25 of the
// distance above and 0.25 blurred. These use the clamped value, as an opacity must stay within 0
// to 1, while a moving card uses the raw one and so follows the spring even past its place. A card
// with no motion gets the default CardMotion.
NotchCardGridTool::CardMotion NotchCardGridTool::motion(const QUuid& id) const
{
    const auto found = motions_.constFind(id);
    if (found == motions_.cend())
        return {};
    const qreal p = progress(*found);
    const qreal shown = std::clamp<qreal>(p, 0, 1);
    CardMotion out;
    if (found->arriving || found->leaving) {
        // Both rise: a card comes up into its place and leaves upwards.
        const qreal along = found->arriving ? 1 - shown : shown;
        out.opacity = found->arriving ? shown : 1 - shown;
        out.shift = QPointF(0, found->arriving ? riseDistance * along : -riseDistance * along);
        out.blur = found->blurs ? along : 0;
        out.leaving = found->leaving;
    } else {
        out.shift = found->from * (1 - p);
    }
    return out;
}

void NotchCardGridTool::addMovingRooms(QList<QRectF>& rooms) const
{
    // Covers the picture's margin plus the 1.5 radii that blurInto adds around a card, with 2 to
    // spare. A smaller reach could leave traces of a soft edge behind.
    constexpr qreal reach = pictureMargin + 1.5 * blurRadius + 2;
    const QPointF scrolled = grid_.strip ? QPointF(-grid_.scroll, 0) : QPointF(0, -grid_.scroll);
    QHash<QUuid, qsizetype> positions;
    for (auto it = motions_.cbegin(); it != motions_.cend(); ++it) {
        QRectF card;
        if (it->leaving) {
            card = it->place.translated(scrolled);
        } else {
            // Built once, at the first card that is not leaving, so that many moving cards do not
            // each search ids_.
            if (positions.isEmpty())
                for (qsizetype i = 0; i < ids_.size(); ++i)
                    positions.insert(ids_[i], i);
            const qsizetype position = positions.value(it.key(), -1);
            if (position < 0)
                continue;
            card = placeOf(position);
        }
        rooms << card.translated(motion(it.key()).shift)
                     .adjusted(-reach, -reach, reach, reach)
                     .intersected(grid_.area.adjusted(-pictureMargin, -pictureMargin, pictureMargin, pictureMargin));
    }
}

// The order matters: rooms are collected at the old now_, then at the new one, and finished
// motions are erased after that, so a card's last step into place is painted too. Returns whether
// more frames are needed.
bool NotchCardGridTool::tick(double now)
{
    // Each moving card is painted again where it was and where it goes.
    ticked_.clear();
    addMovingRooms(ticked_);
    now_ = now;
    addMovingRooms(ticked_);
    for (auto it = motions_.begin(); it != motions_.end();) {
        if (now - it->start >= motionTime)
            it = motions_.erase(it);
        else
            ++it;
    }
    return !motions_.isEmpty();
}

namespace {

// The smallest rectangle of `image` holding every pixel not fully transparent.
QRect coveredPixels(const QImage& image)
{
    // The bounds start inside out, so the first covered row sets them all, and a bottom still at
    // -1 means a blank image. Pixels are read as 32-bit QRgb, so the image must have a 32-bit
    // format.
    int top = image.height();
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(line[first]) == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        // Needs no bounds check: the scan from the left has already found a covered pixel in this
        // row, where this one stops at the latest.
        while (qAlpha(line[last]) == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void NotchCardGridTool::blurInto(Picture& picture)
{
    if (picture.pixmap.isNull())
        return;
    // Blurred at half the pixels: a soft picture loses nothing by it. The
    // blur spreads 1.5 radii past what the card covers, within its room.
    const qreal ratio = picture.pixmap.devicePixelRatio();
    const qreal spread = 1.5 * blurRadius;
    const QRectF place = picture.place.adjusted(-spread, -spread, spread, spread);
    // A pixmap at ratio 2 is blurred at ratio 1, a quarter of the pixels. expandedTo keeps at
    // least one pixel, so the image is not null.
    const QSize pixels = (place.size() * ratio / 2).toSize().expandedTo(QSize(1, 1));
    QImage small(pixels, QImage::Format_ARGB32_Premultiplied);
    small.setDevicePixelRatio(ratio / 2);
    small.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur works on the image's pixels.
        QPainter into(&small);
        into.setRenderHint(QPainter::SmoothPixmapTransform);
        into.drawPixmap(QRectF(picture.place.topLeft() - place.topLeft(), picture.place.size()), picture.pixmap,
                        QRectF(QPointF(), picture.pixmap.size()));
    }
    GaussianBlur::blur(small, blurRadius, ratio / 2);
    picture.blurred = QPixmap::fromImage(std::move(small));
    picture.blurredPlace = place;
}

// Cross-fades the two pictures by the blur share: at 0.75 the soft one is drawn at 0.75 of the
// opacity and the sharp one over it at 0.25. It leaves the painter's opacity changed, so callers
// save and restore around it. A null pixmap means that the card drew nothing.
void NotchCardGridTool::drawPicture(QPainter& painter, const Picture& picture, const QRectF& card,
                                    const CardMotion& motion, qreal opacity) const
{
    if (picture.pixmap.isNull())
        return;
    const QPointF at = card.topLeft() + motion.shift;
    const qreal base = painter.opacity() * opacity * motion.opacity;
    if (motion.blur > 0.001 && !picture.blurred.isNull()) {
        painter.setOpacity(base * motion.blur);
        painter.drawPixmap(picture.blurredPlace.translated(at), picture.blurred,
                           QRectF(QPointF(), picture.blurred.size()));
        painter.setOpacity(base * (1 - motion.blur));
    } else {
        painter.setOpacity(base);
    }
    painter.drawPixmap(picture.place.translated(at), picture.pixmap, QRectF(QPointF(), picture.pixmap.size()));
}

// Draws the card on a transparent canvas with pictureMargin on each side, then keeps just the
// covered pixels. The place is stored relative to the card's corner: at ratio 2, a first covered
// column of 10 gives 5 - pictureMargin. The made flag is set for a blank card too, so it is not
// drawn afresh at each paint. The old blurred copy is dropped, as it shows the former look.
void NotchCardGridTool::makePicture(Picture& picture, qsizetype position, size_t look, qreal ratio,
                                    QPainter::RenderHints hints) const
{
    ++picturesMade_;
    const QSizeF size = grid_.card + QSizeF(2 * pictureMargin, 2 * pictureMargin);
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter into(&image);
    into.setRenderHints(hints);
    drawCardAt(into, position, QRectF(QPointF(pictureMargin, pictureMargin), grid_.card));
    // The painter must be finished before the image's pixels are read.
    into.end();
    const QRect covered = coveredPixels(image);
    picture.look = look;
    picture.made = true;
    picture.pixmap = covered.isEmpty() ? QPixmap() : QPixmap::fromImage(image.copy(covered));
    picture.place = QRectF(QPointF(covered.topLeft()) / ratio - QPointF(pictureMargin, pictureMargin),
                           QSizeF(covered.size()) / ratio);
    picture.blurred = QPixmap();
}

void NotchCardGridTool::paintCard(QPainter& painter, qsizetype position, qreal opacity, qreal scale,
                                  const QPointF& lift) const
{
    const QUuid& id = ids_[position];
    const QRectF card = placeOf(position);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    Picture& picture = pictures_[id];
    // Marked before the clip test, so a card that this paint skips still counts as in view and
    // keeps its picture.
    picture.paintedIn = paintPass_;
    const CardMotion moving = motion(id);
    // A card wholly outside what is being painted (a star's hover, the
    // strip's edge) costs nothing.
    if (scale == 1 && painter.hasClipping()) {
        // The room is not scaled, so this shortcut is limited to a scale of 1.
        const QRectF room = card.adjusted(-pictureMargin, -pictureMargin, pictureMargin, pictureMargin)
                                .translated(moving.shift + lift);
        if (!painter.clipBoundingRect().intersects(room))
            return;
    }
    // The ratio is part of the look, so a picture is made again when the tab is painted at another
    // pixel ratio.
    const size_t look = qHashMulti(cardLook(position), ratio);
    if (!picture.made || picture.look != look)
        makePicture(picture, position, look, ratio, painter.renderHints());
    if (moving.blur > 0.001 && picture.blurred.isNull())
        blurInto(picture);
    painter.save();
    if (scale != 1) {
        const QPointF centre = card.center() + moving.shift;
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    // Applied inside the scaling, so the lift grows with it: a lift of 4 at scale 1.5 moves the
    // card by 6.
    painter.translate(lift);
    drawPicture(painter, picture, card, moving, opacity);
    painter.restore();
}

// Makes pictures before they are needed, a few per paint, so that scrolling finds them ready. With
// 3 columns and a visible range of [6, 15), it looks at 15, 16, 17 and at 5, 4, 3, nearest first.
// Places outside the cards are skipped in the loop, and so are cards in motion.
void NotchCardGridTool::prepareAhead(QPainter& painter) const
{
    if (ids_.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qsizetype ahead = grid_.strip ? 2 : std::max(1, grid_.columns);
    const auto [first, end] = grid_.visibleRange();
    // The cards in the range the clip left out, then a row past each edge,
    // the way the view last scrolled first.
    QList<qsizetype> places;
    QList<qsizetype> after;
    QList<qsizetype> before;
    for (qsizetype place = first; place < end; ++place)
        places << place;
    for (qsizetype i = 0; i < ahead; ++i) {
        after << end + i;
        before << first - 1 - i;
    }
    if (lastScroll_ < 0) {
        std::reverse(places.begin(), places.end());
        places << before << after;
    } else {
        places << after << before;
    }
    int made = 0;
    for (const qsizetype place : std::as_const(places)) {
        if (place < leading_ || place >= grid_.count)
            continue;
        const qsizetype position = place - leading_;
        if (motions_.contains(ids_[position]))
            continue;
        Picture& picture = pictures_[ids_[position]];
        picture.paintedIn = paintPass_;
        const size_t look = qHashMulti(cardLook(position), ratio);
        if (picture.made && picture.look == look)
            continue;
        // Just pictures really made count towards the limit; ready ones were passed over above.
        if (made++ == picturesAheadPerPaint)
            break;
        makePicture(picture, position, look, ratio, painter.renderHints());
    }
}

// Must follow the paintCard calls of the same paint: pictures they marked with the current
// paintPass_ are kept, and the pass number is raised at the end.
void NotchCardGridTool::paintLeavingCards(QPainter& painter) const
{
    paintedArea_ += painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : grid_.area.toAlignedRect();
    const QPointF scrolled = grid_.strip ? QPointF(-grid_.scroll, 0) : QPointF(0, -grid_.scroll);
    for (auto it = motions_.cbegin(); it != motions_.cend(); ++it) {
        if (!it->leaving)
            continue;
        painter.save();
        drawPicture(painter, it->picture, it->place.translated(scrolled), motion(it.key()), 1);
        painter.restore();
    }
    // A paint that reaches no card's place (the strips over the chips and
    // the hints that a scroll repaints) makes none ahead: the frame's other
    // paints do.
    if (!painter.hasClipping() || painter.clipBoundingRect().intersects(grid_.area))
        prepareAhead(painter);
    // Pictures of cards out of view are dropped, those seen longest ago
    // first, but a few spare ones keep a short scroll back cheap.
    constexpr qsizetype spare = 32;
    qsizetype painted = 0;
    for (const Picture& picture : std::as_const(pictures_))
        painted += picture.paintedIn == paintPass_ ? 1 : 0;
    if (pictures_.size() > painted + spare) {
        QList<std::pair<quint64, QUuid>> unseen;
        for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it)
            if (it->paintedIn != paintPass_)
                unseen.append({it->paintedIn, it.key()});
        // Sorts by the pass that last used each picture, oldest first. With 10 painted and 50
        // kept, 40 are unseen, so the first 8 go and 32 stay.
        std::sort(unseen.begin(), unseen.end());
        for (qsizetype i = 0; i < unseen.size() - spare; ++i)
            pictures_.remove(unseen[i].second);
    }
    ++paintPass_;
}

// Scrolls to the selection just when it differs from the one last followed, so an update with the
// same selection does not undo the user's own scrolling. While hidden it is merely noted, along
// with the margin that setShown will use.
void NotchCardGridTool::followSelection(qreal margin)
{
    revealMargin_ = margin;
    if (!shownNow_ || selected_ == followed_) {
        followed_ = selected_;
        return;
    }
    followed_ = selected_;
    revealSelected();
}

void NotchCardGridTool::revealSelected()
{
    if (!selected_)
        return;
    // A selected item that the current list does not hold leaves the scroll as it is.
    const qsizetype position = ids_.indexOf(*selected_);
    if (position >= 0)
        grid_.reveal(position + leading_, revealMargin_);
}

void NotchCardGridTool::releasePictures()
{
    if (!shownNow_)
        pictures_.clear();
}

qsizetype NotchCardGridTool::keptPictureBytes() const
{
    qsizetype bytes = 0;
    // Counts 4 bytes per pixel, so a 300 × 200 pixmap adds 240,000. The width is widened first, so
    // the product is not computed in int.
    for (const Picture& picture : std::as_const(pictures_))
        bytes += qsizetype(picture.pixmap.width()) * picture.pixmap.height() * 4
                 + qsizetype(picture.blurred.width()) * picture.blurred.height() * 4;
    return bytes;
}

void NotchCardGridTool::setShown(bool shown)
{
    shownNow_ = shown;
    if (!shown) {
        search_->hide();
        // Thumbnails are asked for again at the next showing.
        thumbnailsAsked_.clear();
        // A hidden tab's frames are not ticked (a clip used reorders the
        // cards as the workspace closes): a motion kept now would be drawn
        // frozen part way when the tab shows again, away from where its
        // cards are clicked. The tab shows again at rest.
        motions_.clear();
        hover(std::nullopt);
        return;
    }
    // A tab that comes into view starts at its first card, unless its
    // selection lies past the view: the keys act on the selected card, and
    // Enter or Ctrl+Del must not take one the user cannot see.
    grid_.scroll = 0;
    // Noted as followed, since revealSelected handles it here and the next followSelection need
    // not. An empty area has nothing to measure against, so the reveal is left out.
    followed_ = selected_;
    if (!grid_.area.isEmpty())
        revealSelected();
    const QRectF search = searchPlace();
    if (!search.isNull())
        showSearchField(search);
    // Comes last, once the scroll has settled, because it asks for the cards then in view.
    requestThumbnails();
}

void NotchCardGridTool::requestThumbnails()
{
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype place = std::max(first, leading_); place < end; ++place) {
        const qsizetype position = place - leading_;
        const QUuid& id = ids_[position];
        if (thumbnailsAsked_.contains(id))
            continue;
        if (const std::optional<NotchWorkspaceAction> request = thumbnailRequest(position)) {
            // Recorded before the request goes out, so a call back into this method while it is
            // performed does not ask twice. A card with no request is not recorded and is tried
            // again next time.
            thumbnailsAsked_.insert(id);
            host_.perform(*request);
        }
    }
}

void NotchCardGridTool::scrollBy(qreal delta)
{
    // Remembers the direction for prepareAhead, even when the scroll is already at its end.
    if (delta != 0)
        lastScroll_ = delta;
    grid_.setScroll(grid_.scroll + delta);
    requestThumbnails();
}

qsizetype NotchCardGridTool::cardAt(const QPointF& at) const
{
    const qsizetype place = grid_.cardAt(at);
    // One test covers a miss, which is -1, and a leading place. With one leading place, place 0
    // gives -1 and place 3 gives position 2.
    return place < leading_ ? -1 : place - leading_;
}

} // namespace pindle
