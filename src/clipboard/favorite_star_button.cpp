/*
 * Draws a clickable star and keeps its look, tooltip and accessible state in step with one
 * favourite flag. Owners change the flag through setFavorite(), while enter and leave events
 * change only the hover flag; each change schedules a repaint that reads both. The drawing itself
 * is static, so it works without a button.
 */
#include "clipboard/favorite_star_button.h"

#include "paper/symbol_icons.h"

#include <QPainter>

namespace pindle {

FavoriteStarButton::FavoriteStarButton(bool isFavorite, const QColor& tint, qreal size, QWidget* parent)
    : QAbstractButton(parent), isFavorite_(isFavorite), tint_(tint), size_(size)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    updateTexts();
}

void FavoriteStarButton::setFavorite(bool favorite)
{
    if (favorite == isFavorite_)
        return;
    isFavorite_ = favorite;
    updateTexts();
    update();
}

QString FavoriteStarButton::accessibleNameFor(bool isFavorite)
{
    return isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
}

QString FavoriteStarButton::toolTipFor(bool isFavorite)
{
    return accessibleNameFor(isFavorite) + QStringLiteral(" (Ctrl+D)");
}

void FavoriteStarButton::updateTexts()
{
    setAccessibleName(accessibleNameFor(isFavorite_));
    setToolTip(toolTipFor(isFavorite_));
    // Must come before setChecked(), which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(isFavorite_); // screen readers hear it as selected while a favourite
}

void FavoriteStarButton::paint(QPainter& painter, const QRectF& square, bool isFavorite, const QColor& tint,
                               qreal size, bool hovering)
{
    QColor color = tint;
    if (isFavorite)
        color = favoriteGold();
    else
        color.setAlphaF(hovering ? 0.85f : 0.4f);
    // A 16 point star grows to 18.4 when hovered, still inside the 24 point square that side()
    // gives.
    const qreal drawn = hovering ? size * 1.15 : size;
    SymbolIcons::paint(painter, isFavorite ? QStringLiteral("star.fill") : QStringLiteral("star"), square, drawn,
                       color);
}

QSize FavoriteStarButton::sizeHint() const
{
    // Rounded up so a fractional size is not cut: 13.5 gives 21.5, hence 22.
    const int s = qCeil(side(size_));
    return {s, s};
}

void FavoriteStarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter, QRectF(rect()), isFavorite_, tint_, size_, isHovering_);
}

void FavoriteStarButton::enterEvent(QEnterEvent* event)
{
    isHovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FavoriteStarButton::leaveEvent(QEvent* event)
{
    isHovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pindle
