#pragma once

#include "paper/swatched_text.h"
#include "workspace/notch_card_grid_tool.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QSet>

#include <optional>

namespace pindle {

// The clipboard tab of the expanded workspace: a search field, the five
// filter chips with the tab's note or "Paused · Resume" at their end, and
// the clips as paper cards in a strip (or, with Show All, a grid), else the
// reason the history is empty. Cards are drawn only where they can be
// seen; their texts are laid out once per clip and kept while it shows.
// Every gesture becomes one workspace action; the keys are the controller's.
class NotchClipboardTool : public NotchCardGridTool
{
public:
    static constexpr qreal cardWidth = 132;
    static constexpr qreal cardHeight = 100;
    static constexpr qreal photoHeight = 70; // an image card's picture
    static constexpr qreal cardSpacing = 12;
    static constexpr qreal stripHeight = 118;

    // ---- Pure parts ----
    // The clips shown: the snapshot's, filtered here when it is not
    // already, then the pinned ones first, each group in its order.
    static QList<ClipEntry> shownClips(const NotchWorkspaceData& data);
    // Why nothing shows.
    static QString emptyText(const NotchWorkspaceData& data);
    // The chips' titles and help ("Favorites (Ctrl+5)").
    static QString chipTitle(ClipboardFilter filter);
    static QString chipHelp(ClipboardFilter filter);
    // What ends the filter row: the tab's note, else "Paused · Resume"
    // over a paused history that has clips, else nothing.
    struct Trailing
    {
        enum class Kind { none, note, resume };
        Kind kind = Kind::none;
        QString text;
        friend bool operator==(const Trailing&, const Trailing&) = default;
    };
    static Trailing trailing(const NotchWorkspaceData& data);
    // Whether "Show All" is offered for this many shown clips.
    static bool offersShowAll(const NotchWorkspaceModel& model, qsizetype shown);
    // A card's arrival scale and opacity.
    static qreal arrivalScale(qreal arrival, bool reduceMotion);
    static qreal arrivalOpacity(qreal arrival);
    // The badge of an armed delete.
    static QString deleteBadge() { return QStringLiteral("Ctrl+Del again to delete"); }
    // Where a card of `card` puts the badge of an armed delete, in which
    // font, and the line it must leave readable: an image card's size line
    // under its picture (the badge sits on the picture); a paper card's
    // caption gives way to the badge, so it has none.
    struct BadgePlace
    {
        QRectF badge;
        QFont font;
        QRectF keptLine;
    };
    static BadgePlace deleteBadgePlace(const QRectF& card, bool image);
    // The context menu's items, in order (an empty string is the divider).
    static QStringList menuTitles(const ClipEntry& clip);

    explicit NotchClipboardTool(NotchToolHost& host);

    void update(const NotchWorkspaceData& data, const QSizeF& size) override;
    void placeFields() override;
    void paint(QPainter& painter, double now) const override;
    bool mousePress(QMouseEvent* event, const QPointF& at) override;
    void mouseRelease(QMouseEvent* event, const QPointF& at) override;
    void mouseDoubleClick(QMouseEvent* event, const QPointF& at) override;
    bool contextMenu(const QPointF& at, const QPoint& global) override;
    bool wheel(QWheelEvent* event, const QPointF& at) override;
    QString toolTip(const QPointF& at) const override;
    QList<NotchAccessibleElement> accessibleElements() const override;

    // For tests: the card rectangles drawn now (tool coordinates, after
    // scrolling).
    QRectF cardRect(qsizetype position) const;
    const QList<ClipEntry>& shown() const { return shown_; }
    // The clip whose star the pointer is over.
    std::optional<QUuid> hoveredStar() const { return hoveredStar_; }

private:
    // What a point of the tool is.
    struct Hit
    {
        enum class Kind { none, chip, showAll, trailing, start, card, star };
        Kind kind = Kind::none;
        int index = -1;
    };
    Hit hitAt(const QPointF& at) const;
    void press(const Hit& hit);
    std::optional<NotchWorkspaceAction> thumbnailRequest(qsizetype position) const override;
    size_t chromeLook() const override;
    size_t cardLook(qsizetype position) const override;
    void drawCardAt(QPainter& painter, qsizetype position, const QRectF& rect) const override;
    QRectF searchPlace() const override { return searchRect_; }
    void hover(const std::optional<QPointF>& at) override;
    // A card at rest into `rect`; paintClip draws it at its place from its picture.
    void drawCard(QPainter& painter, const ClipEntry& clip, const QRectF& rect) const;
    void paintClip(QPainter& painter, qsizetype position) const;
    // Where cards are drawn: the area, and a little past it for rings and pins.
    QRectF cardsClip() const { return area_.adjusted(-4, -12, 4, 2); }
    void perform(const NotchWorkspaceAction& action) { host_.perform(action); }

    NotchWorkspaceData data_;
    QSizeF size_;
    QList<ClipEntry> shown_;
    bool showAll_ = false;
    Trailing trailing_;
    QRectF searchRect_;
    QRectF showAllRect_;
    QList<QRectF> chipRects_;
    QRectF trailingRect_;
    QRectF trailingButton_;
    QRectF area_;
    QRectF startRect_;
    Hit pressed_;
    std::optional<QUuid> hoveredStar_;
    // Laid-out texts by clip, made when a card is first drawn.
    struct CardTexts
    {
        QString preview;
        PaperText body;
        PaperText detail;
        QString caption;
    };
    mutable QHash<QUuid, CardTexts> texts_;
};

} // namespace pindle
