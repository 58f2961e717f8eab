#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace pindle {

// The star that marks a favourite clip, in the corner of every clip row and
// on the workspace's clip cards: filled gold for a favourite, else an empty
// star in the tint that brightens while the pointer is over it; hovered, it
// grows a little either way.
class FavoriteStarButton : public QAbstractButton
{
    Q_OBJECT
public:
    FavoriteStarButton(bool isFavorite, const QColor& tint, qreal size, QWidget* parent = nullptr);

    bool isFavorite() const { return isFavorite_; }
    void setFavorite(bool favorite);
    bool isHovering() const { return isHovering_; }

    // The filled star's colour.
    static QColor favoriteGold() { return QColor::fromRgbF(0.93f, 0.6f, 0.05f); }
    // "Remove from Favorites" or "Add to Favorites".
    static QString accessibleNameFor(bool isFavorite);
    // The same with its key, for the tooltip.
    static QString toolTipFor(bool isFavorite);
    // The clickable square: the symbol's size plus 8 points.
    static qreal side(qreal size) { return size + 8; }
    // Draws the star centred in `square`.
    static void paint(QPainter& painter, const QRectF& square, bool isFavorite, const QColor& tint, qreal size,
                      bool hovering);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateTexts();

    bool isFavorite_;
    QColor tint_;
    qreal size_;
    bool isHovering_ = false;
};

} // namespace pindle
