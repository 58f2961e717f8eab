/*
 * Turns a snapshot of the clipboard history into a laid-out, painted and clickable tool, and turns
 * gestures back into workspace actions. update() stores the snapshot, picks and orders the clips,
 * and places the controls and the card grid. Painting, hit testing and the accessible elements
 * then read those same rectangles and shown_, so update() has to run before them. hitAt() names
 * what lies under a point, and pressed_ remembers a press until the release acts on it. Gestures
 * leave data_ alone; what they change shows up through a later update().
 */
#include "workspace/notch_clipboard_tool.h"

#include "clipboard/clip_display_texts.h"
#include "clipboard/favorite_star_button.h"
#include "commands/search_folding.h"
#include "paper/paper_colors.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_model.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

constexpr NotchWorkspaceTab tab = NotchWorkspaceTab::clipboard;
constexpr qreal rowSpacing = 8;
constexpr qreal chipHeight = 22;
constexpr qreal chipPadding = 9;
constexpr qreal chipSpacing = 4;
constexpr qreal areaPadding = 8;
constexpr qreal starSize = 11;

QFont chipFont() { return PaperFonts::interface(11, QFont::Medium); }
QFont noteFont() { return PaperFonts::interface(10); }

QColor gold() { return FavoriteStarButton::favoriteGold(); }

// Spaces and tabs only: a query's line breaks are the user's.
QString trimSpaces(const QString& text)
{
    // Two indexes close in from the ends and the text is cut once. A text of nothing but blanks
    // makes them meet, which gives an empty string, so such a query filters nothing out in
    // shownClips().
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool passes(const ClipEntry& clip, ClipboardFilter filter)
{
    switch (filter) {
    case ClipboardFilter::all:
        return true;
    case ClipboardFilter::text:
        return clip.kind == ClipKind::text;
    case ClipboardFilter::links:
        return clip.kind == ClipKind::url;
    case ClipboardFilter::images:
        return clip.kind == ClipKind::image;
    case ClipboardFilter::favorites:
        return clip.isFavorite;
    }
    // Reached just for a value outside the enum; such a filter hides nothing.
    return true;
}

// Padding on both sides, the star with its gap where there is one, and the title rounded up to
// whole pixels. A title 40.3 wide gives 18 + 41 = 59, or 74 with the star's 15. paint() advances
// by the same starSize + 4 before it draws the title, so the two have to change together.
qreal chipWidth(ClipboardFilter filter)
{
    const qreal icon = filter == ClipboardFilter::favorites ? starSize + 4 : 0;
    return 2 * chipPadding + icon + std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(
                                        NotchClipboardTool::chipTitle(filter)));
}

// What each item of a card's menu sends, in the menu's order (the divider sends nothing).
constexpr NotchWorkspaceAction::Kind menuKinds[] = {
    NotchWorkspaceAction::Kind::copyClip, NotchWorkspaceAction::Kind::toggleClipPin,
    NotchWorkspaceAction::Kind::toggleClipFavorite, NotchWorkspaceAction::Kind::copyClip,
    NotchWorkspaceAction::Kind::deleteClip};

} // namespace

// Collects pinned and other clips in two lists and joins them, which keeps the snapshot's order
// inside each group: A, B pinned, C, D pinned becomes B, D, A, C. A snapshot that is already
// filtered skips the tests but is still reordered.
QList<ClipEntry> NotchClipboardTool::shownClips(const NotchWorkspaceData& data)
{
    QList<ClipEntry> pinned;
    QList<ClipEntry> others;
    // Query and preview are folded by the same function before they are compared, so both sides
    // must keep using it. The query is folded once here, not once per clip.
    const QString query = data.clipsAreFiltered ? QString() : foldForSearch(trimSpaces(data.clipQuery));
    for (const ClipEntry& clip : data.clips) {
        // A clip has to pass the chip's filter and contain the query; the query is looked for in
        // the preview alone.
        if (!data.clipsAreFiltered
            && (!passes(clip, data.clipFilter) || (!query.isEmpty() && !foldForSearch(clip.preview).contains(query))))
            continue;
        (clip.isPinned ? pinned : others).append(clip);
    }
    // With nothing pinned the second list is already the answer, so no joining is needed.
    if (pinned.isEmpty())
        return others;
    pinned.append(others);
    return pinned;
}

QString NotchClipboardTool::emptyText(const NotchWorkspaceData& data)
{
    // Tested first because an empty favorites list deserves its own hint even when the history
    // holds other clips. With a query typed, the general answer below applies instead.
    if (data.clipFilter == ClipboardFilter::favorites && data.clipQuery.isEmpty())
        return QStringLiteral("No favorites yet. Star a clip (Ctrl+D) to keep it here until you remove it.");
    // The recording status explains an empty list only if nothing narrows it. The snapshot may
    // have been filtered beforehand, so an empty clips list alone does not prove an empty history;
    // the filter and the query are checked as well.
    if (!data.clips.isEmpty() || data.clipFilter != ClipboardFilter::all || !data.clipQuery.isEmpty())
        return QStringLiteral("No matching clips");
    switch (data.clipStatus.kind) {
    case ClipboardStatus::Kind::notStarted:
        return QStringLiteral("Clipboard history is off. Nothing is recorded until you start it.");
    case ClipboardStatus::Kind::recording:
        return QStringLiteral("Nothing copied yet");
    case ClipboardStatus::Kind::paused:
        return QStringLiteral("Recording is paused");
    case ClipboardStatus::Kind::accessDenied:
        return QStringLiteral("Your desktop is blocking me from reading the clipboard.");
    case ClipboardStatus::Kind::unavailable:
        // The one case whose words come from the snapshot, not from here.
        return data.clipStatus.problem;
    }
    return {};
}

QString NotchClipboardTool::chipTitle(ClipboardFilter filter)
{
    switch (filter) {
    case ClipboardFilter::all:
        return QStringLiteral("All");
    case ClipboardFilter::text:
        return QStringLiteral("Text");
    case ClipboardFilter::links:
        return QStringLiteral("Links");
    case ClipboardFilter::images:
        return QStringLiteral("Images");
    case ClipboardFilter::favorites:
        return QStringLiteral("Favorites");
    }
    return {};
}

QString NotchClipboardTool::chipHelp(ClipboardFilter filter)
{
    // The digit is the filter's enum value plus one, so reordering the enum changes the shortcuts
    // shown here: value 4 reads as Ctrl+5.
    return chipTitle(filter) + QStringLiteral(" (Ctrl+%1)").arg(int(filter) + 1);
}

NotchClipboardTool::Trailing NotchClipboardTool::trailing(const NotchWorkspaceData& data)
{
    const QString note = data.toolNotes.value(tab);
    // A note outranks the resume button, so while one stands, a paused history has no button in
    // this row.
    if (!note.isEmpty())
        return {Trailing::Kind::note, note};
    if (!data.clips.isEmpty() && data.clipStatus.kind == ClipboardStatus::Kind::paused)
        return {Trailing::Kind::resume, QStringLiteral("Paused · Resume")};
    return {};
}

bool NotchClipboardTool::offersShowAll(const NotchWorkspaceModel& model, qsizetype shown)
{
    // Offered as soon as the clips need more than one row of the grid: with five columns, five
    // clips do not offer it and six do.
    return shown > model.layout().gridColumns(NotchWorkspaceLayout::clipboardItemWidth);
}

qreal NotchClipboardTool::arrivalScale(qreal arrival, bool reduceMotion)
{
    // Grows linearly from 0.85 to full size: an arrival of 0.5 gives 0.925. The value is not
    // clamped, so an arrival past 1 makes the card slightly larger than its final size, while
    // arrivalOpacity() stops at 1.
    return reduceMotion ? 1.0 : 0.85 + 0.15 * arrival;
}

qreal NotchClipboardTool::arrivalOpacity(qreal arrival)
{
    return std::clamp<qreal>(arrival, 0, 1);
}

// Works from the card's rectangle alone, so the result moves with the card. For a card of 132 by
// 100 at the origin and a badge 15 high, the badge spans 81 to 96 on paper and 51 to 66 on a
// picture, whose size line starts at 74.
NotchClipboardTool::BadgePlace NotchClipboardTool::deleteBadgePlace(const QRectF& card, bool image)
{
    BadgePlace place;
    place.font = PaperFonts::interface(9, QFont::Bold);
    // The words fit the card, shrinking a little where the font runs wide.
    const qreal room = card.width() - 6;
    // The 10 is the space beside the words, 5 on either side.
    qreal w = QFontMetricsF(place.font).horizontalAdvance(deleteBadge()) + 10;
    // Half a point comes off per round until the words fit or the size is down to 7. If they are
    // still too wide then, the badge's own width is capped at the room left in the card.
    while (w > room && place.font.pointSizeF() > 7) {
        place.font.setPointSizeF(place.font.pointSizeF() - 0.5);
        w = QFontMetricsF(place.font).horizontalAdvance(deleteBadge()) + 10;
    }
    // The height follows the font that was finally chosen, but does not drop below 15.
    const qreal h = std::max<qreal>(15, QFontMetricsF(place.font).height() + 4);
    // An image card's picture takes the badge, clear of the size line below.
    const qreal bottom = image ? card.top() + photoHeight - 4 : card.bottom() - 4;
    place.badge = QRectF(card.center().x() - std::min(w, room) / 2, bottom - h, std::min(w, room), h);
    if (image)
        place.keptLine = QRectF(card.left(), card.top() + photoHeight + 4, card.width(),
                                QFontMetricsF(PaperFonts::interface(9)).height());
    return place;
}

QStringList NotchClipboardTool::menuTitles(const ClipEntry& clip)
{
    // The positions match menuKinds one for one, the empty divider included. An item added,
    // removed or moved here needs the same change there, or a title would send another item's
    // action.
    return {QStringLiteral("Copy"), clip.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
            clip.isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), QString(),
            QStringLiteral("Delete")};
}

NotchClipboardTool::NotchClipboardTool(NotchToolHost& host)
    : NotchCardGridTool(host, tab, QStringLiteral("Search clipboard"))
{
    // Past the first rows the blur would cost more than it shows.
    setBlurLimit(12);
    // Qt emits textEdited for the user's typing and not for setText(), so this listens to the user
    // alone. With search_ as the context object, the connection ends when the field is destroyed.
    QObject::connect(search_, &QLineEdit::textEdited, search_, [this](const QString& text) {
        perform(NotchWorkspaceAction::searchClips(text));
    });
}

void NotchClipboardTool::update(const NotchWorkspaceData& data, const QSizeF& size)
{
    const NotchWorkspaceModel& model = host_.model();
    // Taken before any member changes, since noteChanges() at the end gets it as the state to
    // compare with. A member assigned above this line would slip past that comparison.
    const Painted before = painted();
    data_ = data;
    size_ = size;
    shown_ = shownClips(data);
    showAll_ = offersShowAll(model, shown_.size());
    trailing_ = trailing(data);

    const qreal width = size.width();
    const QString showAllTitle = NotchChrome::showAllTitle(model, tab);
    const qreal showAllWidth = showAll_ ? NotchChrome::pillWidth(showAllTitle) : 0;
    // The search field takes what the pill leaves. In a width of 600 with a pill of 80, the field
    // is 512 wide and the pill starts at 520, after a gap of 8. In a very narrow tool the field
    // shrinks to zero width, not below.
    searchRect_ = QRectF(0, 0, std::max<qreal>(0, width - (showAll_ ? showAllWidth + rowSpacing : 0)),
                         NotchChrome::searchFieldHeight);
    showAllRect_ = showAll_ ? QRectF(width - showAllWidth, (NotchChrome::searchFieldHeight - NotchChrome::pillHeight) / 2,
                                     showAllWidth, NotchChrome::pillHeight)
                            : QRectF();
    const qreal chipsTop = NotchChrome::searchFieldHeight + rowSpacing;
    chipRects_.clear();
    qreal x = 0;
    // The rectangles are appended in the order of allClipboardFilters, yet paint() and
    // accessibleElements() index them by the filter's enum value. The two orders have to stay the
    // same.
    for (const ClipboardFilter filter : allClipboardFilters) {
        const qreal w = chipWidth(filter);
        chipRects_ << QRectF(x, chipsTop, w, chipHeight);
        x += w + chipSpacing;
    }
    // x is already one chipSpacing past the last chip, so the trailing part begins 8 after it.
    trailingRect_ = QRectF(x + 4, chipsTop, std::max<qreal>(0, width - x - 4), chipHeight);
    // Stays null for a note, which hitAt() therefore does not report as something to click.
    trailingButton_ = QRectF();
    if (trailing_.kind == Trailing::Kind::resume) {
        // The pill is held to the right edge and narrowed if the chips leave too little room, so
        // it does not run over them.
        const qreal w = std::min(trailingRect_.width(), NotchChrome::pillWidth(trailing_.text));
        trailingButton_ = QRectF(width - w, chipsTop, w, chipHeight);
    }
    const qreal areaTop = chipsTop + chipHeight + rowSpacing;
    area_ = QRectF(0, areaTop, width, std::max<qreal>(0, size.height() - areaTop));
    startRect_ = QRectF();
    // A null startRect_ means there is no start button; paint(), hitAt() and accessibleElements()
    // test for that instead of asking for the status again.
    if (shown_.isEmpty() && data.clipStatus.kind == ClipboardStatus::Kind::notStarted) {
        const QString title = QStringLiteral("Start Recording");
        const qreal w = NotchChrome::pillWidth(title);
        startRect_ = QRectF(area_.center().x() - w / 2, area_.bottom() - NotchChrome::pillHeight - 6, w,
                            NotchChrome::pillHeight);
    }

    // The strip is a single row scrolled sideways, the grid has as many columns as the layout
    // allows and scrolls down. wheel() picks its direction from the same flag.
    const bool strip = !model.showsAll().contains(tab);
    grid_.area = area_;
    grid_.card = QSizeF(cardWidth, cardHeight);
    grid_.spacing = cardSpacing;
    grid_.strip = strip;
    grid_.centred = true;
    grid_.columns = strip ? 1 : model.layout().gridColumns(cardWidth);
    grid_.inset = 2;
    // Leaves room inside the area above the first row: a selected card is lifted by 2 and its ring
    // reaches 3 beyond the card, 5 of these 8.
    grid_.top = areaPadding;
    QList<QUuid> ids;
    ids.reserve(shown_.size());
    // The ids keep the order of shown_, so one position means the same card in hover(), in
    // painting and in hit testing.
    for (const ClipEntry& clip : shown_)
        ids.append(clip.id);
    setCards(std::move(ids));
    // Texts of clips gone or changed are laid out again when next drawn.
    if (texts_.size() > 4 * std::max<qsizetype>(64, shown_.size()))
        texts_.clear();
    followSelection(4); // the ring too
    placeFields();
    search_->setTextInPlace(data.clipQuery);
    // Asked for after the cards and the scroll are settled, and not while the tool is hidden, so
    // pictures are not loaded for cards nobody sees.
    if (shownNow_)
        requestThumbnails();
    noteChanges(before);
}

// Sums up what paint() draws around the cards, the pressed state included. Texts are hashed only
// while they are drawn: the empty text does not count as long as cards show. When an empty history
// goes from not started to recording, both its text and startRect_ change the hash.
size_t NotchClipboardTool::chromeLook() const
{
    return qHashMulti(0, size_.width(), size_.height(), showAll_,
                      showAll_ ? NotchChrome::showAllTitle(host_.model(), tab) : QString(), int(data_.clipFilter),
                      int(trailing_.kind), trailing_.text, int(pressed_.kind), pressed_.index, shown_.isEmpty(),
                      shown_.isEmpty() ? emptyText(data_) : QString(), startRect_.isNull());
}

// Covers what drawCard() shows of one clip, so a new visible detail of a card belongs in here too.
// The picture's cacheKey() stands in for its pixels, which makes an arriving thumbnail count as a
// change without comparing images. Arrival and lift are left out, as paintClip() passes them to
// paintCard() separately.
size_t NotchClipboardTool::cardLook(qsizetype position) const
{
    const ClipEntry& clip = shown_[position];
    return qHashMulti(0, clip.preview, int(clip.kind), clip.isPinned, clip.isFavorite, selected_ == clip.id,
                      data_.pendingClipDeletion == clip.id, data_.images.value(clip.id).cacheKey(),
                      clip.source && clip.source->name ? *clip.source->name : QString(), clip.imageWidth.value_or(0),
                      clip.imageHeight.value_or(0), clip.payloadSize, hoveredStar_ == clip.id);
}

void NotchClipboardTool::placeFields()
{
    placeSearchField(searchRect_);
}

QRectF NotchClipboardTool::cardRect(qsizetype position) const
{
    return grid_.cardRect(position);
}

std::optional<NotchWorkspaceAction> NotchClipboardTool::thumbnailRequest(qsizetype position) const
{
    const ClipEntry& clip = shown_[position];
    // The test is for the key, not for a usable picture: an entry in images, even one that holds
    // an empty picture, ends the asking.
    if (clip.kind != ClipKind::image || data_.images.contains(clip.id))
        return std::nullopt;
    return NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadClipThumbnail, clip.id);
}

void NotchClipboardTool::drawCard(QPainter& painter, const ClipEntry& clip, const QRectF& rect) const
{
    const bool selected = selected_ == clip.id;
    const bool image = clip.kind == ClipKind::image;
    // Creates the entry on the first draw; texts_ is mutable because painting is const. The
    // reference holds only until something else is inserted into the hash, so nothing below may
    // add to texts_.
    CardTexts& texts = texts_[clip.id];
    // A new entry has an empty preview, which would equal that of a clip with no preview text; the
    // test of the body makes sure such a clip is laid out as well.
    if (texts.preview != clip.preview || texts.body.isEmpty()) {
        texts.preview = clip.preview;
        const qreal inner = cardWidth - 18;
        if (image) {
            texts.body = PaperText(clipDetailText(clip), PaperFonts::interface(9), cardWidth, {});
        } else if (clip.kind == ClipKind::url) {
            const LinkParts parts = compactLinkParts(clip.preview);
            // A link's title is 16 narrower than the other lines, 98 instead of 114, because the
            // link symbol is drawn in front of it.
            texts.body = PaperText(parts.title, PaperFonts::interface(12, QFont::DemiBold), inner - 16, {});
            texts.detail = PaperText(parts.detail, PaperFonts::interface(10), inner,
                                     {.maxLines = 2, .elide = Qt::ElideRight});
        } else {
            texts.body = PaperText(twoLinePreview(clip.preview), PaperFonts::interface(11), inner,
                                   {.maxLines = 4, .elide = Qt::ElideRight, .swatches = true, .maxHeight = 58});
        }
        // The source's name serves as the caption if it is known and not empty, otherwise the word
        // for the clip's kind.
        const QString caption = clip.source && clip.source->name && !clip.source->name->isEmpty()
                                    ? *clip.source->name
                                    : clipKindWord(clip.kind);
        texts.caption = QFontMetricsF(PaperFonts::interface(9)).elidedText(caption, Qt::ElideRight, inner);
    }

    const bool armed = data_.pendingClipDeletion == clip.id;
    if (image) {
        NotchCaptureStackView::paintPhoto(painter, QRectF(rect.topLeft(), QSizeF(cardWidth, photoHeight)),
                                          data_.images.value(clip.id), 3);
        texts.body.draw(painter, rect.topLeft() + QPointF(0, photoHeight + 4), NotchPalette::muted());
    } else {
        const QPainterPath sheet = PaperPainter::wobblyPaperPath(rect);
        painter.fillPath(sheet.translated(0, 1), QColor::fromRgbF(0, 0, 0, 0.35f));
        painter.fillPath(sheet, PaperColors::sheet());
        // 9 from the left here and cardWidth - 18 for the layout give equal margins on both sides.
        QPointF at = rect.topLeft() + QPointF(9, 9);
        if (clip.kind == ClipKind::url) {
            const QColor blue = QColor::fromRgbF(0.15f, 0.30f, 0.60f);
            SymbolIcons::paint(painter, QStringLiteral("link"), QRectF(at, QSizeF(12, texts.body.size().height())), 11,
                               blue);
            texts.body.draw(painter, at + QPointF(16, 0), blue);
            at.ry() += texts.body.size().height() + 3;
            texts.detail.draw(painter, at, PaperColors::ink(0.6));
        } else {
            texts.body.draw(painter, at, PaperColors::ink());
        }
        // The badge takes the caption's place: on a card 100 high the caption lies at 81 to 93,
        // inside the badge's 81 to 96.
        if (!armed) {
            painter.setFont(PaperFonts::interface(9));
            painter.setPen(PaperColors::ink(0.45));
            painter.drawText(QRectF(rect.left() + 9, rect.bottom() - 7 - 12, cardWidth - 18, 12),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts.caption);
        }
    }
    if (clip.isPinned)
        NotchCaptureStackView::paintPinClip(painter, rect.topLeft() + QPointF(6 + 7.5, -9 + 7.5));
    const qreal side = FavoriteStarButton::side(starSize);
    const QRectF star(rect.right() - 1 - side, rect.top() + (image ? 2 : 1), side, side);
    FavoriteStarButton::paint(painter, star, clip.isFavorite, image ? QColor(Qt::white) : PaperColors::ink(), starSize,
                              hoveredStar_ == clip.id);
    if (armed) {
        const BadgePlace place = deleteBadgePlace(rect, image);
        painter.fillPath(ContinuousShapes::capsule(place.badge), NotchPalette::red());
        painter.setFont(place.font);
        painter.setPen(Qt::white);
        painter.drawText(place.badge, Qt::AlignCenter | Qt::TextSingleLine, deleteBadge());
    }
    if (selected) {
        QPen ring(NotchPalette::withOpacity(Qt::white, 0.85), 1.5);
        ring.setMiterLimit(10);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The path runs 2.25 outside the card and the pen is 1.5 wide, so the ring covers 1.5 to 3
        // beyond the edge and leaves a thin gap. cardsClip() allows 4 at the sides; a wider ring
        // would be cut off there.
        painter.drawPath(ContinuousShapes::roundedRect(rect.adjusted(-3 + 0.75, -3 + 0.75, 3 - 0.75, 3 - 0.75), 4));
    }
}

void NotchClipboardTool::paintClip(QPainter& painter, qsizetype position) const
{
    const NotchWorkspaceModel& model = host_.model();
    const ClipEntry& clip = shown_[position];
    const bool reduceMotion = model.reduceMotion();
    // A card that is not arriving counts as fully arrived: full size and opaque. With reduced
    // motion an arriving card still fades in, but it neither grows nor lifts when selected.
    const qreal arrival = model.arrivingItem() == clip.id ? model.animator().frame().arrival : 1.0;
    const bool selected = selected_ == clip.id;
    paintCard(painter, position, arrivalOpacity(arrival), arrivalScale(arrival, reduceMotion),
              selected && !reduceMotion ? QPointF(0, -2) : QPointF());
}

void NotchClipboardTool::drawCardAt(QPainter& painter, qsizetype position, const QRectF& rect) const
{
    drawCard(painter, shown_[position], rect);
}

void NotchClipboardTool::paint(QPainter& painter, double) const
{
    const NotchWorkspaceModel& model = host_.model();
    NotchChrome::paintSearchField(painter, searchRect_);
    if (showAll_)
        NotchChrome::paintPillButton(painter, showAllRect_, NotchChrome::showAllTitle(model, tab),
                                     pressed_.kind == Hit::Kind::showAll);
    painter.setFont(chipFont());
    for (const ClipboardFilter filter : allClipboardFilters) {
        const QRectF chip = chipRects_[int(filter)];
        const bool on = filter == data_.clipFilter;
        painter.fillPath(ContinuousShapes::capsule(chip),
                         on ? NotchPalette::withOpacity(PaperColors::sheet(), 0.9) : NotchPalette::well());
        const QColor text = on ? PaperColors::ink() : NotchPalette::muted();
        qreal x = chip.left() + chipPadding;
        if (filter == ClipboardFilter::favorites) {
            SymbolIcons::paint(painter, QStringLiteral("star.fill"), QRectF(x, chip.top(), starSize, chip.height()),
                               starSize, gold());
            x += starSize + 4;
        }
        painter.setPen(text);
        painter.drawText(QRectF(x, chip.top(), chip.right() - x, chip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         chipTitle(filter));
    }
    if (trailing_.kind == Trailing::Kind::note) {
        painter.setFont(noteFont());
        painter.setPen(NotchPalette::muted());
        painter.drawText(trailingRect_, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(noteFont()).elidedText(trailing_.text, Qt::ElideRight, trailingRect_.width()));
    } else if (trailing_.kind == Trailing::Kind::resume) {
        NotchChrome::paintPillButton(painter, trailingButton_, trailing_.text, pressed_.kind == Hit::Kind::trailing);
    }

    if (shown_.isEmpty()) {
        // Keeps the message clear of the start button, ending 2 above its top edge.
        const QRectF room = startRect_.isNull() ? area_ : area_.adjusted(0, 0, 0, -NotchChrome::pillHeight - 8);
        NotchChrome::paintEmptyState(painter, room, QStringLiteral("doc.on.clipboard"), emptyText(data_));
        if (!startRect_.isNull())
            NotchChrome::paintPillButton(painter, startRect_, QStringLiteral("Start Recording"),
                                         pressed_.kind == Hit::Kind::start);
        // Needed before the early return as well: when the last card goes, the list is already
        // empty while that card may still be leaving.
        paintLeavingCards(painter);
        return;
    }
    painter.save();
    // Rings and pins reach a little past the area (within what is being
    // painted: a scroll paints only the strip it uncovers).
    painter.setClipRect(cardsClip(), Qt::IntersectClip);
    // The range is half open: end is one past the last card to draw.
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype i = first; i < end; ++i)
        paintClip(painter, i);
    paintLeavingCards(painter);
    painter.restore();
}

// Tests the controls in turn and the cards last. The index is the chip's number for a chip and the
// position in shown_ for a card or star, and -1 for the rest, so it has to be read together with
// the kind.
NotchClipboardTool::Hit NotchClipboardTool::hitAt(const QPointF& at) const
{
    if (showAll_ && showAllRect_.contains(at))
        return {Hit::Kind::showAll};
    for (qsizetype i = 0; i < chipRects_.size(); ++i)
        if (chipRects_[i].contains(at))
            return {Hit::Kind::chip, int(i)};
    if (!trailingButton_.isNull() && trailingButton_.contains(at))
        return {Hit::Kind::trailing};
    if (!startRect_.isNull() && startRect_.contains(at))
        return {Hit::Kind::start};
    const qsizetype i = grid_.cardAt(at);
    if (i < 0)
        return {};
    const QRectF card = cardRect(i);
    const qreal side = FavoriteStarButton::side(starSize);
    const QRectF star(card.right() - 1 - side, card.top() + 1, side, side);
    // The star lies within its card, so it is told apart only after the card is found, and it wins
    // over the card there.
    return {star.contains(at) ? Hit::Kind::star : Hit::Kind::card, int(i)};
}

void NotchClipboardTool::hover(const std::optional<QPointF>& at)
{
    // The star answers the pointer; the card itself has no hover lift.
    std::optional<QUuid> star;
    if (at) {
        const Hit hit = hitAt(*at);
        if (hit.kind == Hit::Kind::star && hit.index < shown_.size())
            star = shown_[hit.index].id;
    }
    if (star == hoveredStar_)
        return;
    // Only the cards whose star changed are painted again.
    for (const std::optional<QUuid>& card : {std::exchange(hoveredStar_, star), star})
        if (const qsizetype position = card ? ids_.indexOf(*card) : -1; position >= 0)
            host_.repaintTool(cardRoom(position).intersected(cardsClip()));
}

void NotchClipboardTool::press(const Hit& hit)
{
    using Kind = NotchWorkspaceAction::Kind;
    NotchWorkspaceModel& model = host_.model();
    switch (hit.kind) {
    case Hit::Kind::none:
        break;
    case Hit::Kind::chip:
        perform(NotchWorkspaceAction::filterClips(allClipboardFilters[hit.index]));
        break;
    case Hit::Kind::showAll:
        // The old offset was measured along the other direction, sideways in the strip or down in
        // the grid, so it means nothing after the switch.
        grid_.scroll = 0;
        NotchChrome::toggleShowAll(model, tab);
        break;
    case Hit::Kind::trailing:
        perform(NotchWorkspaceAction::of(Kind::resumeClipRecording));
        break;
    case Hit::Kind::start:
        perform(NotchWorkspaceAction::of(Kind::startClipRecording));
        break;
    case Hit::Kind::card:
        // An index past the end of shown_ is ignored, here and for the star.
        if (hit.index < shown_.size())
            model.selectItem(tab, shown_[hit.index].id);
        break;
    case Hit::Kind::star:
        if (hit.index < shown_.size())
            perform(NotchWorkspaceAction::about(Kind::toggleClipFavorite, shown_[hit.index].id));
        break;
    }
}

bool NotchClipboardTool::mousePress(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Stored before the repaint, since paint() reads pressed_ to draw a button as pressed. Nothing
    // is performed yet; that waits for the release.
    pressed_ = hitAt(at);
    if (pressed_.kind == Hit::Kind::none)
        return false;
    host_.repaintTool();
    return true;
}

void NotchClipboardTool::mouseRelease(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    // Cleared before the repaint, so the button loses its pressed look wherever the pointer is let
    // go.
    const Hit pressed = std::exchange(pressed_, Hit{});
    const Hit released = hitAt(at);
    host_.repaintTool();
    // Sliding off before letting go cancels the press: down on chip 2 and up on chip 3 does
    // nothing.
    if (released.kind == pressed.kind && released.index == pressed.index)
        press(pressed);
}

void NotchClipboardTool::mouseDoubleClick(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitAt(at);
    // A star is excluded, so double-clicking it does not use the clip.
    if (hit.kind == Hit::Kind::card && hit.index < shown_.size())
        perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::useClip, shown_[hit.index].id));
}

bool NotchClipboardTool::contextMenu(const QPointF& at, const QPoint& global)
{
    using Kind = NotchWorkspaceAction::Kind;
    const Hit hit = hitAt(at);
    if ((hit.kind != Hit::Kind::card && hit.kind != Hit::Kind::star) || hit.index >= shown_.size())
        return false;
    // A copy, not a reference: exec() runs its own event loop, and an update() during it can
    // replace shown_ while the menu is open.
    const ClipEntry clip = shown_[hit.index];
    const QStringList titles = menuTitles(clip);
    QMenu menu(host_.widget());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (titles[i].isEmpty()) {
            // The divider still uses up an index, which keeps the items after it in step with
            // menuKinds.
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(titles[i]);
        item->setData(int(menuKinds[i]));
    }
    if (QAction* chosen = menu.exec(global))
        perform(NotchWorkspaceAction::about(Kind(chosen->data().toInt()), clip.id));
    // The click counts as handled even if the menu is closed without a choice.
    return true;
}

bool NotchClipboardTool::wheel(QWheelEvent* event, const QPointF& at)
{
    if (!area_.contains(at) || shown_.isEmpty())
        return false;
    // Pixel deltas are used as they come; otherwise a usual wheel notch of 120 becomes 30 pixels.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // The stronger axis drives the scroll in either layout, so an ordinary vertical wheel also
    // moves the sideways strip.
    const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    const qreal before = grid_.scroll;
    scrollBy(-along);
    // Measured from the scroll itself, not from the delta, so the picture is shifted by what the
    // cards really moved. A scroll from 100 to 130 gives -30, which shifts them left or up.
    const qreal moved = before - grid_.scroll;
    // At the end of the list the event is still taken, so it is not reported as unhandled.
    if (moved == 0)
        return true;
    // The cards move; where their pins and rings reach over the chips
    // above and the hints below, they are drawn afresh.
    const QRectF cards = cardsClip();
    const QRectF moving(cards.left(), area_.top() - rowSpacing, cards.width(), area_.bottom() - area_.top() + rowSpacing);
    host_.scrollTool(moving, grid_.strip ? QPointF(moved, 0) : QPointF(0, moved));
    // The edges are thin: 4 above the moved part, from 12 to 8 over the area, and 2 below it.
    host_.repaintTool(QRectF(cards.left(), cards.top(), cards.width(), moving.top() - cards.top()));
    host_.repaintTool(QRectF(cards.left(), moving.bottom(), cards.width(), cards.bottom() - moving.bottom()));
    return true;
}

QString NotchClipboardTool::toolTip(const QPointF& at) const
{
    const Hit hit = hitAt(at);
    switch (hit.kind) {
    case Hit::Kind::chip:
        return chipHelp(allClipboardFilters[hit.index]);
    case Hit::Kind::star:
        // value() returns a default clip for a position out of range, where indexing would not be
        // allowed.
        return FavoriteStarButton::toolTipFor(shown_.value(hit.index).isFavorite);
    default:
        return {};
    }
}

QList<NotchAccessibleElement> NotchClipboardTool::accessibleElements() const
{
    using Kind = NotchWorkspaceAction::Kind;
    QList<NotchAccessibleElement> out;
    // Appends an element and returns a pointer into the list. The next append may move the list's
    // storage, so a caller has to finish with the pointer before adding anything else.
    const auto button = [&](QString key, QString name, const QRectF& rect, std::function<void()> press) {
        NotchAccessibleElement element;
        element.key = std::move(key);
        element.name = std::move(name);
        element.rect = rect;
        element.press = std::move(press);
        out << element;
        return &out.last();
    };
    // The callbacks capture the host and plain values, not this tool or references into shown_, so
    // a later update() does not invalidate them. The host has to outlive the elements.
    NotchToolHost* host = &host_;
    if (showAll_)
        button(QStringLiteral("showAll"), NotchChrome::showAllTitle(host_.model(), tab), showAllRect_,
               [host] { NotchChrome::toggleShowAll(host->model(), tab); })
            ->tabStop = true;
    for (const ClipboardFilter filter : allClipboardFilters) {
        NotchAccessibleElement* chip =
            button(QStringLiteral("chip.") + chipTitle(filter), chipTitle(filter), chipRects_[int(filter)],
                   [host, filter] { host->perform(NotchWorkspaceAction::filterClips(filter)); });
        chip->description = chipHelp(filter);
        chip->selectable = true;
        chip->selected = filter == data_.clipFilter;
    }
    if (trailing_.kind == Trailing::Kind::note) {
        NotchAccessibleElement note;
        note.key = QStringLiteral("note");
        note.role = QAccessible::StaticText;
        note.name = trailing_.text;
        note.rect = trailingRect_;
        note.live = true;
        out << note;
    } else if (trailing_.kind == Trailing::Kind::resume) {
        button(QStringLiteral("resume"), trailing_.text, trailingButton_,
               [host] { host->perform(NotchWorkspaceAction::of(Kind::resumeClipRecording)); })
            ->tabStop = true;
    }
    if (shown_.isEmpty()) {
        NotchAccessibleElement empty;
        empty.key = QStringLiteral("empty");
        empty.role = QAccessible::StaticText;
        empty.name = emptyText(data_);
        // Stands for the whole area, since the message has no rectangle of its own.
        empty.rect = area_;
        out << empty;
        if (!startRect_.isNull())
            button(QStringLiteral("start"), QStringLiteral("Start Recording"), startRect_,
                   [host] { host->perform(NotchWorkspaceAction::of(Kind::startClipRecording)); })
                ->tabStop = true;
        return out;
    }
    // Cards that can be seen, so a long history costs a screen reader no more than the view.
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype i = first; i < end; ++i) {
        const ClipEntry& clip = shown_[i];
        const QUuid id = clip.id;
        NotchAccessibleElement* card =
            button(QStringLiteral("clip.") + id.toString(QUuid::WithoutBraces), clipAccessibilityLabel(clip),
                   cardRect(i).intersected(area_), [host, id] {
                       host->perform(NotchWorkspaceAction::about(Kind::copyClip, id));
                   });
        // The menu's items, each as a named action that sends what the item sends.
        const QStringList titles = menuTitles(clip);
        for (qsizetype item = 0; item < titles.size(); ++item) {
            if (titles[item].isEmpty())
                continue;
            const Kind kind = menuKinds[item];
            // The actions use the same titles and kinds as contextMenu(), so both offer the same
            // choices.
            card->actions.append({titles[item], [host, kind, id] { host->perform(NotchWorkspaceAction::about(kind, id)); }});
        }
        card->selectable = true;
        card->selected = selected_ == id;
        if (data_.pendingClipDeletion == id) {
            NotchAccessibleElement badge;
            badge.key = QStringLiteral("deleteBadge");
            badge.role = QAccessible::StaticText;
            badge.name = deleteBadge();
            // Read before the badge is appended, because card may no longer be valid after that.
            badge.rect = card->rect;
            badge.live = true;
            out << badge;
        }
    }
    return out;
}

} // namespace pindle
