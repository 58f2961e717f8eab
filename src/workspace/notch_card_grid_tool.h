#pragma once

#include "workspace/notch_card_grid.h"
#include "workspace/notch_tool_tab.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QSet>
#include <QUuid>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace pindle {

// A tool whose items are cards in a scrolled strip or grid under a search
// field (the clipboard and shelf tabs). It keeps what those share: the
// grid, the selection and whether the view has followed it, the thumbnails
// asked for while the tab shows, and how the tab shows and hides.
//
// A subclass lays its grid out in update() and then hands over the ids of
// the cards it shows (setCards); it answers which card needs a thumbnail,
// draws a card, and sums up how each card and the rest of the tab look, so
// an update tells the view which cards alone to paint again.
//
// Cards are drawn from pictures made once per look, so a frame costs a
// copy per card in view however rich the card. The same pictures carry the
// cards' motion when the shown list changes: a card that comes or goes
// fades with a short blur while rising (only fades from the blur limit on),
// and the cards that stay move to their new places with the reflow spring.
// Under reduced motion every change is immediate.
class NotchCardGridTool : public NotchSearchToolTab
{
public:
    NotchCardGridTool(NotchToolHost& host, NotchWorkspaceTab tab, const QString& prompt);
    ~NotchCardGridTool() override;

    void setShown(bool shown) override;
    void releasePictures() override;
    qsizetype keptPictureBytes() const override;
    std::optional<QList<QRectF>> updatedArea() const override { return updated_; }

    bool tick(double now) override;
    std::optional<QList<QRectF>> tickedArea() const override { return ticked_; }

    qreal scroll() const { return grid_.scroll; }
    std::optional<QUuid> selected() const { return selected_; }

    // How a card is drawn now, for its motion: moved from its place, faded,
    // blurred (0 sharp to 1 fully blurred) and whether it is leaving.
    struct CardMotion
    {
        QPointF shift;
        qreal opacity = 1;
        qreal blur = 0;
        bool leaving = false;
    };
    CardMotion motion(const QUuid& id) const;
    // How many card pictures were made so far (for tests).
    quint64 picturesMade() const { return picturesMade_; }
    // What the cards' paints covered since last asked, in tool coordinates
    // (for tests).
    QRegion takePaintedArea() const { return std::exchange(paintedArea_, QRegion()); }
    // Whether any card still moves.
    bool isMoving() const { return !motions_.isEmpty(); }
    // How long a change moves, in seconds.
    static constexpr double motionTime = 0.52;
    // How far a card that comes or goes rises, and how far it blurs.
    static constexpr qreal riseDistance = 8;
    static constexpr qreal blurRadius = 6;

protected:
    // What paint() shows, summed up so an update can tell what it changed.
    struct Painted
    {
        size_t chrome = 0;
        NotchCardGrid grid;
        qsizetype leading = 0;
        QList<QUuid> ids;
        QList<size_t> looks; // of the cards in view, from the grid's first visible place
    };
    Painted painted() const;
    // After an update: what it changed of what paint() draws since
    // `before`, for updatedArea(). A card whose look changed is painted
    // again alone; cards that moved, came or went take the grid; anything
    // else takes the whole tool.
    void noteChanges(const Painted& before);
    // Everything the tool paints outside its cards, summed up.
    virtual size_t chromeLook() const = 0;
    // Everything the picture of the shown card at `position` shows.
    virtual size_t cardLook(qsizetype position) const = 0;
    // The place of the shown card at `position` with the room its picture
    // may reach into.
    QRectF cardRoom(qsizetype position) const
    {
        return placeOf(position).adjusted(-pictureMargin, -pictureMargin, pictureMargin, pictureMargin);
    }

    // The shown cards, in order, after `leading` places that are not cards
    // (the shelf's drop tile): the selection is taken from the model over
    // them and the grid counts them. Call after the grid's geometry is set.
    void setCards(QList<QUuid> ids, qsizetype leading = 0);
    // Scrolls the least that shows the selected card (with `margin` around
    // it) when the selection moved while the tab shows; a tab coming into
    // view keeps its first card in place instead.
    void followSelection(qreal margin);
    // Asks once per showing for the thumbnails of the cards in view.
    void requestThumbnails();
    // Scrolls by `delta` along the grid and asks for what came into view.
    void scrollBy(qreal delta);

    // The place of the card at `position` among the shown cards.
    QRectF placeOf(qsizetype position) const { return grid_.cardRect(position + leading_); }
    // The shown card under `at`, or −1.
    qsizetype cardAt(const QPointF& at) const;
    qsizetype leading() const { return leading_; }

    // The thumbnail request for the shown card at `position`, or none when
    // it has one, cannot have one or is not an image.
    virtual std::optional<NotchWorkspaceAction> thumbnailRequest(qsizetype position) const = 0;
    // Where the search field goes; null while the tool shows none.
    virtual QRectF searchPlace() const = 0;

    // Cards from this position on only fade when they come or go.
    void setBlurLimit(qsizetype limit) { blurLimit_ = limit; }
    // Draws the shown card at `position` at its place with its motion,
    // from its picture, made again when its cardLook() changed.
    // `transform` is applied about the card's centre (the arrival and the lift).
    void paintCard(QPainter& painter, qsizetype position, qreal opacity = 1, qreal scale = 1,
                   const QPointF& lift = QPointF()) const;
    // Paints the shown card at `position` at rest into `rect`, for its picture.
    virtual void drawCardAt(QPainter& painter, qsizetype position, const QRectF& rect) const = 0;
    // Draws the cards that are leaving (after the others, over the gaps),
    // then makes the pictures of a few cards about to scroll into view, so
    // a scroll step meets them made instead of making a whole row at once.
    void paintLeavingCards(QPainter& painter) const;
    // How many pictures of cards out of view a paint makes ahead.
    static constexpr int picturesAheadPerPaint = 2;
    // Room around a card's picture for what reaches past the card (pins, rings, shadows).
    static constexpr qreal pictureMargin = 12;

    const NotchWorkspaceTab tab_;
    NotchCardGrid grid_;
    QList<QUuid> ids_;
    std::optional<QUuid> selected_;
    bool shownNow_ = false;

private:
    // A card's look, cut to what it really covers: most of the room left
    // around a card for pins, rings and shadows stays empty, and a frame
    // blends every picture in view.
    struct Picture
    {
        size_t look = 0;
        bool made = false;
        QPixmap pixmap;      // null when the card draws nothing
        QRectF place;        // of `pixmap`, in points from the card's top left
        QPixmap blurred;     // made when a motion first needs it
        QRectF blurredPlace;
        quint64 paintedIn = 0;
    };
    struct Motion
    {
        double start = 0;
        QPointF from;     // old place − new place, content coordinates
        bool arriving = false;
        bool leaving = false;
        bool blurs = false;
        QRectF place;     // a leaving card's last place, content coordinates
        Picture picture;  // a leaving card's last look
    };
    // A card's place without the scroll.
    static QRectF contentPlace(const NotchCardGrid& grid, qsizetype place);
    void startMotions(const NotchCardGrid& before, const QList<QUuid>& was, qsizetype wasLeading);
    // Where the moving cards are drawn now, with all their motion may
    // reach: a blur, the rise, the lift of the selected card.
    void addMovingRooms(QList<QRectF>& rooms) const;
    // How far a motion has gone, 0 to about 1 (the spring overshoots).
    qreal progress(const Motion& motion) const;
    void drawPicture(QPainter& painter, const Picture& picture, const QRectF& card, const CardMotion& motion,
                     qreal opacity) const;
    // (Re)makes the picture of the shown card at `position`.
    void makePicture(Picture& picture, qsizetype position, size_t look, qreal ratio,
                     QPainter::RenderHints hints) const;
    void prepareAhead(QPainter& painter) const;
    // Makes `picture.blurred` from its pixmap, with room for the blur to spread.
    static void blurInto(Picture& picture);
    // The least scroll that shows the selected card, with the margin last
    // asked for.
    void revealSelected();

    qsizetype leading_ = 0;
    std::optional<QList<QRectF>> updated_;
    QList<QRectF> ticked_;
    qsizetype blurLimit_ = std::numeric_limits<qsizetype>::max();
    std::optional<QUuid> followed_;
    qreal revealMargin_ = 0;
    qreal lastScroll_ = 0; // the last step's direction: the cards ahead are made first
    QSet<QUuid> thumbnailsAsked_;
    mutable QHash<QUuid, Picture> pictures_;
    mutable quint64 paintPass_ = 0;
    mutable quint64 picturesMade_ = 0;
    mutable QRegion paintedArea_;
    QHash<QUuid, Motion> motions_;
    double now_ = 0;
};

} // namespace pindle
