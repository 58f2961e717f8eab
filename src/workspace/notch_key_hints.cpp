/*
 * Lists the keys of each workspace tab and draws them as one right-aligned line. Measuring and
 * drawing use the same fonts and gaps at a given scale, so the fitting step can rely on the width
 * it gets. When room is short, hints leave from the front of the list, which makes the order in
 * keyHints() a ranking with the most needed last. NotchKeyHintLine keeps the finished line as a
 * pixmap for unscaled painting and remakes it when its look differs.
 */
#include "workspace/notch_key_hints.h"

#include "paper/continuous_shapes.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/paper_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

constexpr qreal hintSpacing = 10;
constexpr qreal keySpacing = 3;
constexpr qreal hintSize = 10;
constexpr qreal minimumScale = 0.75;

QFont keyFont(qreal scale) { return PaperFonts::rounded(hintSize * scale, QFont::DemiBold); }
QFont actionFont(qreal scale) { return PaperFonts::interface(hintSize * scale); }

// Gaps between hints are counted one fewer than the hints: two hints of 38 and 43 at scale 1 make
// 38 + 10 + 43 = 91.
qreal lineWidth(const QList<NotchKeyHint>& hints, qreal scale)
{
    const QFontMetricsF keys(keyFont(scale));
    const QFontMetricsF actions(actionFont(scale));
    qreal width = 0;
    for (const NotchKeyHint& hint : hints)
        width += keys.horizontalAdvance(hint.key) + keySpacing * scale + actions.horizontalAdvance(hint.action);
    if (!hints.isEmpty())
        width += hintSpacing * scale * qreal(hints.size() - 1);
    return width;
}

} // namespace

QList<NotchKeyHint> keyHints(NotchWorkspaceTab tab, bool returnPastes)
{
    const QString select = QStringLiteral("select");
    const QString sideways = QStringLiteral("←→");
    const QString upDown = QStringLiteral("↑↓");
    QList<NotchKeyHint> hints;
    switch (tab) {
    case NotchWorkspaceTab::commands:
        hints = {{sideways, select}, {QStringLiteral("Enter"), QStringLiteral("run")}};
        break;
    case NotchWorkspaceTab::clipboard:
        hints = {{sideways, select},
                 {QStringLiteral("Enter"), returnPastes ? QStringLiteral("paste") : QStringLiteral("copy")},
                 {QStringLiteral("Shift+Enter"),
                  returnPastes ? QStringLiteral("paste, stay open") : QStringLiteral("copy, stay open")},
                 {QStringLiteral("Ctrl+P"), QStringLiteral("pin")},
                 {QStringLiteral("Ctrl+D"), QStringLiteral("star")},
                 {QStringLiteral("Ctrl+Del"), QStringLiteral("delete")},
                 {QStringLiteral("Ctrl+1–5"), QStringLiteral("filter")}};
        break;
    case NotchWorkspaceTab::notes:
        hints = {{upDown, select},
                 {QStringLiteral("click"), QStringLiteral("edit")},
                 {QStringLiteral("Ctrl+P"), QStringLiteral("pin")},
                 {QStringLiteral("Ctrl+S"), QStringLiteral("save")},
                 {QStringLiteral("right-click"), QStringLiteral("delete")}};
        break;
    case NotchWorkspaceTab::prompter:
        hints = {{upDown, select},
                 {QStringLiteral("click"), QStringLiteral("edit")},
                 {QStringLiteral("▶"), QStringLiteral("read at the camera")},
                 {QStringLiteral("Ctrl+P"), QStringLiteral("pin")},
                 {QStringLiteral("Ctrl+S"), QStringLiteral("save")}};
        break;
    case NotchWorkspaceTab::shelf:
        hints = {{sideways, select},
                 {QStringLiteral("Enter"), QStringLiteral("show in folder")},
                 {QStringLiteral("Ctrl+Del"), QStringLiteral("remove")},
                 {QStringLiteral("drag"), QStringLiteral("out")}};
        break;
    case NotchWorkspaceTab::captures:
        hints = {{sideways, select},
                 {QStringLiteral("Enter / Ctrl+C"), QStringLiteral("copy")},
                 {QStringLiteral("Ctrl+S"), QStringLiteral("save")},
                 {QStringLiteral("Ctrl+E"), QStringLiteral("edit")},
                 {QStringLiteral("Ctrl+Del"), QStringLiteral("remove")},
                 {QStringLiteral("drag"), QStringLiteral("out")}};
        break;
    case NotchWorkspaceTab::agents:
        break;
    }
    // These come last so that they outlive the tab's own hints when the front is cut.
    hints.append({QStringLiteral("Ctrl+Shift+[ ]"), QStringLiteral("tabs")});
    hints.append({QStringLiteral("Esc"), QStringLiteral("close")});
    return hints;
}

QString keyHintsAccessibleText(const QList<NotchKeyHint>& hints)
{
    QStringList spoken;
    for (const NotchKeyHint& hint : hints)
        spoken << hint.key + QLatin1Char(' ') + hint.action;
    return QStringLiteral("Keyboard: ") + spoken.join(QStringLiteral(", "));
}

// Tests at the smallest scale, so a hint goes only if shrinking could not save it. The size check
// keeps one hint even when it is wider than `width`, and an empty list comes back empty.
QList<NotchKeyHint> fittingKeyHints(const QList<NotchKeyHint>& hints, qreal width)
{
    QList<NotchKeyHint> shown = hints;
    while (shown.size() > 1 && lineWidth(shown, minimumScale) > width)
        shown.removeFirst();
    return shown;
}

void paintKeyHints(QPainter& painter, const QRectF& rect, const QList<NotchKeyHint>& allHints)
{
    // Written as negated comparisons so that a NaN size is turned away as well.
    if (allHints.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    QList<NotchKeyHint> hints = fittingKeyHints(allHints, rect.width());
    const qreal natural = lineWidth(hints, 1);
    qreal scale = natural > rect.width() ? std::max(minimumScale, rect.width() / natural) : 1.0;
    // Text does not shrink in proportion to its size (glyphs snap to
    // pixels): the line is measured as it will be drawn, and made smaller
    // still, or shorter by its front hint, until it fits.
    while (hints.size() > 1 && lineWidth(hints, scale) > rect.width()) {
        // Each pass lowers the scale by 0.01 or drops a hint, so the loop ends; a last hint that
        // is still too wide is left to the clip below.
        if (scale > minimumScale)
            scale = std::max(minimumScale, scale - 0.01);
        else
            hints.removeFirst();
    }
    const QFont keys = keyFont(scale);
    const QFont actions = actionFont(scale);
    const QFontMetricsF keyMetrics(keys);
    const QFontMetricsF actionMetrics(actions);
    QColor keyInk = NotchPalette::ink();
    keyInk.setAlphaF(keyInk.alphaF() * 0.75f);

    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // An over-wide last hint starts left of `rect`, so it is the front of it that gets clipped.
    qreal x = rect.right() - lineWidth(hints, scale);
    for (const NotchKeyHint& hint : hints) {
        const qreal keyWidth = keyMetrics.horizontalAdvance(hint.key);
        painter.setFont(keys);
        painter.setPen(keyInk);
        painter.drawText(QRectF(x, rect.top(), keyWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         hint.key);
        x += keyWidth + keySpacing * scale;
        const qreal actionWidth = actionMetrics.horizontalAdvance(hint.action);
        painter.setFont(actions);
        painter.setPen(NotchPalette::muted());
        painter.drawText(QRectF(x, rect.top(), actionWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         hint.action);
        x += actionWidth + hintSpacing * scale;
    }
    painter.restore();
}

void NotchKeyHintLine::paint(QPainter& painter, const QRectF& rect, const QList<NotchKeyHint>& hints) const
{
    if (hints.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    if (painter.hasClipping() && !painter.clipBoundingRect().intersects(rect))
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // For content drawn at its natural size the scale here equals the device ratio; at a ratio of
    // 2, content growing in at half size gives 1 and takes the direct path.
    const QTransform toDevice = painter.deviceTransform();
    // Scaled (the content growing in, drawn small), a kept picture would
    // show its pixels: the line is drawn straight.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio) {
        paintKeyHints(painter, rect, hints);
        return;
    }
    const QPointF start = toDevice.map(rect.topLeft());
    // A start at 10.4 device pixels gives an origin of 10 and an offset of 0.4. The offset is part
    // of the look: a move by whole pixels reuses the picture, a fractional one remakes it.
    const QPointF origin(std::floor(start.x()), std::floor(start.y()));
    // Drop a field from here and a change of it would leave an outdated picture on show. The fonts
    // at scale 1 are enough, since the final scale follows from hints, size and fonts.
    Look look{.hints = hints,
              .size = rect.size(),
              .offset = start - origin,
              .ratio = ratio,
              .keys = keyFont(1),
              .actions = actionFont(1),
              .ink = NotchPalette::ink(),
              .muted = NotchPalette::muted()};
    // A released look has a ratio of 0, which no real device has, so it never matches.
    if (!(look == look_)) {
        ++linesMade_;
        // Drawn at the same place within its first device pixel as the line
        // itself would be, so its glyphs land on the same pixels.
        const QSize pixels(int(std::ceil(rect.width() * ratio + look.offset.x())),
                           int(std::ceil(rect.height() * ratio + look.offset.y())));
        // Rounding up keeps the partly covered last column: 100.2 wide at ratio 1 with an offset
        // of 0.4 takes 101 pixels.
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The block ends this painter before the image is moved out below.
            QPainter into(&image);
            into.setRenderHints(painter.renderHints());
            // The offset is in device pixels and the painter works in points, hence the division.
            into.translate(look.offset / ratio - rect.topLeft());
            paintKeyHints(into, rect, hints);
        }
        picture_ = QPixmap::fromImage(std::move(image));
        look_ = std::move(look);
    }
    // Mapping the whole-pixel origin back through the inverse puts the picture on exact device
    // pixels, so it is copied without resampling.
    painter.drawPixmap(toDevice.inverted().map(origin), picture_);
}

} // namespace pindle
