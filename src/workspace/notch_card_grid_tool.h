#pragma once

#include "workspace/notch_card_grid.h"
#include "workspace/notch_tool_tab.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace pindle {

// A tool whose items are cards in a scrolled strip or grid under a search
// field (the clipboard and shelf tabs). It keeps what those share: the
// grid, the selection and whether the view has followed it, the thumbnails
// asked for while the tab shows, and how the tab shows and hides.
//
// A subclass lays its grid out in update() and then hands over the ids of
// the cards it shows (setCards); it answers which card needs a thumbnail.
class NotchCardGridTool : public NotchSearchToolTab
{
public:
    NotchCardGridTool(NotchToolHost& host, NotchWorkspaceTab tab, const QString& prompt);

    void setShown(bool shown) override;

    qreal scroll() const { return grid_.scroll; }
    std::optional<QUuid> selected() const { return selected_; }

protected:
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

    const NotchWorkspaceTab tab_;
    NotchCardGrid grid_;
    QList<QUuid> ids_;
    std::optional<QUuid> selected_;
    bool shownNow_ = false;

private:
    qsizetype leading_ = 0;
    std::optional<QUuid> followed_;
    QSet<QUuid> thumbnailsAsked_;
};

} // namespace pindle
