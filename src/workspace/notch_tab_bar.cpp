/*
 * Lays out, animates and draws the row of tab buttons and the pill marking the selected one.
 * follow() has to run first: it stores the frames, width and selection that tabAt(), pill() and
 * paint() read, and steers the two springs holding the pill's left and right edges. paint() lays
 * two cached pictures of the row over each other, plain below and highlighted above, the upper one
 * clipped to the pill, so labels change look just where its edge passes. The agents' glow is drawn
 * live, as the cache holds no motion.
 */
#include "workspace/notch_tab_bar.h"

#include "paper/paper_colors.h"
#include "paper/symbol_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

constexpr qreal rowTop = (NotchTabBar::height - 26) / 2;
constexpr qreal rowHeight = 26;
constexpr qreal rowPadding = 14;
constexpr qreal minimumGap = 4;
constexpr qreal symbolSize = 11;
constexpr qreal labelSpacing = 5;
constexpr qreal dotSize = 7;

// tabFrames() measures the titles with this font and paintLabel() draws them with it; if the two
// differed, titles would no longer fit their frames.
QFont titleFont() { return PaperFonts::rounded(12, QFont::Medium); }

qreal labelPadding(bool narrow) { return narrow ? 10 : 11; }

// The agents' three colours: the tints of the usage providers.
const QList<QColor>& agentsPalette()
{
    static const QList<QColor> palette{NotchPalette::accent(), QColor::fromRgbF(0.45f, 0.62f, 1.0f),
                                       QColor::fromRgbF(0.69f, 0.55f, 0.98f)};
    return palette;
}

QLinearGradient agentsGradient(qreal left, qreal right)
{
    QLinearGradient gradient(left, 0, right, 0);
    const QList<QColor>& palette = agentsPalette();
    for (qsizetype i = 0; i < palette.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(palette.size() - 1), palette[i]);
    return gradient;
}

} // namespace

QString NotchTabBar::title(NotchWorkspaceTab tab)
{
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return QStringLiteral("Commands");
    case NotchWorkspaceTab::clipboard:
        return QStringLiteral("Clipboard");
    case NotchWorkspaceTab::notes:
        return QStringLiteral("Notes");
    case NotchWorkspaceTab::prompter:
        return QStringLiteral("Prompter");
    case NotchWorkspaceTab::shelf:
        return QStringLiteral("Shelf");
    case NotchWorkspaceTab::captures:
        return QStringLiteral("Captures");
    case NotchWorkspaceTab::agents:
        return QStringLiteral("Agents");
    }
    return {};
}

QString NotchTabBar::symbol(NotchWorkspaceTab tab)
{
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return QStringLiteral("command");
    case NotchWorkspaceTab::clipboard:
        return QStringLiteral("doc.on.clipboard");
    case NotchWorkspaceTab::notes:
        return QStringLiteral("note.text");
    case NotchWorkspaceTab::prompter:
        return QStringLiteral("text.viewfinder");
    case NotchWorkspaceTab::shelf:
        return QStringLiteral("tray.full");
    case NotchWorkspaceTab::captures:
        return QStringLiteral("photo.on.rectangle.angled");
    case NotchWorkspaceTab::agents:
        return QStringLiteral("sparkles");
    }
    return {};
}

QString NotchTabBar::help(NotchWorkspaceTab tab, const QHash<NotchWorkspaceTab, QString>& shortcuts)
{
    const QString shortcut = shortcuts.value(tab);
    return shortcut.isEmpty() ? title(tab) : title(tab) + QStringLiteral(" (") + shortcut + QLatin1Char(')');
}

QList<QRectF> NotchTabBar::tabFrames(qreal width, bool narrow)
{
    const QFontMetricsF metrics(titleFont());
    QList<qreal> widths;
    qreal total = 0;
    for (const NotchWorkspaceTab tab : allCases<NotchWorkspaceTab>()) {
        qreal w = symbolSize + 2 * labelPadding(narrow);
        if (!narrow)
            w += labelSpacing + metrics.horizontalAdvance(title(tab));
        widths << w;
        total += w;
    }
    const qreal gaps = qreal(widths.size() - 1);
    // Once the gap is down to 4 the row eats into the padding and then runs past both ends alike,
    // as it stays centred: 217 + 6 * 4 = 241 in a bar 240 wide starts at x = -0.5.
    const qreal gap = std::max(minimumGap, (width - 2 * rowPadding - total) / gaps);
    qreal x = (width - (total + gap * gaps)) / 2;
    QList<QRectF> frames;
    for (const qreal w : std::as_const(widths)) {
        frames << QRectF(x, rowTop, w, rowHeight);
        x += w + gap;
    }
    return frames;
}

bool NotchTabBar::movesForward(NotchWorkspaceTab selected, NotchWorkspaceTab previous)
{
    return int(selected) >= int(previous);
}

// Compares its arguments with what the last call stored, so selected_ is overwritten last. The
// frames are renewed before the target is looked up, or the pill would head for a place in the old
// layout.
void NotchTabBar::follow(NotchWorkspaceTab selected, NotchWorkspaceTab previous, qreal width, bool narrow,
                         const NotchWorkspaceTiming& timing, bool reduceMotion, double now)
{
    const bool relaid = width != width_ || narrow != narrow_;
    if (relaid) {
        frames_ = tabFrames(width, narrow);
        // row() checks only pixel size and ratio, so it would not notice a change of `narrow`
        // alone.
        rows_[0] = rows_[1] = QPixmap();
        width_ = width;
        narrow_ = narrow;
    }
    // Indexing by enum value relies on allCases() listing the tabs in enum order from 0; tabAt()
    // casts back the same way.
    const QRectF target = frames_.value(int(selected));
    if (!selected_ || reduceMotion) {
        leading_.jumpTo(target.left());
        trailing_.jumpTo(target.right());
    } else if (*selected_ != selected) {
        // With tabPill 0.4 and tabPillStretch 0.25, slow is 0.4 and fast 0.4 * 0.75 = 0.3. Going
        // forward the right edge is in front and gets 0.3; going back the left one does.
        const double slow = timing.tabPill;
        const double fast = timing.tabPill * (1 - timing.tabPillStretch);
        // The front edge arrives first and the back one catches up.
        const bool forward = movesForward(selected, previous);
        leading_.setDurationAndBounce(forward ? slow : fast, timing.tabPillBounce);
        trailing_.setDurationAndBounce(forward ? fast : slow, timing.tabPillBounce);
        leading_.setTarget(target.left(), now);
        trailing_.setTarget(target.right(), now);
    } else if (relaid) {
        // The same tab in a bar laid out anew: the pill goes with it.
        leading_.jumpTo(target.left());
        trailing_.jumpTo(target.right());
    }
    selected_ = selected;
}

bool NotchTabBar::isMoving(double now) const
{
    return !leading_.isSettled(now) || !trailing_.isSettled(now);
}

QRectF NotchTabBar::pill(double now) const
{
    if (!selected_)
        return {};
    // A settled spring stands exactly on its target.
    const qreal left = leading_.isSettled(now) ? leading_.target() : leading_.value(now);
    const qreal right = trailing_.isSettled(now) ? trailing_.target() : trailing_.value(now);
    // Should the edges cross on their way, the width stops at 0 instead of turning negative, and
    // paint() skips the pill.
    return QRectF(left, rowTop, std::max<qreal>(0, right - left), rowHeight);
}

// Tests the capsules, not the rectangles, so a point in a gap or outside a rounded end hits no
// tab.
std::optional<NotchWorkspaceTab> NotchTabBar::tabAt(const QPointF& point) const
{
    for (qsizetype i = 0; i < frames_.size(); ++i) {
        if (ContinuousShapes::capsule(frames_[i]).contains(point))
            return NotchWorkspaceTab(i);
    }
    return std::nullopt;
}

// Draws a button in one of three ways: plain on its own well, highlighted without a background
// because row() has already filled in the paper, or highlighted over the agents' band. `glowing`
// counts only together with `highlight`.
void NotchTabBar::paintLabel(QPainter& painter, NotchWorkspaceTab tab, bool highlight, bool glowing,
                             double drift) const
{
    const QRectF frame = frames_.value(int(tab));
    const bool agents = tab == NotchWorkspaceTab::agents;
    if (!highlight) {
        painter.fillPath(ContinuousShapes::capsule(frame), NotchPalette::well());
        if (agents) {
            painter.save();
            painter.setOpacity(painter.opacity() * 0.16);
            painter.fillPath(ContinuousShapes::capsule(frame), agentsGradient(frame.left(), frame.right()));
            painter.restore();
        }
    } else if (glowing) {
        // The agents' colours drift through the label, one period across
        // its width each lap.
        painter.save();
        painter.setClipPath(ContinuousShapes::capsule(frame), Qt::IntersectClip);
        const qreal w = frame.width();
        // The strip is two widths long and starts up to one width to the left, so it covers the
        // frame for any drift from 0 to 1: with w = 100 and drift 0.25 it runs from -25 to 175,
        // counted from the frame's left.
        const qreal left = frame.left() - drift * w;
        QLinearGradient strip(left, 0, left + 2 * w, 0);
        const QList<QColor>& palette = agentsPalette();
        // Stops 1/6 apart take the colours 0 1 2 0 1 2 0, so the pattern repeats after half the
        // strip, which is w. Drift 0 and drift 1 look the same, and the lap closes without a jump.
        for (int i = 0; i < 7; ++i)
            strip.setColorAt(i / 6.0, palette[i % 3]);
        painter.fillRect(frame, strip);
        painter.restore();
    }
    const qreal pad = labelPadding(narrow_);
    const QRectF icon(frame.left() + pad, frame.top(), symbolSize, frame.height());
    QColor ink = highlight ? PaperColors::ink() : NotchPalette::muted();
    if (agents && !highlight)
        ink = agentsPalette().first();
    SymbolIcons::paint(painter, symbol(tab), icon, symbolSize, ink);
    if (narrow_)
        return;
    const QRectF text(icon.right() + labelSpacing, frame.top(), frame.right() - pad - icon.right() - labelSpacing + 1,
                      frame.height());
    painter.setFont(titleFont());
    if (agents && !highlight)
        painter.setPen(QPen(QBrush(agentsGradient(frame.left(), frame.right())), 1));
    else
        painter.setPen(ink);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title(tab));
}

const QPixmap& NotchTabBar::row(bool highlight, qreal ratio) const
{
    QPixmap& picture = rows_[highlight ? 1 : 0];
    // Rounded up so that a fractional last column is kept: 500.5 wide at ratio 1.5 is 750.75, so
    // 751 pixels. A released picture has size 0 and fails the test below.
    const QSize pixels(int(std::ceil(width_ * ratio)), int(std::ceil(height * ratio)));
    if (picture.size() == pixels && picture.devicePixelRatio() == ratio)
        return picture;
    picture = QPixmap(pixels);
    picture.setDevicePixelRatio(ratio);
    // The highlighted row is paper from end to end, and paint() cuts the pill out of it by
    // clipping. The plain row stays transparent, so what lies behind the bar shows between the
    // buttons.
    picture.fill(highlight ? PaperColors::sheet() : QColor(Qt::transparent));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const NotchWorkspaceTab tab : allCases<NotchWorkspaceTab>())
        paintLabel(painter, tab, highlight, false, 0);
    return picture;
}

void NotchTabBar::paint(QPainter& painter, const QSet<NotchWorkspaceTab>& unseen, double drift, double now) const
{
    if (!selected_ || !(width_ > 0))
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The order matters: dots go over the plain row but under the pill, which covers those it
    // passes.
    painter.drawPixmap(QPointF(), row(false, ratio));
    for (const NotchWorkspaceTab tab : unseen) {
        const QRectF frame = frames_.value(int(tab));
        painter.setPen(Qt::NoPen);
        painter.setBrush(NotchPalette::accent());
        painter.drawEllipse(QRectF(frame.right() - dotSize / 2 + 1, frame.top() - dotSize / 2 - 1, dotSize, dotSize));
    }
    const QRectF shown = pill(now);
    if (shown.width() > 0) {
        painter.setClipPath(ContinuousShapes::capsule(shown), Qt::IntersectClip);
        painter.drawPixmap(QPointF(), row(true, ratio));
        if (*selected_ == NotchWorkspaceTab::agents)
            paintLabel(painter, NotchWorkspaceTab::agents, true, true, drift);
    }
    painter.restore();
}

} // namespace pindle
