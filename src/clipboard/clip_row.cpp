/*
 * Lays out one clip row at construction, for a given entry, state, width and moment, and keeps the
 * rectangles and measured texts. Painting, hit testing and the accessibility queries then read
 * those stored results, so a click lands on what was drawn. Coordinates are local to the row, with
 * its top left corner at 0, 0. The time is read just once, during construction, so a row kept for
 * later still shows the age it was built with.
 */
#include "clipboard/clip_row.h"

#include "clipboard/clip_display_texts.h"
#include "clipboard/favorite_star_button.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pindle {

namespace {

constexpr qreal leadingInset = 36;
constexpr qreal trailingInset = 34;
constexpr qreal itemSpacing = 8;
constexpr qreal metaHeight = 16;
constexpr qreal buttonSide = 16;
constexpr qreal buttonSpacing = 10;
constexpr qreal starSize = 12;
constexpr qreal pinMarkSize = 10;

const QString confirmDeleteText = QStringLiteral("Delete?");

// Shared by layOutButtons(), which measures the label, and paint(), which draws it. If the two
// used different fonts, the text could outgrow its rectangle.
QFont confirmFont()
{
    return PaperFonts::handwriting(12, QFont::Bold);
}

QString symbolOf(ClipRow::Part part, const ClipEntry& entry)
{
    switch (part) {
    case ClipRow::Part::copy:
        return QStringLiteral("doc.on.doc");
    case ClipRow::Part::paste:
        return QStringLiteral("arrow.right.doc.on.clipboard");
    case ClipRow::Part::pin:
        // The symbol shows what a click will do, not the present state, so a pinned entry gets the
        // slashed pin.
        return entry.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin");
    case ClipRow::Part::deleteButton:
        return QStringLiteral("trash");
    default:
        return {};
    }
}

// Draws a symbol turned by `degrees` (clockwise) about its centre.
void paintTurned(QPainter& painter, const QString& symbol, const QRectF& rect, qreal size, const QColor& color,
                 qreal degrees)
{
    painter.save();
    // QPainter rotates about its origin, so the origin moves to the centre first and the symbol is
    // then drawn in a rectangle centred on 0, 0.
    painter.translate(rect.center());
    painter.rotate(degrees);
    SymbolIcons::paint(painter, symbol, QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()),
                       size, color);
    painter.restore();
}

} // namespace

ClipRow::ClipRow(const ClipEntry& entry, State state, qreal width, const QDateTime& now)
    : entry_(entry), state_(state), width_(width)
{
    const bool selected = state.isSelected;
    // Links, images and any selected row get 5 of vertical padding and a gap of 2 above the meta
    // line; an unselected text row gets 4 and no gap.
    const bool roomy = selected || entry.kind != ClipKind::text;
    const qreal vertical = roomy ? 5 : 4;
    // The height is taken before any text is measured, so the texts have to fit the row rather
    // than stretch it.
    const qreal rowHeight = height();

    const qreal iconSide = entry.kind == ClipKind::image ? (selected ? 82 : 32) : 16;
    // The white frame that paint() draws reaches 2 beyond an image's icon, so this offset brings
    // the frame's top level with the text block.
    const qreal iconTop = entry.kind == ClipKind::image ? 2 : 1;
    iconRect_ = QRectF(leadingInset, vertical + iconTop, iconSide, iconSide);

    // A selected row leaves the mark out, as its pin button already shows the pinned state. At a
    // width of 300 the mark spans 256 to 266 and the text ends at 248, instead of 266 without a
    // mark.
    const bool showsPinMark = entry.isPinned && !selected;
    qreal textRight = width - trailingInset;
    if (showsPinMark) {
        pinMarkRect_ = QRectF(textRight - pinMarkSize, vertical, pinMarkSize, pinMarkSize);
        textRight -= pinMarkSize + itemSpacing;
    }
    const qreal textLeft = iconRect_.right() + itemSpacing;
    // The width is held at zero when the row is too narrow for its insets and icon. With the 16
    // wide icon the text starts at 60, with a selected image at 126.
    textRect_ = QRectF(textLeft, vertical, qMax<qreal>(0, textRight - textLeft), rowHeight - 2 * vertical);
    // Measured up from the bottom of the text block, so the meta line and the buttons stay in
    // place however tall the preview turns out.
    metaRect_ = QRectF(textRect_.left(), textRect_.bottom() - metaHeight, textRect_.width(), metaHeight);
    const qreal spacing = roomy ? 2 : 0;
    const qreal previewRoom = textRect_.height() - metaHeight - spacing;

    starRect_ = QRectF(width - 12 - FavoriteStarButton::side(starSize), 5, FavoriteStarButton::side(starSize),
                       FavoriteStarButton::side(starSize));

    const qreal w = textRect_.width();
    switch (entry.kind) {
    case ClipKind::text:
        if (selected)
            preview_ = PaperText(entry.preview, PaperFonts::interface(12.5), w,
                                 {4, Qt::ElideRight, true, previewRoom});
        else // always its full two lines
            preview_ = PaperText(twoLinePreview(entry.preview), PaperFonts::interface(12), w, {2, Qt::ElideRight, true});
        break;
    case ClipKind::url: {
        const LinkParts parts = compactLinkParts(entry.preview);
        preview_ = PaperText(parts.title, PaperFonts::handwriting(12.5, QFont::Bold), w, {1, Qt::ElideRight, false});
        const QFont detailFont = PaperFonts::handwriting(11);
        // Selecting a link swaps the compact detail for the whole address, limited to the room
        // left under the title. An unselected link without a detail leaves detail_ as it was
        // constructed.
        if (selected)
            detail_ = PaperText(entry.preview, detailFont, w,
                                {3, Qt::ElideMiddle, false, previewRoom - preview_.size().height()});
        else if (!parts.detail.isEmpty())
            detail_ = PaperText(parts.detail, detailFont, w, {1, Qt::ElideMiddle, false});
        // The two lines of a link sit tight: the handwriting's descent leaves
        // room enough.
        detailTop_ = qMax<qreal>(0, preview_.size().height() - 3);
        break;
    }
    case ClipKind::image:
        preview_ = PaperText(clipDetailText(entry), PaperFonts::interface(12.5), w, {1, Qt::ElideRight, false});
        break;
    }

    // The buttons must be placed before the meta text is measured, because the text gets the width
    // they leave.
    layOutButtons(metaRect_);
    // The list runs from left to right, so first() is the leftmost button. Copy, pin and delete
    // take 3 * 16 + 2 * 10 = 68, and with the gap of 6 the text gives up 74; with paste it gives
    // up 100.
    const qreal buttonsWidth = buttons_.isEmpty() ? 0 : metaRect_.right() - buttons_.first().second.left() + 6;
    metaLine_ = clipMetaLine(entry, now);
    // At least 1 is passed, since the buttons can be wider than the text block of a narrow row.
    meta_ = PaperText(metaLine_, PaperFonts::handwriting(11), qMax<qreal>(1, w - buttonsWidth),
                      {1, Qt::ElideRight, false});
    accessibilityLabel_ = clipAccessibilityLabel(entry, now);
}

void ClipRow::layOutButtons(const QRectF& meta)
{
    buttons_.clear();
    // An unselected row has no buttons, so hitTest() reports a click in that area as the row
    // itself.
    if (!state_.isSelected)
        return;
    QList<Part> parts{Part::copy};
    if (state_.canPaste)
        parts.append(Part::paste);
    parts.append(Part::pin);
    parts.append(Part::deleteButton);
    // From the trailing end backwards, then put in order.
    qreal right = meta.right();
    QList<QPair<Part, QRectF>> placed;
    // Working from the right keeps delete's right edge fixed at the end of the meta line. When it
    // widens to the confirmation label, the buttons before it shift left.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        qreal w = buttonSide;
        if (*it == Part::deleteButton && state_.isConfirmingDelete)
            w = QFontMetricsF(confirmFont()).horizontalAdvance(confirmDeleteText) + 2;
        const QRectF rect(right - w, meta.center().y() - buttonSide / 2, w, buttonSide);
        placed.prepend({*it, rect});
        right -= w + buttonSpacing;
    }
    buttons_ = placed;
}

QList<ClipRow::Part> ClipRow::buttons() const
{
    QList<Part> parts;
    for (const auto& [part, rect] : buttons_)
        parts.append(part);
    return parts;
}

QRectF ClipRow::rectOf(Part part) const
{
    switch (part) {
    case Part::none:
        return {};
    case Part::row:
        return QRectF(0, 0, width_, height());
    case Part::star:
        return starRect_;
    // A button that was not laid out, such as paste when canPaste is false, falls through to an
    // empty rectangle.
    default:
        for (const auto& [p, rect] : buttons_)
            if (p == part)
                return rect;
        return {};
    }
}

ClipRow::Part ClipRow::hitTest(const QPointF& point) const
{
    if (!QRectF(0, 0, width_, height()).contains(point))
        return Part::none;
    // The star and the buttons lie inside the row, so they are tested before the row is given as
    // the answer. The gaps between buttons count as the row.
    if (starRect_.contains(point))
        return Part::star;
    for (const auto& [part, rect] : buttons_)
        if (rect.contains(point))
            return part;
    return Part::row;
}

QString ClipRow::toolTip(Part part) const
{
    switch (part) {
    case Part::star:
        return FavoriteStarButton::toolTipFor(entry_.isFavorite);
    case Part::copy:
        return QStringLiteral("Copy (Ctrl+C)");
    case Part::paste:
        return QStringLiteral("Paste into the previous app (Enter)");
    case Part::pin:
        return entry_.isPinned ? QStringLiteral("Unpin (Ctrl+P)") : QStringLiteral("Pin (Ctrl+P)");
    case Part::deleteButton:
        return state_.isConfirmingDelete ? QStringLiteral("Click again to delete (Ctrl+Backspace)")
                                         : QStringLiteral("Delete (Ctrl+Backspace, twice)");
    case Part::none:
    case Part::row:
        return {};
    }
    return {};
}

QString ClipRow::accessibleName(Part part) const
{
    switch (part) {
    case Part::star:
        return FavoriteStarButton::accessibleNameFor(entry_.isFavorite);
    case Part::copy:
        return QStringLiteral("Copy");
    case Part::paste:
        return QStringLiteral("Paste");
    case Part::pin:
        return entry_.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    case Part::deleteButton:
        return state_.isConfirmingDelete ? QStringLiteral("Confirm delete") : QStringLiteral("Delete");
    case Part::row:
        return accessibilityLabel_;
    case Part::none:
        return {};
    }
    return {};
}

QStringList ClipRow::actionNames() const
{
    // The order must match the indexes in actionPart(). The first name describes the row's primary
    // action, so without paste the first two both read "Copy". The list does not depend on
    // selection, so it also offers actions whose buttons are not laid out.
    return {state_.canPaste ? QStringLiteral("Paste") : QStringLiteral("Copy"), QStringLiteral("Copy"),
            entry_.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
            FavoriteStarButton::accessibleNameFor(entry_.isFavorite), QStringLiteral("Delete")};
}

// The positions are the same in every state, so the state is not consulted. An index outside 0 to
// 4 gives none.
ClipRow::Part ClipRow::actionPart(int index, const State&)
{
    switch (index) {
    case 0:
        return Part::row; // the primary action
    case 1:
        return Part::copy;
    case 2:
        return Part::pin;
    case 3:
        return Part::star;
    case 4:
        return Part::deleteButton;
    default:
        return Part::none;
    }
}

// Expects the painter's origin at the row's top left corner. The save and restore keep the render
// hints, font and pen set here from reaching whatever is drawn next.
void ClipRow::paint(QPainter& painter, const QImage& thumbnail, Part hovered) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool selected = state_.isSelected;
    const QRectF bounds(0, 0, width_, height());

    PaperPainter::paintRuledLines(painter, bounds);
    if (selected) {
        QPainterPath highlight;
        // The highlight starts at 30, which leaves the left margin free for the pencil at 6 to 17.
        highlight.addRoundedRect(bounds.adjusted(30, 2, -8, -2), 5, 5);
        painter.fillPath(highlight, PaperColors::highlight(0.22));
        paintTurned(painter, QStringLiteral("pencil"), QRectF(6, 8, 11, 11), 11, PaperColors::ink(0.75), -20);
    }

    // The icon block.
    if (entry_.kind == ClipKind::image) {
        QPainterPath frame;
        frame.addRoundedRect(iconRect_.adjusted(-2, -2, 2, 2), 2, 2);
        PaperPainter::paintShadow(painter, frame, QColor::fromRgbF(0, 0, 0, 0.18f), 1.5, {0, 1});
        painter.fillPath(frame, Qt::white);
        if (!thumbnail.isNull()) {
            // Fits the thumbnail inside the icon square without distortion, then centres it: 200
            // by 100 in a square of 32 becomes 32 by 16, with 8 free above and below. Smaller
            // images are enlarged in the same way.
            QSizeF fitted = QSizeF(thumbnail.size()).scaled(iconRect_.size(), Qt::KeepAspectRatio);
            const QRectF target(iconRect_.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            painter.drawImage(target, thumbnail);
        } else {
            SymbolIcons::paint(painter, QStringLiteral("photo"), iconRect_, 14, PaperColors::ink(0.5));
        }
    } else {
        SymbolIcons::paint(painter,
                           entry_.kind == ClipKind::url ? QStringLiteral("link") : QStringLiteral("text.alignleft"),
                           iconRect_, 12, PaperColors::ink(0.7));
    }

    // The texts.
    if (entry_.kind == ClipKind::url) {
        preview_.draw(painter, textRect_.topLeft(), linkColor());
        detail_.draw(painter, textRect_.topLeft() + QPointF(0, detailTop_), PaperColors::ink(0.65));
    } else {
        preview_.draw(painter, textRect_.topLeft(), PaperColors::ink());
    }
    // Centred in its band, as the buttons are, so text and symbols line up whatever the font's
    // height.
    meta_.draw(painter, QPointF(metaRect_.left(), metaRect_.center().y() - meta_.size().height() / 2),
               PaperColors::ink(0.6));

    for (const auto& [part, rect] : buttons_) {
        // The label replaces the trash symbol and stays the same red whether hovered or not.
        if (part == Part::deleteButton && state_.isConfirmingDelete) {
            painter.setFont(confirmFont());
            painter.setPen(PaperColors::red());
            painter.drawText(rect, Qt::AlignCenter, confirmDeleteText);
            continue;
        }
        SymbolIcons::paint(painter, symbolOf(part, entry_), rect, 11,
                           PaperColors::ink(hovered == part ? 0.95 : 0.75));
    }

    // The rectangle is set in the constructor just for pinned, unselected rows; otherwise it stays
    // null and no mark is drawn.
    if (!pinMarkRect_.isNull())
        paintTurned(painter, QStringLiteral("pin.fill"), pinMarkRect_, pinMarkSize, pinMarkColor(), 30);
    FavoriteStarButton::paint(painter, starRect_, entry_.isFavorite, PaperColors::ink(), starSize,
                              hovered == Part::star);
    painter.restore();
}

} // namespace pindle
