/*
 * Filters the shelf's files by the search text, lays them out as cards under a header, paints them
 * and turns pointer input into selections, drags and actions. A snapshot comes in through
 * update(), which stores the data, the filtered list and the rectangles; painting, hit testing and
 * the accessibility elements then read those members. Items are addressed by their position in the
 * filtered list, while places in the grid may be shifted by the drop tile. Adding, opening and
 * removing go out through the host as actions, and the list here changes with a later update().
 */
#include "workspace/notch_shelf_tool.h"

#include "commands/search_folding.h"
#include "fileshelf/file_shelf_icons.h"
#include "fileshelf/file_shelf_row.h"
#include "paper/notch_palette.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_model.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

constexpr NotchWorkspaceTab tab = NotchWorkspaceTab::shelf;
constexpr qreal belowSearch = 8;
constexpr qreal gridInset = 4;

const QString addTitle = QStringLiteral("Add Files…");
// contextMenu() compares each title with this one to choose the action, so it has to differ from
// the reveal label.
const QString removeTitle = QStringLiteral("Remove from Shelf");

QColor warmYellow() { return NotchPalette::amber(); }
QColor accent() { return QPalette().color(QPalette::Highlight); }
QFont nameFont() { return PaperFonts::interface(10); }

// Bidirectional controls in a file name would turn its text around, so
// "invoice" + RLO + "fdp.exe" reads as an .exe file: each shows as a visible mark.
QString plainName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
                          || u == 0x061C;
        // Half of a surrogate pair is not printable by itself; without the exception an emoji
        // would turn into two marks. Line breaks and other control characters become marks too.
        out += bidi ? QChar(0xFFFD) : (c.isPrint() || c.isSurrogate() ? c : QChar(0xFFFD));
    }
    return out;
}

// At most two lines, centred, the middle cut out when it is longer.
QStringList nameLines(const QString& name, qreal width)
{
    const QFontMetricsF metrics(nameFont());
    // Cutting to 512 units first bounds the work of measuring and layout, however long the name
    // is.
    const QString plain = plainName(name.left(512));
    if (metrics.horizontalAdvance(plain) <= width)
        return {plain};
    // Only one line is laid out, to learn where the first break falls; the remainder becomes the
    // second line. Eliding that in its middle keeps its end, where the extension usually is.
    QTextLayout layout(plain, nameFont());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = plain.left(first.textLength());
    const QString rest = plain.mid(first.textLength());
    return {head, metrics.elidedText(rest, Qt::ElideMiddle, width)};
}

} // namespace

QList<FileShelfItem> NotchShelfTool::shownItems(const QList<FileShelfItem>& items, const QString& query)
{
    // Query and names go through the same folding, so they compare alike. Spaces around the query
    // do not count.
    const QString folded = foldForSearch(query.trimmed());
    if (folded.isEmpty())
        return items;
    QList<FileShelfItem> out;
    for (const FileShelfItem& item : items)
        if (foldForSearch(item.name).contains(folded))
            out << item;
    return out;
}

QString NotchShelfTool::detailText(const NotchWorkspaceData& data)
{
    // A note takes the place of the count, even when the shelf is full.
    const QString note = data.toolNotes.value(tab);
    if (!note.isEmpty())
        return note;
    const qsizetype count = data.shelf.size();
    if (isFull(data))
        return QStringLiteral("%1 / %2 · Full").arg(count).arg(data.shelfLimit);
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

QString NotchShelfTool::emptyText(const NotchWorkspaceData& data, qsizetype shown)
{
    if (data.isFileDragOver || shown > 0)
        return {};
    if (data.shelf.isEmpty())
        return QStringLiteral("Drop files on the notch to keep them here");
    return QStringLiteral("No matching files");
}

QStringList NotchShelfTool::menuTitles(bool missing)
{
    if (missing)
        return {removeTitle};
    return {FileShelfRow::revealLabel, removeTitle};
}

QString NotchShelfTool::accessibleName(const FileShelfItem& item, bool missing)
{
    return plainName(item.name) + (missing ? QStringLiteral(", missing") : QString());
}

NotchShelfTool::NotchShelfTool(NotchToolHost& host)
    : NotchCardGridTool(host, tab, QStringLiteral("Search shelf"))
{
    // textEdited reports the user's edits and, unlike textChanged, stays quiet on setText(), so a
    // query set by the program is not sent back to the model.
    QObject::connect(search_, &QLineEdit::textEdited, search_,
                     [this](const QString& text) { host_.model().setShelfQuery(text); });
}

void NotchShelfTool::update(const NotchWorkspaceData& data, const QSizeF& size)
{
    const NotchWorkspaceModel& model = host_.model();
    // Taken before the members change, so that noteChanges() at the end has the old look to
    // compare with.
    const Painted before = painted();
    data_ = data;
    shown_ = shownItems(data.shelf, model.shelfQuery());

    const bool searches = !data.shelf.isEmpty();
    // A null rectangle tells the other methods that there is no search field. It depends on the
    // whole shelf and not on the matches, so a search that finds nothing can still be edited.
    searchRect_ = searches ? QRectF(0, 0, size.width(), NotchChrome::searchFieldHeight) : QRectF();
    const qreal headerTop = searches ? NotchChrome::searchFieldHeight + belowSearch : 0;
    headerRect_ = QRectF(0, headerTop, size.width(), NotchChrome::toolHeaderHeight);
    const qreal addWidth = NotchChrome::pillWidth(addTitle);
    addRect_ = QRectF(size.width() - addWidth, headerTop, addWidth, NotchChrome::pillHeight);
    const qreal areaTop = headerTop + NotchChrome::toolHeaderHeight + NotchChrome::toolHeaderBottom;
    // A size too small for the header gives a height of 0, not a negative one.
    grid_.area = QRectF(0, areaTop, size.width(), std::max<qreal>(0, size.height() - areaTop));
    grid_.card = QSizeF(cardSide, cardSide);
    grid_.spacing = spacing;
    grid_.columns = model.layout().gridColumns(cardSide);
    grid_.inset = gridInset;
    grid_.top = gridInset;
    QList<QUuid> ids;
    ids.reserve(shown_.size());
    for (const FileShelfItem& item : shown_)
        ids << item.id;
    // The drop tile, when it shows, takes the first place.
    setCards(std::move(ids), data.isFileDragOver ? 1 : 0);
    followSelection(2);
    search_->setTextInPlace(model.shelfQuery());
    // Only the field and the thumbnail requests wait for the tool to be on show; the layout and
    // the cards are kept current either way.
    if (shownNow_) {
        search_->setVisible(searches);
        placeFields();
        requestThumbnails();
    }
    noteChanges(before);
}

size_t NotchShelfTool::chromeLook() const
{
    // Covers what paint() draws around the cards: header, pill and empty state. New state painted
    // there has to enter this hash too, or its change does not show in the result.
    return qHashMulti(0, headerRect_.top(), headerRect_.width(), grid_.area.height(), detailText(data_),
                      isFull(data_), addPressed_, emptyText(data_, shown_.size()), data_.shelf.isEmpty());
}

size_t NotchShelfTool::cardLook(qsizetype position) const
{
    const FileShelfItem& item = shown_[position];
    const bool missing = data_.missingShelfItems.contains(item.id);
    // A missing item counts as having no thumbnail, since drawCard() ignores it. An arriving
    // thumbnail changes the key from the 0 of a null image, and so the card's look.
    return qHashMulti(0, item.name, item.isDirectory, selected_ == item.id, missing,
                      missing ? 0 : data_.shelfThumbnails.value(item.id).cacheKey());
}

void NotchShelfTool::placeFields()
{
    if (!searchRect_.isNull())
        placeSearchField(searchRect_);
}

QRectF NotchShelfTool::cardRect(qsizetype position) const
{
    return placeOf(position);
}

std::optional<NotchWorkspaceAction> NotchShelfTool::thumbnailRequest(qsizetype position) const
{
    const FileShelfItem& item = shown_[position];
    // contains() asks for an entry and not for a usable image, so a null image stored for an item
    // also ends the requests; drawCard() then falls back to the icon.
    if (item.isDirectory || data_.shelfThumbnails.contains(item.id) || data_.missingShelfItems.contains(item.id))
        return std::nullopt;
    return NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadShelfThumbnail, item.id);
}

void NotchShelfTool::paintDropTile(QPainter& painter, const QRectF& rect) const
{
    const bool full = isFull(data_);
    const QColor colour = full ? warmYellow() : accent();
    // Inset by half the pen's width of 1.5, so the outline stays inside the tile.
    const QPainterPath shape = ContinuousShapes::roundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 12);
    painter.fillPath(shape, NotchPalette::withOpacity(colour, 0.12));
    QPen dash(NotchPalette::withOpacity(colour, 0.8), 1.5);
    // Dash lengths count in pen widths: 5 / 1.5 at a width of 1.5 gives dashes of 5 and gaps of 3.
    dash.setDashPattern({5 / 1.5, 3 / 1.5});
    painter.strokePath(shape, dash);
    SymbolIcons::paint(painter, full ? QStringLiteral("tray.full") : QStringLiteral("arrow.down.to.line"),
                       QRectF(rect.left(), rect.top() + 24, rect.width(), 22), 18, colour);
    painter.setFont(PaperFonts::interface(10, QFont::Medium));
    painter.setPen(colour);
    painter.drawText(QRectF(rect.left(), rect.top() + 50, rect.width(), 16), Qt::AlignCenter,
                     full ? QStringLiteral("Shelf is full") : QStringLiteral("Drop to add"));
}

void NotchShelfTool::paintItem(QPainter& painter, qsizetype position) const
{
    const NotchWorkspaceModel& model = host_.model();
    const FileShelfItem& item = shown_[position];
    // Items other than the arriving one stay at 1. The last factor runs from 0.8 to 1, so an
    // arrival of 0.5 gives 0.9; with reduced motion it stays 1 and only the clamped factor follows
    // the animation.
    const qreal arrival = model.arrivingItem() == item.id ? model.animator().frame().arrival : 1.0;
    paintCard(painter, position, std::clamp<qreal>(arrival, 0, 1), model.reduceMotion() ? 1.0 : 0.8 + 0.2 * arrival);
}

void NotchShelfTool::drawCardAt(QPainter& painter, qsizetype position, const QRectF& rect) const
{
    drawCard(painter, shown_[position], rect);
}

void NotchShelfTool::drawCard(QPainter& painter, const FileShelfItem& item, const QRectF& rect) const
{
    const bool selected = selected_ == item.id;
    const bool missing = data_.missingShelfItems.contains(item.id);
    const QPainterPath shape = ContinuousShapes::roundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 12);
    painter.fillPath(shape, NotchPalette::withOpacity(Qt::white, selected ? 0.13 : 0.06));
    if (selected)
        painter.strokePath(shape, QPen(NotchPalette::withOpacity(Qt::white, 0.85), 1.5));

    // The picture starts 10 below the card's top and is 42 high, so it ends at 52. The name starts
    // at 57, and two lines of 13 end at 83, inside the card's 96.
    const QRectF image(rect.center().x() - imageSide / 2, rect.top() + 6 + 4, imageSide, imageSide);
    const QImage thumbnail = missing ? QImage() : data_.shelfThumbnails.value(item.id);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (!thumbnail.isNull()) {
        // An 800 by 400 thumbnail becomes 42 by 21, centred in the square.
        const QSizeF fitted = QSizeF(thumbnail.size()).scaled(image.size(), Qt::KeepAspectRatio);
        const QRectF at(image.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.fillPath(ContinuousShapes::roundedRect(at.translated(0, 1), 3), QColor::fromRgbF(0, 0, 0, 0.35f));
        painter.save();
        painter.setClipPath(ContinuousShapes::roundedRect(at, 3));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(at, thumbnail);
        painter.restore();
    } else {
        // Icons follow the kind of file, so one picture serves every file of a kind.
        const QString kind = (item.isDirectory ? QStringLiteral("/") : QFileInfo(item.name).suffix().toLower())
                             + (missing ? QStringLiteral("?") : QString()) + QString::number(ratio);
        auto icon = icons_.find(kind);
        if (icon == icons_.end())
            icon = icons_.insert(kind, shelfItemIcon(item.name, item.isDirectory, NotchPalette::ink())
                                           .pixmap(QSize(int(imageSide), int(imageSide)), ratio,
                                                   missing ? QIcon::Disabled : QIcon::Normal));
        const QPixmap& pixmap = *icon;
        painter.save();
        // Multiplied and not set, so a fade already on the painter still counts.
        if (missing)
            painter.setOpacity(painter.opacity() * 0.35);
        painter.drawPixmap(image, pixmap, QRectF(QPointF(), pixmap.size()));
        painter.restore();
    }
    painter.setFont(nameFont());
    painter.setPen(missing ? NotchPalette::muted() : NotchPalette::ink());
    const qreal textWidth = rect.width() - 12;
    qreal y = image.bottom() + 5;
    auto name = names_.find(item.id);
    // Lines are broken again only for a new item or a changed name. The width is not part of the
    // key, so the kept lines suit cards of one width only.
    if (name == names_.end() || name->first != item.name)
        name = names_.insert(item.id, {item.name, nameLines(item.name, textWidth)});
    for (const QString& line : name->second) {
        painter.drawText(QRectF(rect.left() + 6, y, textWidth, 13), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += 13;
    }
    if (missing) {
        QPen dash(NotchPalette::withOpacity(NotchPalette::red(), 0.6), 1);
        dash.setDashPattern({4, 3});
        painter.strokePath(ContinuousShapes::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12), dash);
        const QFont font = PaperFonts::interface(8, QFont::Bold);
        const QString text = QStringLiteral("Missing");
        const qreal w = QFontMetricsF(font).horizontalAdvance(text) + 10;
        const QRectF badge(rect.right() - 5 - w, rect.top() + 5, w, 14);
        painter.fillPath(ContinuousShapes::capsule(badge), NotchPalette::red());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

void NotchShelfTool::paint(QPainter& painter, double) const
{
    if (!searchRect_.isNull())
        NotchChrome::paintSearchField(painter, searchRect_);
    const bool full = isFull(data_);
    NotchChrome::paintToolHeader(painter, headerRect_, QStringLiteral("File Shelf"), detailText(data_),
                                 full ? warmYellow() : NotchPalette::muted());
    painter.save();
    painter.setOpacity(painter.opacity() * (full ? 0.4 : 1.0));
    NotchChrome::paintPillButton(painter, addRect_, addTitle, addPressed_);
    painter.restore();

    const QString empty = emptyText(data_, shown_.size());
    if (!empty.isEmpty()) {
        NotchChrome::paintEmptyState(painter, grid_.area,
                                     data_.shelf.isEmpty() ? QStringLiteral("tray") : QStringLiteral("magnifyingglass"),
                                     empty);
        // Painted without the grid too, so that cards on their way out still show after the last
        // file is gone.
        paintLeavingCards(painter);
        return;
    }
    painter.save();
    painter.setClipRect(grid_.area);
    // The range is half open and counts places, not items. While the drop tile shows, place 0 is
    // the tile and place 1 holds item 0.
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype place = first; place < end; ++place) {
        if (place < leading())
            paintDropTile(painter, grid_.cardRect(place));
        else
            paintItem(painter, place - leading());
    }
    paintLeavingCards(painter);
    painter.restore();
}

bool NotchShelfTool::mousePress(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return false;
    if (addRect_.contains(at)) {
        if (isFull(data_))
            return false;
        addPressed_ = true;
        host_.repaintTool(addRect_);
        return true;
    }
    const qsizetype item = cardAt(at);
    if (item < 0)
        return false;
    // Only remembered here: mouseMove() may turn the press into a drag, mouseRelease() into a
    // selection.
    pressedItem_ = item;
    pressedAt_ = at;
    return true;
}

void NotchShelfTool::mouseMove(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    if (!pressedItem_ || QLineF(pressedAt_, at).length() < NotchLiftable::startDistance)
        return;
    // Clearing the press first lets a drag start once per press and keeps the release from
    // selecting the card. The position is checked because an update may have shortened the list
    // since the press. A missing file uses up the press without a drag.
    const qsizetype item = *std::exchange(pressedItem_, std::nullopt);
    if (item < shown_.size() && data_.dragShelfItem && !data_.missingShelfItems.contains(shown_[item].id))
        data_.dragShelfItem(shown_[item].id, host_.widget());
}

void NotchShelfTool::mouseRelease(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    // A press on the pill ends here wherever the pointer is let go, and sliding off it cancels the
    // action. Fullness is checked again, since an update may have come after the press.
    if (std::exchange(addPressed_, false)) {
        host_.repaintTool(addRect_);
        if (addRect_.contains(at) && !isFull(data_))
            host_.perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::addFiles));
        return;
    }
    const std::optional<qsizetype> pressed = std::exchange(pressedItem_, std::nullopt);
    // Press and release have to hit the same position, so sliding to another card selects neither.
    if (pressed && cardAt(at) == *pressed && *pressed < shown_.size())
        host_.model().selectItem(tab, shown_[*pressed].id);
}

void NotchShelfTool::mouseDoubleClick(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype item = cardAt(at);
    if (item < 0 || item >= shown_.size() || data_.missingShelfItems.contains(shown_[item].id))
        return;
    host_.perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::openShelfItem, shown_[item].id));
}

bool NotchShelfTool::contextMenu(const QPointF& at, const QPoint& global)
{
    using Kind = NotchWorkspaceAction::Kind;
    const qsizetype index = cardAt(at);
    if (index < 0 || index >= shown_.size())
        return false;
    // The id is copied because exec() runs its own event loop: an update in that time may replace
    // shown_, and the position could then mean another file.
    const QUuid id = shown_[index].id;
    QMenu menu(host_.widget());
    for (const QString& title : menuTitles(data_.missingShelfItems.contains(id)))
        menu.addAction(title)->setData(int(title == removeTitle ? Kind::removeShelfItem : Kind::openShelfItem));
    if (QAction* chosen = menu.exec(global))
        host_.perform(NotchWorkspaceAction::about(Kind(chosen->data().toInt()), id));
    return true;
}

bool NotchShelfTool::wheel(QWheelEvent* event, const QPointF& at)
{
    if (!grid_.area.contains(at))
        return false;
    // Pixel deltas, as touchpads report them, are used as they are. A plain wheel reports eighths
    // of a degree, so a usual step of 120 becomes 30 pixels.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    scrollBy(-delta.y());
    host_.repaintTool(grid_.area);
    return true;
}

QString NotchShelfTool::toolTip(const QPointF& at) const
{
    const qsizetype item = cardAt(at);
    return item >= 0 && item < shown_.size() ? plainName(shown_[item].name) : QString();
}

QList<NotchAccessibleElement> NotchShelfTool::accessibleElements() const
{
    using Kind = NotchWorkspaceAction::Kind;
    QList<NotchAccessibleElement> out;
    // The callbacks below hold the host's pointer and a copied id, no reference into shown_, so
    // they stay usable after an update() replaces the list. The host has to outlive them.
    NotchToolHost* host = &host_;
    NotchAccessibleElement header;
    header.key = QStringLiteral("header");
    header.role = QAccessible::StaticText;
    header.name = QStringLiteral("File Shelf, ") + detailText(data_);
    header.rect = headerRect_;
    out << header;
    if (!isFull(data_)) {
        NotchAccessibleElement add;
        add.key = QStringLiteral("add");
        add.name = addTitle;
        add.rect = addRect_;
        add.press = [host] { host->perform(NotchWorkspaceAction::of(Kind::addFiles)); };
        add.tabStop = true;
        out << add;
    }
    const QString empty = emptyText(data_, shown_.size());
    if (!empty.isEmpty()) {
        NotchAccessibleElement text;
        text.key = QStringLiteral("empty");
        text.role = QAccessible::StaticText;
        text.name = empty;
        text.rect = grid_.area;
        out << text;
        return out;
    }
    const auto [first, end] = grid_.visibleRange();
    // Starts after the drop tile, which gets no element. Cards scrolled out of view get none
    // either, and one partly in view reports only its visible part.
    for (qsizetype place = std::max(first, leading()); place < end; ++place) {
        const FileShelfItem& item = shown_[place - leading()];
        const bool missing = data_.missingShelfItems.contains(item.id);
        NotchAccessibleElement card;
        // Built from the id, so the key stays with the file when its position changes.
        card.key = QStringLiteral("item.") + item.id.toString(QUuid::WithoutBraces);
        card.name = accessibleName(item, missing);
        card.rect = grid_.cardRect(place).intersected(grid_.area);
        card.selectable = true;
        card.selected = selected_ == item.id;
        const QUuid id = item.id;
        // A press here sends the open action at once, where a single mouse click only selects.
        card.press = [host, id] { host->perform(NotchWorkspaceAction::about(Kind::openShelfItem, id)); };
        // Also for a missing file, whose menu has no Show in Folder: the
        // shelf then says it is missing where the user looks.
        card.actions = {{FileShelfRow::revealLabel, card.press},
                        {removeTitle, [host, id] { host->perform(NotchWorkspaceAction::about(Kind::removeShelfItem, id)); }}};
        out << card;
    }
    return out;
}

} // namespace pindle
