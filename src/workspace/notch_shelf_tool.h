#pragma once

#include "workspace/notch_card_grid_tool.h"

#include <QHash>
#include <QPixmap>
#include <QSet>

#include <optional>

namespace pindle {

// The shelf tab of the expanded workspace: a search field over the shelf's
// files, a header with their count and "Add Files…", and the files as small
// cards in a grid (a tile inviting the drop first while files are dragged
// over the notch), else why none show. Missing files are marked; a card is
// selected with a click, shown in its folder with a double click and
// dragged out of the program with the pointer. Keys are the controller's.
class NotchShelfTool : public NotchCardGridTool
{
public:
    static constexpr qreal cardSide = 96;
    static constexpr qreal spacing = 12;
    static constexpr qreal imageSide = 42;

    // ---- Pure parts ----
    // The items whose names hold the search text (case, accents and width
    // ignored), in shelf order; all of them for a blank search.
    static QList<FileShelfItem> shownItems(const QList<FileShelfItem>& items, const QString& query);
    // "0 items", "1 item", "12 items", "50 / 50 · Full", or the tab's note.
    static QString detailText(const NotchWorkspaceData& data);
    static bool isFull(const NotchWorkspaceData& data) { return data.shelf.size() >= data.shelfLimit; }
    // Why nothing shows; empty while the grid shows (the drop tile included).
    static QString emptyText(const NotchWorkspaceData& data, qsizetype shown);
    // The menu of an item, in order.
    static QStringList menuTitles(bool missing);
    // The name a screen reader says.
    static QString accessibleName(const FileShelfItem& item, bool missing);

    explicit NotchShelfTool(NotchToolHost& host);

    void update(const NotchWorkspaceData& data, const QSizeF& size) override;
    void placeFields() override;
    void paint(QPainter& painter, double now) const override;
    bool mousePress(QMouseEvent* event, const QPointF& at) override;
    void mouseMove(QMouseEvent* event, const QPointF& at) override;
    void mouseRelease(QMouseEvent* event, const QPointF& at) override;
    void mouseDoubleClick(QMouseEvent* event, const QPointF& at) override;
    bool contextMenu(const QPointF& at, const QPoint& global) override;
    bool wheel(QWheelEvent* event, const QPointF& at) override;
    QString toolTip(const QPointF& at) const override;
    QList<NotchAccessibleElement> accessibleElements() const override;

    const QList<FileShelfItem>& shown() const { return shown_; }
    // A card's place now (tool coordinates), by its position among the shown items.
    QRectF cardRect(qsizetype position) const;

private:
    std::optional<NotchWorkspaceAction> thumbnailRequest(qsizetype position) const override;
    size_t chromeLook() const override;
    size_t cardLook(qsizetype position) const override;
    void drawCardAt(QPainter& painter, qsizetype position, const QRectF& rect) const override;
    QRectF searchPlace() const override { return searchRect_; }
    // A card at rest into `rect`; paintItem draws it at its place from its picture.
    void drawCard(QPainter& painter, const FileShelfItem& item, const QRectF& rect) const;
    void paintItem(QPainter& painter, qsizetype position) const;
    void paintDropTile(QPainter& painter, const QRectF& rect) const;

    NotchWorkspaceData data_;
    QList<FileShelfItem> shown_;
    QRectF searchRect_;
    QRectF headerRect_;
    QRectF addRect_;
    bool addPressed_ = false;
    std::optional<qsizetype> pressedItem_;
    QPointF pressedAt_;
    // Drawn once and kept: each item's name lines, each kind of icon.
    mutable QHash<QUuid, std::pair<QString, QStringList>> names_;
    mutable QHash<QString, QPixmap> icons_;
};

} // namespace pindle
