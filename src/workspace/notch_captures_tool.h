#pragma once

#include "platform/background_work.h"
#include "workspace/notch_tool_tab.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

// The captures tab: the recent screenshots as small tilted photo cards,
// newest first, in one row or (Show All) a grid. A card is selected with a
// click, copied with a double click, dragged out as a PNG file, and its
// hover buttons and menu copy, save, edit or remove it. Selection and Show
// All live in the workspace model; the tool keeps only the pointer's state
// and the scroll.
class NotchCapturesTool : public NotchToolTab
{
public:
    // One card as laid out, in tool coordinates before scrolling.
    struct Card
    {
        QUuid id;
        QRectF rect;  // 150 × 122
        QRectF photo; // 144 × 84 at the card's top
        // Copy, Save…, Edit…: bottom-trailing over the photo.
        std::array<QRectF, 3> buttons;
    };
    struct Layout
    {
        QRectF header;
        std::optional<QRectF> showAll;
        QRectF content; // where cards scroll
        bool grid = false;
        QList<Card> cards;
        QSizeF extent; // all the cards with their padding
    };

    explicit NotchCapturesTool(NotchToolHost& host);
    ~NotchCapturesTool() override;

    void update(const NotchWorkspaceData& data, const QSizeF& size) override;
    std::optional<QList<QRectF>> updatedArea() const override { return updated_; }
    void setShown(bool shown) override;
    void paint(QPainter& painter, double now) const override;
    bool mousePress(QMouseEvent* event, const QPointF& at) override;
    void mouseMove(QMouseEvent* event, const QPointF& at) override;
    void hover(const std::optional<QPointF>& at) override;
    void mouseRelease(QMouseEvent* event, const QPointF& at) override;
    void mouseDoubleClick(QMouseEvent* event, const QPointF& at) override;
    bool contextMenu(const QPointF& at, const QPoint& global) override;
    bool wheel(QWheelEvent* event, const QPointF& at) override;
    QString toolTip(const QPointF& at) const override;
    QList<NotchAccessibleElement> accessibleElements() const override;

    const Layout& layout() const { return layout_; }
    // How many photos were drawn so far: each once per thumbnail and pixel
    // ratio, however often the cards are painted, selected or hovered.
    int photosMade() const { return blocksMade_; }
    // Cards of captures that arrived while the tab showed, whose photo is
    // still being made on a worker: they show once it is made.
    const QSet<QUuid>& waitingCards() const { return waiting_; }
    // Where new captures' photos are made (tests hold the jobs).
    void setPhotoRunner(BackgroundWork::Runner runner);
    // The scroll offset (x in a row, y in the grid).
    qreal scroll() const { return scroll_; }
    // The wall clock the ages are read against (tests set it).
    std::function<QDateTime()> wallNow = [] { return QDateTime::currentDateTime(); };

    // The three hover buttons' symbols, words and actions.
    struct Button
    {
        const char* symbol;
        const char* label;
        NotchWorkspaceAction::Kind action;
    };
    static const std::array<Button, 3> buttons;

private:
    struct Press
    {
        enum class Kind { none, showAll, button, card };
        Kind kind = Kind::none;
        QUuid id;
        int button = -1;
        QPointF at;
        bool photo = false;
        bool dragged = false;
    };

    std::optional<QUuid> selected() const;
    // The card, button or Show All under `at` (tool coordinates).
    Press hit(const QPointF& at) const;
    QRectF shown(const QRectF& rect) const; // moved by the scroll
    void clampScroll();
    void scrollTo(const Card& card);
    void paintCard(QPainter& painter, const Card& card, bool isSelected, const QDateTime& now) const;
    // Paints again what a card draws: its tilted photo block and label.
    void repaintCard(const QUuid& id);
    // Where a card draws, shown and within the cards' area.
    QRectF cardArea(const Card& card) const;
    // What a snapshot changed of the tool (see updatedArea): the header,
    // the cards whose capture, picture or selection changed; none for all
    // when the cards moved as a whole.
    std::optional<QList<QRectF>> changedArea(const NotchWorkspaceData& before, const Layout& laidOut, qreal scrolled,
                                             const std::optional<QUuid>& selectedBefore) const;
    // A card's photo block, turned by its tilt at a pixel ratio: the photo
    // with its shadow and badge, made once per thumbnail, and over it the
    // buttons and ring of its look, so a frame copies one or two pictures
    // per card.
    struct Block
    {
        qint64 imageKey = 0;
        qreal ratio = 0;
        double tilt = 0;
        QImage base;
        int look = -1; // buttons, ring and the pressed button
        QImage overlay; // none for the plain look
    };
    const Block& photoBlock(const NotchCapture& capture, const QSizeF& size, bool buttons, bool ring,
                            qreal ratio) const;
    // What a card's photo block is made from, and whether it is made of it.
    struct BlockInputs
    {
        qint64 imageKey = 0;
        qreal ratio = 0;
        double tilt = 0;
        bool operator==(const BlockInputs&) const = default;
    };
    BlockInputs blockInputs(const NotchCapture& capture, qreal ratio) const;
    // A block's overlay look: buttons, ring and the pressed button.
    static int lookOf(bool buttons, bool ring, int down);
    bool isCurrent(const Block& block, const BlockInputs& inputs) const;
    // Makes the photo block of a capture that just arrived on a worker, so
    // the frame that lays the cards out again does not scale a thumbnail.
    void makePhotoAhead(const NotchCapture& capture, qreal ratio);
    void send(NotchWorkspaceAction::Kind kind, const QUuid& id);

    NotchWorkspaceData data_;
    QSizeF size_;
    Layout layout_;
    std::optional<QList<QRectF>> updated_;
    qreal scroll_ = 0;
    std::optional<QUuid> lastSelected_;
    bool seenSelection_ = false;
    std::optional<QUuid> hovered_;
    Press press_;
    mutable QHash<QUuid, Block> blocks_;
    mutable int blocksMade_ = 0;
    // The pixel ratio of the last paint while shown; none before it.
    mutable qreal paintedRatio_ = 0;
    mutable QHash<QUuid, BlockInputs> makingAhead_;
    // The photos' shadow at the ratio of the ones made ahead.
    QImage shadow_;
    qreal shadowRatio_ = 0;
    mutable QSet<QUuid> waiting_;
    // Owns the queued deliveries of photos made ahead: they end with the tool.
    std::unique_ptr<QObject> deliveries_;
    std::unique_ptr<BackgroundWork> photoWork_;
};

} // namespace pindle
