/*
 * Lays out a row of command tiles with a search field or back button above it, then paints it and
 * answers keys, clicks and hit tests from that same layout. The layout takes its rows from
 * NotchCommandRow::makeRows and places the tiles as if nothing were scrolled; the scroll offset is
 * applied when painting and hit testing. That offset and the last followed selection are the only
 * state kept per object, so a new layout has to pass through follow or setScroll before the offset
 * is sure to fit it. Tile pictures live in two static caches shared by every instance.
 */
#include "workspace/notch_commands_tab.h"

#include "paper/search_reflow.h"
#include "screenshots/screenshot_paper_view.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_captures_texts.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_workspace_model.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pindle {

namespace {

constexpr qreal tileRadius = 12;
constexpr qreal backIconSize = 10;
constexpr qreal backSpacing = 5;

QFont noteFont() { return PaperFonts::interface(11); }
QFont backFont() { return PaperFonts::rounded(12, QFont::DemiBold); }

QPainterPath roundedTile(const QRectF& rect)
{
    return ContinuousShapes::roundedRect(rect, tileRadius);
}

// A tile-sized picture from `cache`, drawn by `draw` the first time its key is asked for.
QPixmap keptTilePicture(QCache<QString, QPixmap>& cache, const QString& key, qreal ratio,
                        const std::function<void(QPainter&, qreal side)>& draw)
{
    // The cache owns what it returns and may delete it on a later insert, so callers get a copy of
    // the pixmap, which shares its pixels, and not the pointer.
    if (const QPixmap* known = cache.object(key))
        return *known;
    const qreal side = NotchCommandsTab::tileSide;
    // Rounded up so a fractional ratio does not cut the last pixel: 72 points at 1.1 are 79.2
    // pixels, which gives 80.
    QPixmap picture(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    picture.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined contents, and the tile's rounded corners are never
    // painted over.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the cache.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, side);
    }
    // The cache takes ownership of the new pixmap. Each entry has the default cost of 1, so a
    // cache's limit is a number of pictures.
    cache.insert(key, new QPixmap(picture));
    return picture;
}

qreal ratioOf(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// A tile's rounded well, with its selection ring when selected, drawn once
// per colour and pixel ratio: tiles that fade or slide are drawn on every
// frame, and filling their continuous corners each time would cost more
// than the rest of the tab.
QPixmap tilePlate(const QColor& fill, bool selected, QPainter& painter)
{
    static QCache<QString, QPixmap> plates(8);
    const qreal ratio = ratioOf(painter);
    // The fill's alpha is part of the key, because fills of the same white differ only in their
    // opacity.
    const QString key = QString::number(fill.rgba(), 16) + QLatin1Char(selected ? 's' : '-') + QString::number(ratio);
    return keptTilePicture(plates, key, ratio, [&](QPainter& plate, qreal side) {
        const QRectF rect(0, 0, side, side);
        plate.fillPath(roundedTile(rect), fill);
        if (selected) {
            plate.setPen(QPen(NotchPalette::withOpacity(Qt::white, 0.85), 1.5));
            plate.setBrush(Qt::NoBrush);
            // The 1.5 wide pen straddles its path, so insetting the path by half of that keeps the
            // whole ring inside the picture.
            plate.drawPath(roundedTile(rect.adjusted(0.75, 0.75, -0.75, -0.75)));
        }
    });
}

// A tile's symbol and texts, drawn once per look and pixel ratio.
QPixmap tileFace(const CommandTile& tile, QPainter& painter)
{
    static QCache<QString, QPixmap> faces(200);
    const qreal ratio = ratioOf(painter);
    // Whatever changes the drawn face has to be in this key, or a picture of the old look is
    // returned. The separator keeps neighbouring fields apart: without it "ab" and "c" would give
    // the same key as "a" and "bc".
    const QString key = QStringList{tile.symbol, tile.glyph.value_or(QString()), tile.label,
                                    tile.shortcut.value_or(QString()), QString::number(int(tile.showsShortcut)),
                                    QString::number(int(tile.isOn)), QString::number(ratio)}
                            .join(QChar(0x1f));
    return keptTilePicture(faces, key, ratio, [&](QPainter& face, qreal side) {
        // Kept off the tile's rounded sides.
        const QRectF inner(4, 0, side - 8, side);
        // Measured at the same inner width it is painted at, 72 - 8 = 64, so that the height used
        // for centring matches the lines that are drawn.
        const CommandTile::Layout parts = tile.layout(inner.width());
        tile.paint(face, QRectF(inner.left(), (inner.height() - parts.height) / 2, inner.width(), parts.height),
                   NotchPalette::ink());
    });
}

} // namespace

int NotchCommandsTab::selectedPosition(int commandIndex, qsizetype count)
{
    // Index 5 with 3 rows gives 2, and any index from 0 up gives 0 when there are no rows.
    // Position 0 therefore does not prove that a tile exists, and callers check the count before
    // using it.
    return std::min(commandIndex, int(std::max<qsizetype>(count - 1, 0)));
}

std::optional<QString> NotchCommandsTab::shortcutLabel(const NotchCommandRow& row,
                                                       const QHash<CommandID, QString>& labels,
                                                       CaptureMode defaultMode)
{
    const auto label = [&](const CommandID& id) -> std::optional<QString> {
        const auto found = labels.constFind(id);
        return found == labels.cend() ? std::nullopt : std::optional(*found);
    };
    if (!row.mode)
        return label(row.command.id);
    // Text capture also has a command of its own, whose key is preferred here. Without one, the
    // text row goes on to the default-mode test like the others.
    if (*row.mode == CaptureMode::text) {
        if (std::optional<QString> text = label(CommandID(QStringLiteral("text-capture"))))
            return text;
    }
    // The screenshot command's own key goes on the default mode's row alone. With window as the
    // default, the area and display rows show no key.
    if (*row.mode == defaultMode)
        return label(row.command.id);
    return std::nullopt;
}

QString NotchCommandsTab::tileSymbol(const NotchCommandRow& row)
{
    return row.mode ? NotchCapturesTexts::modeSymbol(*row.mode) : row.command.systemImage;
}

QString NotchCommandsTab::tileLabel(const NotchCommandRow& row)
{
    if (!row.mode)
        return row.command.label.value_or(row.command.title);
    switch (*row.mode) {
    case CaptureMode::area:
        return QStringLiteral("Area");
    case CaptureMode::window:
        return QStringLiteral("Window");
    case CaptureMode::display:
        return QStringLiteral("Display");
    case CaptureMode::text:
        return QStringLiteral("Text");
    }
    return {};
}

QString NotchCommandsTab::helpText(const NotchCommandRow& row)
{
    return row.mode ? ScreenshotPaperView::modeTitle(*row.mode) : row.command.title;
}

NotchWorkspaceAction NotchCommandsTab::actionFor(const NotchCommandRow& row)
{
    return row.mode ? NotchWorkspaceAction::captureScreenshot(*row.mode)
                    : NotchWorkspaceAction::runCommand(row.command.id);
}

QUuid NotchCommandsTab::reflowKey(const NotchCommandRow& row)
{
    // A version 5 UUID is a hash of this namespace and the row's id, so a row keeps its key from
    // one layout to the next. The namespace has to stay constant and the id unique per row, or
    // moving tiles lose track of their old places.
    static const QUuid space(QStringLiteral("{5c0d1e1a-6a43-4f0e-9d0b-2f7f3b1d9a10}"));
    return QUuid::createUuidV5(space, row.id());
}

OneLineText NotchCommandsTab::noteLine(const Layout& layout)
{
    return OneLineText::shaped(layout.noteText, noteFont(), layout.note.width(), {0.8, Qt::ElideRight, false});
}

NotchCommandsTab::Layout NotchCommandsTab::layout(const NotchWorkspaceModel& model, const NotchWorkspaceData& data,
                                                  qreal width)
{
    Layout out;
    out.width = width;
    const QList<NotchCommandRow> rows =
        NotchCommandRow::makeRows(model.commandQuery(), data.commands, model.choosingCaptureMode(), data.choices);
    out.choosing = model.choosingCaptureMode() || data.choices.has_value();
    out.selected = selectedPosition(model.commandIndex(), rows.size());

    out.topRow = QRectF(0, 0, width, rowHeight);
    qreal trailing = width;
    out.noteText = data.toolNotes.value(NotchWorkspaceTab::commands);
    if (!out.noteText.isEmpty()) {
        out.noteHasDetails = !data.commandNoteDetails.isEmpty();
        // The note takes what it needs; the search field gives way, down to
        // a width that still reads as a search field.
        const qreal noteWidth = std::max<qreal>(
            0, std::min(OneLineText::naturalWidth(out.noteText, noteFont()) + 1, width - narrowestSearch - 8));
        out.note = QRectF(width - noteWidth, 0, noteWidth, rowHeight);
        trailing = out.note.left() - 8;
    }
    if (out.choosing) {
        // The capture-mode chooser may come without a title from the snapshot, and then uses this
        // one.
        out.backTitle = data.choicesTitle.value_or(QStringLiteral("Screenshot"));
        const qreal backWidth = NotchChrome::pillPadding * 2 + backIconSize + backSpacing
                                + QFontMetricsF(backFont()).horizontalAdvance(out.backTitle) + 1;
        // A long title cannot push the button under the note: its width stops at the room left
        // over.
        out.backButton = QRectF(0, (rowHeight - NotchChrome::pillHeight) / 2, std::min(backWidth, trailing),
                                NotchChrome::pillHeight);
    } else {
        out.searchField = QRectF(0, 0, std::max<qreal>(0, trailing), rowHeight);
    }

    out.tilesArea = QRectF(0, rowHeight + spacing, width, tileSide);
    // All labels are gathered before any tile is built, since one row with a key turns
    // showsShortcut on for every tile in the row.
    bool showsShortcut = false;
    QList<std::optional<QString>> labels;
    for (const NotchCommandRow& row : rows) {
        labels << shortcutLabel(row, data.shortcutLabels, data.screenshotDefaultMode);
        showsShortcut = showsShortcut || labels.last().has_value();
    }
    // The last tile has no gap after it: 5 tiles take 5 * 80 - 8 = 392. In a width of 400 they fit
    // and start at x = 4, while 6 tiles take 472, scroll, and start at 0.
    out.contentWidth = rows.isEmpty() ? 0 : rows.size() * (tileSide + tileSpacing) - tileSpacing;
    out.scrolls = out.contentWidth > width;
    qreal x = out.scrolls ? 0 : (width - out.contentWidth) / 2;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NotchCommandRow& row = rows[i];
        Tile tile;
        tile.row = row;
        tile.rect = QRectF(x, out.tilesArea.top(), tileSide, tileSide);
        tile.selected = i == out.selected;
        tile.tile.symbol = tileSymbol(row);
        tile.tile.glyph = row.command.glyph;
        tile.tile.label = tileLabel(row);
        tile.tile.shortcut = labels[i];
        tile.tile.showsShortcut = showsShortcut;
        tile.tile.isOn = row.command.isOn;
        tile.tile.surface = CommandTile::Surface::notch;
        out.tiles << tile;
        x += tileSide + tileSpacing;
    }
    return out;
}

bool NotchCommandsTab::handleKey(int key, NotchWorkspaceModel& model, const Layout& layout,
                                 const std::function<void(const NotchWorkspaceAction&)>& perform)
{
    const int count = int(layout.tiles.size());
    switch (key) {
    // The tiles lie side by side, yet up and down step through them. Both keys count as used even
    // with no tiles.
    case Qt::Key_Up:
        model.stepCommandIndex(-1, count);
        return true;
    case Qt::Key_Down:
        model.stepCommandIndex(1, count);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An empty row has selected 0 and count 0, so it is this test that hands Enter back to the
        // field.
        if (layout.selected < 0 || layout.selected >= count)
            return false;
        // Uses the layout's capped selection and not the model's stored index, which may lie past
        // the last tile.
        if (perform)
            perform(actionFor(layout.tiles[layout.selected].row));
        return true;
    default:
        return false;
    }
}

void NotchCommandsTab::click(const Tile& tile, int position, NotchWorkspaceModel& model,
                             const std::function<void(const NotchWorkspaceAction&)>& perform)
{
    // Moving the selection lays the view out again, which lets go of the
    // tile: its action is taken first.
    const NotchWorkspaceAction action = actionFor(tile.row);
    // Compared with the stored index, not the capped one: with 9 stored and 3 tiles, a click on
    // the last tile still writes 2.
    if (model.commandIndex() != position)
        model.setCommandIndex(position);
    if (perform)
        perform(action);
}

void NotchCommandsTab::setScroll(qreal scroll, const Layout& layout)
{
    // The upper bound is above 0 whenever the layout scrolls, as std::clamp requires. Content of
    // 472 in a width of 400 scrolls from 0 to 72.
    scroll_ = layout.scrolls ? std::clamp(scroll, 0.0, layout.contentWidth - layout.width) : 0;
}

void NotchCommandsTab::follow(const Layout& layout)
{
    if (!layout.scrolls) {
        // The selection is recorded here too, so that a later layout that does scroll can tell
        // whether it moved.
        scroll_ = 0;
        followed_ = layout.selected;
        return;
    }
    // Not when the row first shows: only a selection that moved scrolls.
    if (followed_ && *followed_ != layout.selected && layout.selected < layout.tiles.size()) {
        // Scrolls just far enough to show the whole tile. At scroll 0 in a width of 400, a tile
        // from 400 to 472 moves the offset to 72.
        const QRectF tile = layout.tiles[layout.selected].rect;
        if (tile.left() < scroll_)
            scroll_ = tile.left();
        else if (tile.right() > scroll_ + layout.width)
            scroll_ = tile.right() - layout.width;
    }
    followed_ = layout.selected;
    // Clamped even when the selection stayed put, as the new layout may hold fewer tiles or be
    // wider. Within those bounds, an offset the caller set earlier is kept.
    setScroll(scroll_, layout);
}

int NotchCommandsTab::tileAt(const Layout& layout, const QPointF& point) const
{
    // Tested before the scroll is added, so the parts of the row that are scrolled out of the tab
    // cannot be hit.
    if (!layout.tilesArea.contains(point))
        return -1;
    // Tile rects are stored unscrolled. At scroll 72, a point at x = 10 is looked up at 82, inside
    // the second tile, which runs from 80 to 152. The gaps between tiles give -1.
    const QPointF scrolled = point + QPointF(scroll_, 0);
    for (qsizetype i = 0; i < layout.tiles.size(); ++i) {
        if (layout.tiles[i].rect.contains(scrolled))
            return int(i);
    }
    return -1;
}

void NotchCommandsTab::paint(QPainter& painter, const Layout& layout, const SearchReflow* reflow) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (layout.choosing) {
        const QRectF button = layout.backButton;
        painter.fillPath(ContinuousShapes::capsule(button), NotchPalette::withOpacity(Qt::white, 0.09));
        const QRectF icon(button.left() + NotchChrome::pillPadding, button.top(), backIconSize, button.height());
        SymbolIcons::paint(painter, QStringLiteral("chevron.left"), icon, backIconSize, NotchPalette::ink());
        painter.setFont(backFont());
        painter.setPen(NotchPalette::ink());
        // At the button's full width this box is the title's advance plus 2, so rounding does not
        // cut the last letter.
        painter.drawText(QRectF(icon.right() + backSpacing, button.top(),
                                button.right() - NotchChrome::pillPadding - icon.right() - backSpacing + 1,
                                button.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, layout.backTitle);
    } else if (!layout.searchField.isEmpty()) {
        NotchChrome::paintSearchField(painter, layout.searchField);
    }
    if (!layout.noteText.isEmpty()) {
        noteLine(layout).draw(painter, layout.note, Qt::AlignRight, NotchPalette::muted());
    }

    if (layout.tiles.isEmpty()) {
        NotchChrome::paintEmptyState(painter, layout.tilesArea, QStringLiteral("magnifyingglass"),
                                     QStringLiteral("No matching commands"));
        // Balances the save at the top, which the early return would otherwise leave open.
        painter.restore();
        return;
    }
    // Set only after the top row is drawn, which lies outside it. A partly scrolled tile is cut at
    // the tab's left and right edges, and any clip the caller set still holds.
    painter.setClipRect(layout.tilesArea.adjusted(0, -2, 0, 2), Qt::IntersectClip);
    for (const Tile& tile : layout.tiles) {
        QRectF rect = tile.rect.translated(-scroll_, 0);
        qreal opacity = 1;
        if (reflow) {
            const QUuid key = reflowKey(tile.row);
            rect.translate(reflow->offset(key), 0);
            opacity = reflow->opacity(key);
        }
        // Tested after the reflow offset, since a moving tile may be in view while its final place
        // is not. Skipped tiles also make no pictures.
        if (!rect.intersects(layout.tilesArea) || opacity <= 0)
            continue;
        painter.setOpacity(opacity);
        QColor fill = NotchPalette::well();
        // Being on decides the fill even for the selected tile, which still shows its ring because
        // the plate gets the selection separately.
        if (tile.tile.isOn)
            fill = NotchPalette::accent(), fill.setAlphaF(0.16f);
        else if (tile.selected)
            fill = NotchPalette::withOpacity(Qt::white, 0.13);
        painter.drawPixmap(rect.topLeft(), tilePlate(fill, tile.selected, painter));
        painter.drawPixmap(rect.topLeft(), tileFace(tile.tile, painter));
    }
    painter.restore();
}

} // namespace pindle
