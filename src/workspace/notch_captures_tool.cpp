/*
 * Lays out, paints and answers the mouse for the captures tab: a sideways row of photo cards, or a
 * grid while Show All is on. update() takes a snapshot and rebuilds layout_, which painting, hit
 * testing and the accessible elements then read. Card rectangles are stored unscrolled, and
 * shown() moves them by scroll_ when they are used. Photos are kept in blocks_ as pictures already
 * turned, made during a paint or, for captures arriving while the cards show, on a worker whose
 * delivery repaints the waiting card. A press is stored in press_ and acts on release if both hit
 * the same target.
 */
#include "workspace/notch_captures_tool.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/one_line_text.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_captures_texts.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_small_labels.h"
#include "workspace/notch_workspace_model.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

namespace Texts = NotchCapturesTexts;
using Kind = NotchWorkspaceAction::Kind;

constexpr qreal buttonSize = 22;
constexpr qreal buttonGap = 3;
constexpr qreal cornerInset = 6;
constexpr qreal showAllPadding = 0;

const QString headerTitle = QStringLiteral("Recent Captures");

// A transparent picture just large enough for `size` turned by `degrees`
// about its centre, and the turn that draws upright content into it: the
// content is drawn turned once, never resampled.
struct TurnedCanvas
{
    QImage picture;
    QTransform turn;
};
// Expects `size` in points and returns a picture in pixels that carries its ratio. The box of the
// turned content is measured about the origin, so it comes out symmetric and the content's centre
// can go to the picture's centre.
TurnedCanvas turnedCanvas(const QSizeF& size, qreal ratio, double degrees)
{
    QTransform rotation;
    rotation.rotate(degrees);
    const QRectF bounds = rotation.mapRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    // Whole pixels, keeping the centre on the same pixel phase as the upright content's.
    const QSize upright = (size * ratio).toSize();
    // Each side is rounded up to an even count, then made odd if the upright side is odd. A 156×96
    // block at ratio 1 turned by 1.2 degrees spans about 157.98×99.25, which gives 158×100 pixels.
    const QSize pixels(int(std::ceil(bounds.width() * ratio / 2)) * 2 + upright.width() % 2,
                       int(std::ceil(bounds.height() * ratio / 2)) * 2 + upright.height() % 2);
    TurnedCanvas canvas{QImage(pixels, QImage::Format_ARGB32_Premultiplied), {}};
    canvas.picture.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it has to be cleared before content with transparent
    // edges is drawn.
    canvas.picture.fill(Qt::transparent);
    // QTransform applies the last call to a point first: content moves its centre to the origin,
    // turns there, then goes to the middle of the picture. Swapping the calls would turn it about
    // a corner. The pixels are divided by the ratio since the painter works in points.
    canvas.turn.translate(pixels.width() / ratio / 2, pixels.height() / ratio / 2);
    canvas.turn.rotate(degrees);
    canvas.turn.translate(-size.width() / 2, -size.height() / 2);
    return canvas;
}

// Room around a photo block's photo for its shadow and the ring outside it.
constexpr qreal blockMargin = 6;
constexpr qreal badgeSymbolSize = 9;

// The mode badge's symbol as a picture, drawn on the interface thread so a
// worker can put it on a photo block.
QImage badgeSymbol(CaptureMode mode, qreal ratio)
{
    return SymbolIcons::pixmap(Texts::modeSymbol(mode), badgeSymbolSize, Qt::white, ratio).toImage();
}

// The hover buttons' symbols as pictures, for any thread.
constexpr qreal buttonSymbolSize = 10;
using ButtonSymbols = std::array<QImage, 3>;
ButtonSymbols buttonSymbols(qreal ratio);

// A picture of a card's photo block: `draw` paints it upright, the photo
// at `photo`, into a canvas turned by the card's tilt.
template<typename Draw>
QImage turnedBlock(const QSizeF& size, qreal ratio, double tilt, Draw draw)
{
    // A 144×84 photo becomes a 156×96 block, so whoever draws the result must centre it on the
    // photo and not put it at the photo's corner.
    const QSizeF outer = size + QSizeF(2 * blockMargin, 2 * blockMargin);
    TurnedCanvas canvas = turnedCanvas(outer, ratio, tilt);
    QPainter painter(&canvas.picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(canvas.turn);
    draw(painter, QRectF(QPointF(blockMargin, blockMargin), size));
    // Ended before the return, since a QImage copied while a painter is active on it is copied in
    // full instead of being shared.
    painter.end();
    return canvas.picture;
}

// A symbol drawn beforehand, `side` points square, centred on `center`.
void drawSymbol(QPainter& painter, const QPointF& center, qreal side, const QImage& symbol)
{
    if (symbol.isNull())
        return;
    const QPointF half(side / 2, side / 2);
    // The source rectangle is in the picture's pixels and the target in points: a 9-point symbol
    // made at ratio 2 has 18 pixels a side and still fills 9 points.
    painter.drawImage(QRectF(center - half, center + half), symbol, QRectF(symbol.rect()));
}

// A card's photo with its shadow and mode badge, turned by its tilt.
// `interfaceThread` says whether the shared caches may be used; without
// them it runs on any thread.
QImage photoBase(const QImage& thumbnail, const QSizeF& size, qreal ratio, double tilt, const QImage& symbol,
                 bool interfaceThread, const QImage& shadow = {})
{
    return turnedBlock(size, ratio, tilt, [&](QPainter& painter, const QRectF& photo) {
        if (interfaceThread)
            NotchCaptureStackView::paintPhoto(painter, photo, thumbnail, 3);
        else
            NotchCaptureStackView::paintPhotoAnyThread(painter, photo, thumbnail, 3, shadow);
        // The badge spans 6 to 23 points from the photo's left edge. The three buttons begin 66
        // points in (144 - 6 - 3 * 22 - 2 * 3), so the two don't overlap.
        const QRectF badge(photo.left() + cornerInset, photo.bottom() - cornerInset - 17, 17, 17);
        painter.fillPath(ContinuousShapes::capsule(badge), NotchPalette::withOpacity(Qt::black, 0.6));
        drawSymbol(painter, badge.center(), badgeSymbolSize, symbol);
    });
}

// What goes over a card's photo block, turned alike: its buttons (`down`
// the pressed one, or -1) and the selection's ring; none for neither.
QImage photoOverlay(const QSizeF& size, qreal ratio, double tilt, bool buttons, bool ring, int down,
                    const ButtonSymbols& symbols)
{
    // A null picture stands for no overlay; paintCard() tests for it before drawing.
    if (!buttons && !ring)
        return {};
    return turnedBlock(size, ratio, tilt, [&](QPainter& painter, const QRectF& photo) {
        if (buttons) {
            // Walks from the right, so on a 144-point photo button 2 spans 116 to 138, button 1 91
            // to 113 and button 0 66 to 88. update() repeats this arithmetic for the rectangles
            // hit() tests; change both together, or clicks miss what is painted.
            qreal right = photo.right() - cornerInset;
            for (int b = 2; b >= 0; --b) {
                const QRectF round(right - buttonSize, photo.bottom() - cornerInset - buttonSize, buttonSize,
                                   buttonSize);
                right -= buttonSize + buttonGap;
                painter.setPen(Qt::NoPen);
                painter.setBrush(NotchPalette::withOpacity(Qt::black, b == down ? 0.85 : 0.65));
                painter.drawEllipse(round);
                drawSymbol(painter, round.center(), buttonSymbolSize, symbols[size_t(b)]);
            }
        }
        if (ring) {
            painter.setPen(QPen(PaperColors::sheet(), 2));
            painter.setBrush(Qt::NoBrush);
            // Stroked inside an edge 2 points out from the photo.
            painter.drawPath(ContinuousShapes::roundedRect(photo.adjusted(-1, -1, 1, 1), 4));
        }
    });
}

} // namespace

// The index here is the button's identity throughout: in a card's rectangles, in press_.button, in
// the symbols and in the pressed look. The labels hold an ellipsis and are read as UTF-8, the
// symbol names as Latin-1.
const std::array<NotchCapturesTool::Button, 3> NotchCapturesTool::buttons{{
    {"doc.on.doc", "Copy", Kind::copyCapture},
    {"square.and.arrow.down", "Save\u2026", Kind::saveCapture},
    {"pencil.tip.crop.circle", "Edit\u2026 (Ctrl+E)", Kind::editCapture},
}};

namespace {

// Has to run on the interface thread because it goes through QPixmap; the images it returns may
// then be handed to the worker.
ButtonSymbols buttonSymbols(qreal ratio)
{
    ButtonSymbols symbols;
    for (size_t b = 0; b < symbols.size(); ++b)
        symbols[b] = SymbolIcons::pixmap(QString::fromLatin1(NotchCapturesTool::buttons[b].symbol), buttonSymbolSize,
                                         Qt::white, ratio)
                         .toImage();
    return symbols;
}

} // namespace

// photoWork_ is given a raw pointer to deliveries_. Members are initialised in the order the class
// declares them, so deliveries_ has to be declared before photoWork_.
NotchCapturesTool::NotchCapturesTool(NotchToolHost& host)
    : NotchToolTab(host), deliveries_(std::make_unique<QObject>()),
      photoWork_(std::make_unique<BackgroundWork>(deliveries_.get()))
{
}

NotchCapturesTool::~NotchCapturesTool() = default;

void NotchCapturesTool::setPhotoRunner(BackgroundWork::Runner runner)
{
    // The new worker reports to the same deliveries_ object as the one it replaces.
    photoWork_ = std::make_unique<BackgroundWork>(deliveries_.get(), std::move(runner));
}

// Hands the model the ids of the present snapshot in display order, so the answer depends on data_
// as well as on the model. In update() it may be asked only after data_ has been replaced.
std::optional<QUuid> NotchCapturesTool::selected() const
{
    QList<QUuid> ids;
    ids.reserve(data_.captures.size());
    for (const NotchCapture& capture : data_.captures)
        ids << capture.id;
    return host_.model().selectedItem(NotchWorkspaceTab::captures, ids);
}

// Takes a new snapshot in a fixed order: remember the old state, drop what belongs to captures
// that are gone, start photos for new ones, lay out, settle the scroll, and last compare old with
// new to find what must be repainted.
void NotchCapturesTool::update(const NotchWorkspaceData& data, const QSizeF& size)
{
    // The old ids have to be read before data_ is replaced below; the difference tells which
    // captures have just arrived.
    QSet<QUuid> known;
    for (const NotchCapture& capture : std::as_const(data_.captures))
        known.insert(capture.id);
    const NotchWorkspaceData before = std::exchange(data_, data);
    const std::optional<QUuid> selectedBefore = lastSelected_;
    const Layout laidOut = layout_;
    const qreal scrolled = scroll_;
    const bool resized = size != size_;
    size_ = size;
    QSet<QUuid> present;
    for (const NotchCapture& capture : std::as_const(data_.captures))
        present.insert(capture.id);
    // erase() returns the entry after the removed one, so the loop advances once either way.
    for (auto block = blocks_.begin(); block != blocks_.end();)
        block = present.contains(block.key()) ? std::next(block) : blocks_.erase(block);
    // Forgetting a request is also what turns away its delivery: the worker's result finds no
    // entry for the id and is dropped, so a removed capture gets no block again.
    for (auto making = makingAhead_.begin(); making != makingAhead_.end();)
        making = present.contains(making.key()) ? std::next(making) : makingAhead_.erase(making);
    waiting_.intersect(present);
    // A capture arriving while the cards show has its photo made on a
    // worker; its card shows once the photo is made, its arrival starting
    // from nothing anyway. Cards shown at once on a showing are made as
    // they are painted.
    if (paintedRatio_ > 0) {
        for (const NotchCapture& capture : std::as_const(data_.captures)) {
            // A capture still waiting is asked for again because its thumbnail may have changed
            // with this snapshot; makePhotoAhead() returns early if the same picture is already
            // being made.
            if (!known.contains(capture.id) || waiting_.contains(capture.id))
                makePhotoAhead(capture, paintedRatio_);
        }
    }
    const NotchWorkspaceModel& model = host_.model();
    // The count of columns divides in the grid's arithmetic below, so it must be at least 1 there.
    const int columns = model.layout().gridColumns(NotchWorkspaceLayout::capturesItemWidth);
    const qsizetype count = data_.captures.size();

    Layout layout;
    layout.header = QRectF(0, 0, size.width(), NotchChrome::toolHeaderHeight);
    if (Texts::offersShowAll(count, columns)) {
        const qreal width = NotchChrome::pillWidth(NotchChrome::showAllTitle(model, NotchWorkspaceTab::captures));
        layout.showAll = QRectF(size.width() - width - showAllPadding, 0, width, NotchChrome::pillHeight);
    }
    const qreal top = NotchChrome::toolHeaderHeight + NotchChrome::toolHeaderBottom;
    // A tab lower than its header gets an empty content area instead of a negative height.
    layout.content = QRectF(0, top, size.width(), std::max<qreal>(0, size.height() - top));
    // The grid follows the model's switch and not the number of captures, so it stays a grid even
    // when the captures would fit one row.
    layout.grid = count > 0 && model.showsAll().contains(NotchWorkspaceTab::captures);
    const qreal step = Texts::cardWidth + Texts::spacing;
    const qreal rowStep = Texts::cardHeight + Texts::spacing;
    // A single row sits in the middle of the height it is given.
    const qreal rowTop = layout.grid ? layout.content.top() + Texts::padding
                                     : layout.content.top()
                                           + std::max<qreal>(Texts::padding,
                                                             (layout.content.height() - Texts::cardHeight) / 2);
    for (qsizetype i = 0; i < count; ++i) {
        // In a grid of 3 columns, capture 5 lands in column 2 of row 1, 134 points below the first
        // row. In a single row the index is the column itself.
        const qsizetype column = layout.grid ? i % columns : i;
        const qsizetype row = layout.grid ? i / columns : 0;
        Card card;
        card.id = data_.captures.at(i).id;
        card.rect = QRectF(Texts::padding + column * step, rowTop + row * rowStep, Texts::cardWidth, Texts::cardHeight);
        card.photo = QRectF(card.rect.left() + (Texts::cardWidth - Texts::photoWidth) / 2, card.rect.top(),
                            Texts::photoWidth, Texts::photoHeight);
        // These rectangles stay upright while the painted buttons turn with the photo; with a tilt
        // of at most 1.2 degrees the two nearly coincide.
        qreal right = card.photo.right() - cornerInset;
        for (int b = 2; b >= 0; --b) {
            card.buttons[b] = QRectF(right - buttonSize, card.photo.bottom() - cornerInset - buttonSize, buttonSize,
                                     buttonSize);
            right -= buttonSize + buttonGap;
        }
        layout.cards << card;
    }
    if (count > 0) {
        const qsizetype columnsUsed = layout.grid ? std::min<qsizetype>(columns, count) : count;
        // Rounds up, so 7 captures in 3 columns need (7 + 2) / 3 = 3 rows.
        const qsizetype rows = layout.grid ? (count + columns - 1) / columns : 1;
        // A step includes the gap after a card, so one gap too many is taken off. Two rows give 8
        // + 2 * 134 - 12 = 264 points: two cards of 122, one gap of 12 and a padding of 4 at both
        // ends.
        layout.extent = QSizeF(2 * Texts::padding + columnsUsed * step - Texts::spacing,
                               2 * Texts::padding + rows * rowStep - Texts::spacing);
    }
    // Compared before layout_ is replaced. scroll_ runs sideways in the row and downwards in the
    // grid, so a value from one means nothing in the other.
    const bool gridChanged = layout.grid != layout_.grid;
    layout_ = layout;
    if (gridChanged)
        scroll_ = 0;
    // Fewer captures or a larger tab can leave the old scroll past the end.
    clampScroll();

    // Scroll a newly selected card into view. A showing starts at the first
    // card, unless the selection lies past the view: the keys act on the
    // selected capture, and Ctrl+Del must not take one the user cannot see.
    const std::optional<QUuid> now = selected();
    if (!seenSelection_)
        scroll_ = 0;
    // An unchanged selection is not scrolled to again, otherwise each new snapshot would undo the
    // user's own scrolling.
    if (now && (!seenSelection_ || now != lastSelected_)) {
        for (const Card& card : std::as_const(layout_.cards)) {
            if (card.id == *now)
                scrollTo(card);
        }
    }
    // Has to be read before the flag is set two lines on.
    const bool firstLook = !seenSelection_;
    lastSelected_ = now;
    seenSelection_ = true;
    // A new size or a first look changes too much to be told place by place, and is reported as
    // nullopt like the other sweeping changes in changedArea().
    updated_ = resized || firstLook ? std::nullopt : changedArea(before, laidOut, scrolled, selectedBefore);
}

// Compares the state before an update with the present one and returns the rectangles that look
// different, an empty list if none do. nullopt means that the change is not confined to single
// places. It reads scroll_, layout_ and lastSelected_ as new values, so it must come last in
// update().
std::optional<QList<QRectF>> NotchCapturesTool::changedArea(const NotchWorkspaceData& before, const Layout& laidOut,
                                                            qreal scrolled,
                                                            const std::optional<QUuid>& selectedBefore) const
{
    // These move the cards, the content area or the Show All button, or switch between the cards
    // and the empty text, which also names the shortcut. Past this point the scroll and the
    // content area are equal before and after, so old card rectangles can be used with the present
    // ones.
    if (scrolled != scroll_ || laidOut.grid != layout_.grid || laidOut.showAll != layout_.showAll
        || laidOut.content != layout_.content || before.captures.isEmpty() != data_.captures.isEmpty()
        || before.tabShortcuts != data_.tabShortcuts)
        return std::nullopt;
    QList<QRectF> area;
    if (Texts::headerDetail(before) != Texts::headerDetail(data_))
        area << layout_.header;
    // Cards keep their places: a place shows another capture, another
    // picture of it, or the selection's ring coming or going.
    const std::optional<QUuid> selectedNow = lastSelected_;
    // The longer of the two lists, so that places left empty by removed captures are repainted as
    // well. A capture put in front of three others changes what all four places show and gives
    // four areas.
    const qsizetype places = std::max(laidOut.cards.size(), layout_.cards.size());
    for (qsizetype i = 0; i < places; ++i) {
        const bool was = i < before.captures.size();
        const bool is = i < data_.captures.size();
        if (was && is) {
            const NotchCapture& capture = data_.captures.at(i);
            // True if the ring was on this capture both times or neither time.
            const bool selectionStays = (selectedBefore == capture.id) == (selectedNow == capture.id);
            // Pictures are compared by cache key, which costs nothing per pixel; a capture without
            // a picture gives the null image's key both times and counts as unchanged.
            if (before.captures.at(i) == capture && selectionStays
                && before.images.value(capture.id).cacheKey() == data_.images.value(capture.id).cacheKey())
                continue;
        }
        // A place beyond the new layout takes its rectangle from the old one.
        area << cardArea(i < layout_.cards.size() ? layout_.cards.at(i) : laidOut.cards.at(i));
    }
    return area;
}

// Does its work on hiding alone. The finished blocks and the requests under way are kept, so the
// next showing can use them; a photo delivered while hidden is stored but repaints nothing, since
// no card waits for it.
void NotchCapturesTool::setShown(bool shown)
{
    if (!shown) {
        // The next showing starts where the first one did, and paints all
        // its cards at once.
        seenSelection_ = false;
        // At 0, update() stops making photos ahead until a paint has recorded a ratio again.
        paintedRatio_ = 0;
        waiting_.clear();
        hovered_.reset();
        press_ = {};
    }
}

// Turns a stored rectangle into the one on screen. With scroll_ at 30, a card at x 100 in the row
// shows at 70. Positions from the mouse are compared with the result and not with the stored
// rectangle.
QRectF NotchCapturesTool::shown(const QRectF& rect) const
{
    return layout_.grid ? rect.translated(0, -scroll_) : rect.translated(-scroll_, 0);
}

void NotchCapturesTool::clampScroll()
{
    // The room is negative when the cards fit the view. It is raised to 0 because std::clamp needs
    // a lower bound no greater than the upper, and the scroll then stays at 0.
    const qreal room = layout_.grid ? layout_.extent.height() - layout_.content.height()
                                    : layout_.extent.width() - layout_.content.width();
    scroll_ = std::clamp<qreal>(scroll_, 0, std::max<qreal>(0, room));
}

void NotchCapturesTool::scrollTo(const Card& card)
{
    // The least movement that shows the whole card.
    if (layout_.grid) {
        // Grid cards are placed from the content's top, which is therefore subtracted; the row
        // needs no such step because its content starts at x 0.
        const qreal top = card.rect.top() - Texts::padding - layout_.content.top();
        const qreal bottom = card.rect.bottom() + Texts::padding - layout_.content.bottom();
        if (top < scroll_)
            scroll_ = top;
        else if (bottom > scroll_)
            scroll_ = bottom;
    } else {
        // The scroll at which the card touches the left edge, and below it the right one. For a
        // card ending at 500 in a view 400 wide the latter is 500 + 4 - 400 = 104, so a scroll of
        // 50 becomes 104 and one of 120 may stay, if the left edge allows it.
        const qreal left = card.rect.left() - Texts::padding;
        const qreal right = card.rect.right() + Texts::padding - layout_.content.width();
        if (left < scroll_)
            scroll_ = left;
        else if (right > scroll_)
            scroll_ = right;
    }
    clampScroll();
}

void NotchCapturesTool::paint(QPainter& painter, double now) const
{
    (void)now;
    // Recorded even from this const method: it tells update() that the cards are on show and at
    // which resolution to make the next photos.
    paintedRatio_ = PaperPainter::pixelsPerPoint(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    NotchChrome::paintToolHeader(painter, layout_.header, headerTitle, Texts::headerDetail(data_),
                                 NotchPalette::muted());
    if (layout_.showAll)
        NotchChrome::paintPillButton(painter, *layout_.showAll,
                                     NotchChrome::showAllTitle(host_.model(), NotchWorkspaceTab::captures),
                                     press_.kind == Press::Kind::showAll);
    if (data_.captures.isEmpty()) {
        const auto shortcut = data_.tabShortcuts.constFind(NotchWorkspaceTab::captures);
        NotchChrome::paintEmptyState(painter, layout_.content, QStringLiteral("camera.viewfinder"),
                                     Texts::emptyText(shortcut == data_.tabShortcuts.cend()
                                                          ? std::nullopt
                                                          : std::optional(*shortcut)));
        painter.restore();
        return;
    }
    // cardArea() cuts its rectangles to the same widened area, so a card's repaint covers as much
    // of it as can be drawn. Keep the two equal.
    painter.setClipRect(layout_.content.adjusted(-2, -2, 2, 2));
    const std::optional<QUuid> chosen = selected();
    // Cards farther out are skipped, and their photo blocks are not made until they scroll near.
    // The margin of 20 exceeds the 14 points by which an arriving card starts above its place.
    const QRectF visible = layout_.content.adjusted(-20, -20, 20, 20);
    // Read once, so that the ages on all cards are worked out from the same moment.
    const QDateTime wall = wallNow();
    for (const Card& card : layout_.cards) {
        if (shown(card.rect).intersects(visible))
            paintCard(painter, card, chosen == card.id, wall);
    }
    painter.restore();
}

// Draws one card in two parts: the photo block, fetched ready-made and copied, and the two label
// lines, shaped afresh at each paint because the age changes with time.
void NotchCapturesTool::paintCard(QPainter& painter, const Card& placed, bool isSelected, const QDateTime& now) const
{
    const NotchWorkspaceModel& model = host_.model();
    const auto found = std::find_if(data_.captures.cbegin(), data_.captures.cend(),
                                    [&](const NotchCapture& c) { return c.id == placed.id; });
    if (found == data_.captures.cend())
        return;
    const NotchCapture& capture = *found;
    const bool reduceMotion = model.reduceMotion();
    // The animator's progress belongs to the one arriving capture; the others count as settled.
    const double a = model.arrivingItem() == capture.id ? model.animator().frame().arrival : 1.0;
    const Texts::Arrival arrival = Texts::arrival(a, reduceMotion);
    const QRectF card = shown(placed.rect);
    const QRectF photo = shown(placed.photo);
    // The block's resolution is the painter's before the arrival's scale, so
    // a card growing in keeps its picture instead of making one per frame.
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    if (waiting_.contains(capture.id)) {
        // The card's place stays empty only while the picture under way is the one this paint
        // needs. Its delivery takes the id out of waiting_ and repaints the card, which then
        // passes this test.
        const auto making = makingAhead_.constFind(capture.id);
        if (making != makingAhead_.cend() && *making == blockInputs(capture, ratio))
            return;
        // Wanted at another resolution than the one being made: made here.
        waiting_.remove(capture.id);
    }
    const bool showsButtons = isSelected || hovered_ == capture.id;
    // A reference into blocks_, so nothing may be added to or removed from blocks_ while it is in
    // use.
    const Block& block = photoBlock(capture, photo.size(), showsButtons, isSelected, ratio);
    // Back from pixels to points: the block includes its margin and the room for the turn, so it
    // is larger than the photo and is centred on it below.
    const QSizeF blockSize = QSizeF(block.base.size()) / block.base.devicePixelRatio();
    // Under reduced motion the scale and offset are settled from the start, so a card that is only
    // fading in takes the plain copy too.
    const bool settled = arrival.scale == 1 && arrival.offset == 0;

    painter.save();
    painter.setOpacity(painter.opacity() * arrival.opacity);
    // The photo block with its badge, buttons and ring, already turned: a
    // settled card copies it to whole device pixels, which costs a fraction
    // of a turned, smoothed copy; a card arriving is scaled as it comes.
    const QTransform device = painter.deviceTransform();
    // Up to TxScale the painter moves and scales but does not turn or shear, so the block's pixels
    // can line up with the device's.
    if (settled && device.type() <= QTransform::TxScale) {
        // The corner is rounded in device pixels and mapped back. At ratio 1.5 a corner at 10.3
        // points is pixel 15.45, becomes 15 and returns as 10 points. Without this the copy would
        // fall between pixels and need smoothing.
        const QPointF corner = device.map(photo.center() - QPointF(blockSize.width() / 2, blockSize.height() / 2));
        const QPointF aligned(std::round(corner.x()), std::round(corner.y()));
        const QPointF at = device.inverted().map(aligned);
        painter.drawImage(at, block.base);
        // The overlay was made with the same size, ratio and tilt as the base, so its canvas has
        // the same dimensions and fits at the same corner.
        if (!block.overlay.isNull())
            painter.drawImage(at, block.overlay);
    } else {
        // Scales about the card's centre. The offset is added outside the scale, so it moves the
        // card by its full length in points however small the card still is.
        painter.translate(card.center() + QPointF(0, arrival.offset));
        painter.scale(arrival.scale, arrival.scale);
        painter.translate(-card.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF at(photo.center() - QPointF(blockSize.width() / 2, blockSize.height() / 2), blockSize);
        painter.drawImage(at, block.base);
        if (!block.overlay.isNull())
            painter.drawImage(at, block.overlay);
    }

    // The label block under the photo.
    const qreal labelLeft = card.left() + 3;
    const qreal labelWidth = card.width() - 6;
    const qreal labelTop = photo.bottom() + 5;
    // Drawn before restore(), so the labels fade, move and grow with the card, but they stand
    // upright under the tilted photo.
    const OneLineText summary =
        OneLineText::shaped(notchCaptureSummary(capture), PaperFonts::interface(10, QFont::Medium), labelWidth);
    summary.draw(painter, QPointF(labelLeft, labelTop), NotchPalette::ink());
    const OneLineText age = OneLineText::shaped(Texts::age(capture.capturedAt, now), PaperFonts::interface(9),
                                                labelWidth);
    age.draw(painter, QPointF(labelLeft, labelTop + summary.size().height() + 1), NotchPalette::muted());
    painter.restore();
}

// Returns the card's cached pictures, remaking as little as it can: both layers when the
// thumbnail, ratio or tilt differ, the overlay alone when just the look does. The size is not
// compared because photos are laid out at one fixed size.
const NotchCapturesTool::Block& NotchCapturesTool::photoBlock(const NotchCapture& capture, const QSizeF& size,
                                                               bool buttons, bool ring, qreal ratio) const
{
    // A pressed button counts for the card it belongs to; other cards get -1.
    const int down = press_.kind == Press::Kind::button && press_.id == capture.id ? press_.button : -1;
    const int look = lookOf(buttons, ring, down);
    const BlockInputs inputs = blockInputs(capture, ratio);
    // Adds an empty block for a capture without one. Its base is null, so isCurrent() refuses it
    // and it is filled below.
    Block& block = blocks_[capture.id];
    const double tilt = inputs.tilt;
    if (!isCurrent(block, inputs)) {
        // The photo, its shadow and the mode badge: made once per thumbnail.
        // Made here, a photo being made ahead is no longer wanted.
        makingAhead_.remove(capture.id);
        // A look of -1 is a value lookOf() doesn't give for the states used here, so the overlay
        // is certain to be drawn after a new base.
        block = {inputs.imageKey, ratio, tilt,
                 photoBase(data_.images.value(capture.id), size, ratio, tilt, badgeSymbol(capture.mode, ratio), true),
                 -1, {}};
        ++blocksMade_;
    }
    if (block.look == look)
        return block;
    // The buttons and the ring over it, turned alike: a selection or a
    // hover that moves draws these alone again.
    block.look = look;
    block.overlay = photoOverlay(size, ratio, tilt, buttons, ring, down, buttonSymbols(ratio));
    return block;
}

// Packs the overlay's state into one number to compare: bit 0 for the buttons, bit 1 for the ring,
// the pressed button plus one from bit 2 up. Buttons and ring with button 1 pressed give 1 | 2 |
// (2 << 2) = 11; with none pressed the upper bits are 0.
int NotchCapturesTool::lookOf(bool buttons, bool ring, int down)
{
    return (buttons ? 1 : 0) | (ring ? 2 : 0) | ((down + 1) << 2);
}

// What a photo block is compared by. The cache key changes when the picture is replaced, and the
// tilt takes in reduced motion, so switching that setting has the blocks made anew.
NotchCapturesTool::BlockInputs NotchCapturesTool::blockInputs(const NotchCapture& capture, qreal ratio) const
{
    return {data_.images.value(capture.id).cacheKey(), ratio, Texts::tilt(capture.id, host_.model().reduceMotion())};
}

bool NotchCapturesTool::isCurrent(const Block& block, const BlockInputs& inputs) const
{
    return !block.base.isNull() && BlockInputs{block.imageKey, block.ratio, block.tilt} == inputs;
}

// Asks the worker for a card's pictures and hides the card until they come. Does nothing if the
// block is up to date. A later request for the same capture replaces the entry in makingAhead_,
// which makes the earlier delivery fail its comparison.
void NotchCapturesTool::makePhotoAhead(const NotchCapture& capture, qreal ratio)
{
    const BlockInputs inputs = blockInputs(capture, ratio);
    const auto block = blocks_.constFind(capture.id);
    if (block != blocks_.cend() && isCurrent(*block, inputs))
        return;
    // Set before the check for work under way: hiding the tab clears waiting_ but leaves the
    // requests, and a card shown again should wait for such a request instead of starting a second
    // one.
    waiting_.insert(capture.id);
    const auto making = makingAhead_.constFind(capture.id);
    if (making != makingAhead_.cend() && *making == inputs)
        return;
    makingAhead_.insert(capture.id, inputs);
    const QUuid id = capture.id;
    // Its buttons and ring as the card would show them now (a selection
    // that moves meanwhile draws them again).
    const bool ring = selected() == id;
    const bool buttons = ring || hovered_ == id;
    const int look = lookOf(buttons, ring, -1);
    // The photos share one size, so a single shadow serves them all until the ratio changes.
    if (shadowRatio_ != ratio) {
        shadowRatio_ = ratio;
        shadow_ = NotchCaptureStackView::photoShadow(QSizeF(Texts::photoWidth, Texts::photoHeight), ratio);
    }
    struct Made
    {
        QImage base;
        QImage overlay;
    };
    // What the worker needs is captured by value and it touches no member of this object. The
    // symbols are made here because they pass through QPixmap, which belongs to the interface
    // thread.
    photoWork_->run<Made>(
        [thumbnail = data_.images.value(id), symbol = badgeSymbol(capture.mode, ratio), shadow = shadow_,
         symbols = buttons ? buttonSymbols(ratio) : ButtonSymbols{}, inputs, buttons, ring] {
            const QSizeF size(Texts::photoWidth, Texts::photoHeight);
            return Made{photoBase(thumbnail, size, inputs.ratio, inputs.tilt, symbol, false, shadow),
                        photoOverlay(size, inputs.ratio, inputs.tilt, buttons, ring, -1, symbols)};
        },
        [this, id, inputs, look](Made made) {
            // Only the newest request for a capture still here is taken.
            const auto making = makingAhead_.constFind(id);
            if (making == makingAhead_.cend() || *making != inputs)
                return;
            makingAhead_.erase(making);
            // If the selection, hover or press has changed since the request, `look` no longer
            // matches and the next paint redraws the overlay alone.
            blocks_[id] = {inputs.imageKey, inputs.ratio, inputs.tilt, std::move(made.base), look,
                           std::move(made.overlay)};
            ++blocksMade_;
            // remove() tells whether the card was still held back. After a hide, or once a paint
            // has given up waiting, there is nothing to repaint.
            if (waiting_.remove(id))
                repaintCard(id);
        });
}

// Finds what lies under a point, as the cards are scrolled now. Presses, releases, hovering,
// tooltips and menus go through it, so they agree on the targets. A kind of none covers the
// header, the gaps between cards and the space past the last.
NotchCapturesTool::Press NotchCapturesTool::hit(const QPointF& at) const
{
    Press found;
    found.at = at;
    if (layout_.showAll && layout_.showAll->contains(at)) {
        found.kind = Press::Kind::showAll;
        return found;
    }
    // Cards scrolled partly out of the content area can't be hit where they are clipped.
    if (!layout_.content.contains(at))
        return found;
    const std::optional<QUuid> chosen = selected();
    for (const Card& card : layout_.cards) {
        if (!shown(card.rect).contains(at))
            continue;
        found.id = card.id;
        // Buttons can be hit only where they are painted, on the selected or hovered card.
        // Elsewhere the same point counts as the card itself.
        if (chosen == card.id || hovered_ == card.id) {
            for (int b = 0; b < 3; ++b) {
                if (shown(card.buttons[b]).contains(at)) {
                    found.kind = Press::Kind::button;
                    found.button = b;
                    return found;
                }
            }
        }
        found.kind = Press::Kind::card;
        // Tells the photo from the labels below it: dragging and double-clicking work on the photo
        // alone.
        found.photo = shown(card.photo).contains(at);
        return found;
    }
    return found;
}

void NotchCapturesTool::send(NotchWorkspaceAction::Kind kind, const QUuid& id)
{
    host_.perform(NotchWorkspaceAction::about(kind, id));
}

bool NotchCapturesTool::mousePress(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Kept until the release, as the start of a possible drag and as the target to compare with.
    // It also gives a pressed button its darker look.
    press_ = hit(at);
    if (press_.kind == Press::Kind::none)
        return false;
    host_.repaintTool();
    return true;
}

void NotchCapturesTool::mouseMove(QMouseEvent* event, const QPointF& at)
{
    if (press_.kind == Press::Kind::none)
        return;
    // A photo dragged far enough leaves as a PNG file; the drag runs while
    // the button is still down, so it starts here and not on release.
    if (press_.kind == Press::Kind::card && press_.photo && !press_.dragged && (event->buttons() & Qt::LeftButton)
        && QLineF(press_.at, at).length() >= NotchLiftable::startDistance) {
        // Set before the drag begins, so moves that come in meanwhile start no second one and the
        // release is ignored.
        press_.dragged = true;
        // A copy, since hiding the tab clears press_ and the id in it.
        const QUuid id = press_.id;
        host_.model().selectItem(NotchWorkspaceTab::captures, id);
        // The callback may be unset; the capture is then selected but nothing is dragged.
        if (data_.dragCapture)
            data_.dragCapture(id, host_.widget());
    }
}

void NotchCapturesTool::hover(const std::optional<QPointF>& at)
{
    // The card under the resting pointer shows its buttons.
    std::optional<QUuid> card;
    if (at) {
        const Press over = hit(*at);
        // Whether a point counts as a button depends on the old hovered_, so both kinds are taken
        // as being over the card.
        if (over.kind == Press::Kind::card || over.kind == Press::Kind::button)
            card = over.id;
    }
    if (card == hovered_)
        return;
    // Replaced before the repaints are asked for, so that painting sees the new card as hovered.
    // The card left behind loses its buttons and the new one gains them, hence two repaints.
    const std::optional<QUuid> left = std::exchange(hovered_, card);
    if (left)
        repaintCard(*left);
    if (card)
        repaintCard(*card);
}

// An id that is no longer laid out repaints nothing.
void NotchCapturesTool::repaintCard(const QUuid& id)
{
    for (const Card& card : std::as_const(layout_.cards)) {
        if (card.id == id)
            host_.repaintTool(cardArea(card));
    }
}

// The screen area to repaint for a card; empty when the card is scrolled well out of view.
QRectF NotchCapturesTool::cardArea(const Card& card) const
{
    // The tilt and the photo's shadow reach a little beyond the card.
    return shown(card.rect).adjusted(-6, -6, 6, 6).intersected(layout_.content.adjusted(-2, -2, 2, 2));
}

void NotchCapturesTool::mouseRelease(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    const Press pressed = press_;
    // Cleared before anything is sent, so that no repaint or update set off by the action still
    // sees the button as pressed.
    press_ = {};
    const Press released = hit(at);
    host_.repaintTool();
    // Moving off the target before letting go cancels the click. A press on one card released on
    // another differs in id, and one that slides from the photo onto a button differs in kind.
    if (pressed.dragged || released.kind != pressed.kind || released.id != pressed.id)
        return;
    switch (pressed.kind) {
    case Press::Kind::none:
        return;
    case Press::Kind::showAll:
        NotchChrome::toggleShowAll(host_.model(), NotchWorkspaceTab::captures);
        return;
    case Press::Kind::button:
        // Sliding from Copy to Save passes the test above, as both are buttons of one card, so the
        // index is compared too.
        if (released.button == pressed.button)
            send(buttons[pressed.button].action, pressed.id);
        return;
    case Press::Kind::card:
        host_.model().selectItem(NotchWorkspaceTab::captures, pressed.id);
        return;
    }
}

void NotchCapturesTool::mouseDoubleClick(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Press over = hit(at);
    // Button hits are left out, so two quick clicks on a hover button don't also copy through
    // here.
    if (over.kind == Press::Kind::card && over.photo)
        send(Kind::copyCapture, over.id);
}

bool NotchCapturesTool::contextMenu(const QPointF& at, const QPoint& global)
{
    const Press over = hit(at);
    if (over.kind != Press::Kind::card && over.kind != Press::Kind::button)
        return false;
    // The menu runs its own event loop, during which a new snapshot may move or remove cards. The
    // actions therefore hold the id by value and not a card or a position.
    const QUuid id = over.id;
    // Puts the ring on the card, so it is clear which capture the menu acts on.
    host_.model().selectItem(NotchWorkspaceTab::captures, id);
    QMenu menu(host_.widget());
    menu.addAction(QStringLiteral("Copy"), [this, id] { send(Kind::copyCapture, id); });
    menu.addAction(QStringLiteral("Save\u2026"), [this, id] { send(Kind::saveCapture, id); });
    menu.addAction(QStringLiteral("Edit\u2026"), [this, id] { send(Kind::editCapture, id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Remove from Recent Captures"), [this, id] { send(Kind::removeCapture, id); });
    menu.exec(global);
    return true;
}

bool NotchCapturesTool::wheel(QWheelEvent* event, const QPointF& at)
{
    if (!layout_.content.contains(at) || layout_.cards.isEmpty())
        return false;
    const QPoint pixels = event->pixelDelta();
    // Angles come in eighths of a degree: a usual wheel step of 120 is 15 degrees and scrolls 30
    // points. Devices that report pixels are followed one to one.
    const QPointF delta = pixels.isNull() ? QPointF(event->angleDelta()) / 8.0 * 2 : QPointF(pixels);
    // A row scrolls sideways with either wheel.
    const qreal along = layout_.grid ? delta.y() : (std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y());
    const qreal before = scroll_;
    // A positive delta goes back towards the first card.
    scroll_ -= along;
    clampScroll();
    if (scroll_ != before)
        host_.repaintTool();
    // Taken even at either end, where the scroll didn't move.
    return true;
}

QString NotchCapturesTool::toolTip(const QPointF& at) const
{
    const Press over = hit(at);
    if (over.kind == Press::Kind::button)
        return QString::fromUtf8(buttons[over.button].label);
    return {};
}

// Describes the tab as it is laid out and scrolled now. The elements' actions hold this object or
// the model by pointer or reference, so they must not be run after those are gone.
QList<NotchAccessibleElement> NotchCapturesTool::accessibleElements() const
{
    QList<NotchAccessibleElement> elements;
    NotchWorkspaceModel& model = host_.model();
    if (layout_.showAll) {
        const QString title = NotchChrome::showAllTitle(model, NotchWorkspaceTab::captures);
        elements << NotchAccessibleElement{QStringLiteral("captures.showAll"), QAccessible::Button, title, {},
                                           *layout_.showAll, false, false,
                                           [&model] { NotchChrome::toggleShowAll(model, NotchWorkspaceTab::captures); }};
    }
    if (data_.captures.isEmpty()) {
        const auto shortcut = data_.tabShortcuts.constFind(NotchWorkspaceTab::captures);
        elements << NotchAccessibleElement{
            QStringLiteral("captures.empty"), QAccessible::StaticText,
            Texts::emptyText(shortcut == data_.tabShortcuts.cend() ? std::nullopt : std::optional(*shortcut)),
            {}, layout_.content, false, false, {}};
        return elements;
    }
    const std::optional<QUuid> chosen = selected();
    const QDateTime now = wallNow();
    for (qsizetype i = 0; i < layout_.cards.size(); ++i) {
        const Card& card = layout_.cards.at(i);
        // Pairs card and capture by index, which holds because update() builds one card per
        // capture in the same order.
        const NotchCapture& capture = data_.captures.at(i);
        const QUuid id = card.id;
        // Named by the capture's id and not its place, so an element keeps its name when new
        // captures shift it. A card scrolled out of view stays in the list with an empty
        // rectangle.
        NotchAccessibleElement element{QStringLiteral("captures.") + id.toString(QUuid::WithoutBraces),
                                       QAccessible::ListItem,
                                       Texts::accessibleName(capture, now),
                                       {},
                                       shown(card.rect).intersected(layout_.content),
                                       true,
                                       chosen == id,
                                       [&model, id] { model.selectItem(NotchWorkspaceTab::captures, id); }};
        static const std::array<const char*, 4> names{"Copy", "Save", "Edit", "Remove"};
        static const std::array<Kind, 4> kinds{Kind::copyCapture, Kind::saveCapture, Kind::editCapture,
                                               Kind::removeCapture};
        // The two arrays are read side by side, so their orders must match. Remove is offered here
        // and in the context menu but has no hover button.
        for (int a = 0; a < 4; ++a) {
            const Kind kind = kinds[size_t(a)];
            element.actions.append({QString::fromLatin1(names[size_t(a)]),
                                    [this, kind, id] { host_.perform(NotchWorkspaceAction::about(kind, id)); }});
        }
        elements << element;
    }
    return elements;
}

} // namespace pindle
