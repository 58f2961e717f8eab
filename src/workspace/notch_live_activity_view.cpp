/*
 * Draws the small indicator of icon and text for a running timer, a coding agent, Caps Lock or the
 * dial, and the large clock of the ended timer. show() compares the keys of the old and new
 * activity and notes when icon and text changed; paint() turns the time since then into a leaving
 * and an entering look for each half, and draws nothing before the first show(). `now` drives the
 * animation and `wallNow` the shown time. nextTick() says when the text changes next,
 * isAnimating() whether motion goes on.
 */
#include "workspace/notch_live_activity_view.h"

#include "paper/continuous_shapes.h"
#include "paper/even_digits.h"
#include "paper/materialize.h"
#include "paper/notch_palette.h"
#include "paper/one_line_text.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_agent_marks.h"
#include "workspace/notch_small_labels.h"

#include <QCache>
#include <QPainter>
#include <QTimeZone>

#include <cmath>

namespace pindle {

namespace {

using Activity = NotchLiveActivity;

constexpr qreal spacing = 5;

qreal iconSize(bool spread)
{
    return spread ? 14 : 11;
}

qreal logoSize(bool spread)
{
    return spread ? 15 : 12;
}

// The symbol and its colour for the activities that show one.
std::optional<std::pair<QString, QColor>> iconSymbol(const Activity& activity)
{
    // One symbol for both, so the icon stays still as the dial turns into a running timer;
    // keysOf() gives them the same icon key to match.
    if (std::holds_alternative<Activity::Timer>(activity.value) || std::holds_alternative<Activity::Dial>(activity.value))
        return std::pair{QStringLiteral("timer"), NotchPalette::accent()};
    if (const auto* caps = std::get_if<Activity::CapsLock>(&activity.value))
        return caps->on ? std::pair{QStringLiteral("capslock.fill"), NotchPalette::amber()}
                        : std::pair{QStringLiteral("capslock"), NotchPalette::muted()};
    return std::nullopt;
}

// Has to add up the same widths and gaps that paintIcon() steps through: two logos 12 wide take 12
// + 5 + 12 = 29.
qreal iconWidth(const Activity& activity, bool spread)
{
    if (const auto* agent = std::get_if<Activity::Agent>(&activity.value)) {
        qreal width = agentLogoWidth(agent->kind, logoSize(spread));
        if (agent->also)
            width += spacing + agentLogoWidth(*agent->also, logoSize(spread));
        return width;
    }
    return iconSize(spread);
}

void paintIcon(QPainter& painter, const Activity& activity, const QRectF& area, bool spread)
{
    if (const auto symbol = iconSymbol(activity)) {
        SymbolIcons::paint(painter, symbol->first, area, iconSize(spread), symbol->second);
        return;
    }
    if (const auto* agent = std::get_if<Activity::Agent>(&activity.value)) {
        const qreal size = logoSize(spread);
        qreal x = area.left();
        for (const std::optional<AgentKind>& kind : {std::optional(agent->kind), agent->also}) {
            if (!kind)
                continue;
            const qreal width = agentLogoWidth(*kind, size);
            paintAgentLogo(painter, *kind, QPointF(x + width / 2, area.center().y()), size, agentKindTint(*kind));
            x += width + spacing;
        }
    }
}

bool asks(const Activity& activity)
{
    const auto* agent = std::get_if<Activity::Agent>(&activity.value);
    return agent && agent->asks;
}

// Measuring and drawing both fetch their font here; a question mark measured in the other font
// would be placed off its mark.
QFont textFont(const Activity& activity, bool spread)
{
    QFont font = NotchLiveActivityView::liveFont(spread);
    if (asks(activity))
        font = PaperFonts::rounded(spread ? 13 : 12, QFont::Black);
    return font;
}

QColor textColor(const Activity& activity)
{
    return asks(activity) ? NotchPalette::amber() : NotchPalette::ink();
}

// The width the text takes: the dial keeps the width of "180 min" so the
// indicator does not jitter as its minutes change.
qreal textWidth(const Activity& activity, const QString& text, bool spread)
{
    const QFontMetricsF metrics(textFont(activity, spread));
    if (std::holds_alternative<Activity::Dial>(activity.value))
        return std::max(EvenDigits::width(QStringLiteral("180 min"), metrics), EvenDigits::width(text, metrics));
    return EvenDigits::width(text, metrics);
}

// A positive `rise` lifts the text, a negative one lowers it; the rolling dial uses this for both
// of its lines. The baseline centres the font's height in the area: with a centre at 16, a height
// of 14 and an ascent of 11 it lies at 16 - 7 + 11 = 20.
void drawText(QPainter& painter, const Activity& activity, const QString& text, const QRectF& area, bool spread,
              qreal rise = 0)
{
    if (text.isEmpty())
        return;
    const QFont font = textFont(activity, spread);
    const QFontMetricsF metrics(font);
    const qreal width = EvenDigits::width(text, metrics);
    // The dial's label sits at the trailing edge of its reserved width.
    const qreal x = area.right() - width;
    const qreal baseline = area.center().y() - metrics.height() / 2 + metrics.ascent() - rise;
    painter.save();
    painter.setFont(font);
    painter.setPen(textColor(activity));
    EvenDigits::draw(painter, QPointF(x, baseline), text, metrics);
    painter.restore();
}

struct Placement
{
    QRectF icon;
    QRectF text;
};

// Both results span the full height of `rect`. Packed together, an icon of 11 and a text of 34 in
// a width of 100 take 50, so the icon starts at 25 and the text at 41. Spread over 200, an icon of
// 14 starts at 12 and a text of 40 at 148.
Placement place(const Activity& activity, const QString& text, const QRectF& rect, bool spread)
{
    const qreal icon = iconWidth(activity, spread);
    const qreal words = textWidth(activity, text, spread);
    const qreal height = rect.height();
    if (spread) {
        // The icon at the leading side, the text pushed to the far side.
        const QRectF inner = rect.adjusted(12, 0, -12, 0);
        return {QRectF(inner.left(), rect.top(), icon, height), QRectF(inner.right() - words, rect.top(), words, height)};
    }
    const qreal total = icon + (words > 0 ? spacing + words : 0);
    const qreal left = rect.center().x() - total / 2;
    return {QRectF(left, rect.top(), icon, height), QRectF(left + icon + spacing, rect.top(), words, height)};
}

MaterializeTransition transitionOf(const NotchWorkspaceTiming& timing, bool reduceMotion)
{
    MaterializeTransition transition;
    transition.blur = timing.materializeBlur;
    transition.scale = timing.materializeScale;
    transition.inDuration = timing.contentIn;
    transition.outDuration = timing.contentOut;
    transition.reduceMotion = reduceMotion;
    transition.fadeDuration = timing.reducedMotion;
    return transition;
}

// The clock's glow: its digits blurred in their own colour. Made once per
// shown time (the colon blinks between two of them), not on every repaint.
void paintGlow(QPainter& painter, const QPainterPath& digits, const QString& shown)
{
    constexpr qreal radius = 6;
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    const QRectF bounds = digits.boundingRect();
    // Room for the blur to spread, 6 × 1.5 + 1 = 10 on each side; the picture is drawn that much
    // further up and left.
    const qreal margin = radius * 1.5 + 1;
    static QCache<QString, QImage> cache(4);
    // The ratio and width are part of the key so that another pixel density or digit width gets
    // its own picture. Each entry costs 1, so four are kept before the least recently used goes.
    const QString key = shown + QLatin1Char('@') + QString::number(ratio) + QLatin1Char('/')
                        + QString::number(bounds.width(), 'f', 1);
    const QImage* glow = cache.object(key);
    if (!glow) {
        auto* made = new QImage(PaperPainter::blurredShape(
            digits, NotchPalette::withOpacity(NotchPalette::accent(), 0.55), radius, ratio, margin));
        // The cache owns the image from here on, and at a cost of 1 out of 4 the insert cannot
        // throw it away, so the pointer stays good for the draw below.
        cache.insert(key, made);
        glow = made;
    }
    painter.drawImage(bounds.topLeft() - QPointF(margin, margin), *glow);
}

} // namespace

// Two activities with the same key count as the same picture for show(): a changed key makes that
// half leave and enter, an equal one leaves it in place. Elapsed seconds and minutes are left out,
// so a tick starts no transition, while a dial reaching 0 does.
NotchLiveActivityView::Keys NotchLiveActivityView::keysOf(const NotchLiveActivity& activity)
{
    if (std::holds_alternative<Activity::Timer>(activity.value))
        return {QStringLiteral("timer"), QStringLiteral("timer")};
    if (const auto* dial = std::get_if<Activity::Dial>(&activity.value))
        return {QStringLiteral("timer"), dial->minutes == 0 ? QStringLiteral("dial off") : QStringLiteral("dial")};
    if (const auto* caps = std::get_if<Activity::CapsLock>(&activity.value)) {
        const QString key = caps->on ? QStringLiteral("caps on") : QStringLiteral("caps off");
        return {key, key};
    }
    // std::get throws on any other alternative, so the three above have to be ruled out first; a
    // further kind of activity needs its own branch before this line.
    const auto& agent = std::get<Activity::Agent>(activity.value);
    const QString icon = QStringLiteral("agent ") + caseName(agent.kind)
                         + (agent.also ? QStringLiteral(" ") + caseName(*agent.also) : QString());
    const QString text = agent.asks ? QStringLiteral("asks") : agent.since ? QStringLiteral("elapsed") : QStringLiteral("agent");
    return {icon, text};
}

QString NotchLiveActivityView::accessibleLabel(const NotchLiveActivity& activity)
{
    if (std::holds_alternative<Activity::Timer>(activity.value))
        return QStringLiteral("Timer running");
    if (const auto* dial = std::get_if<Activity::Dial>(&activity.value))
        return dial->minutes == 0 ? QStringLiteral("No timer")
                                  : QStringLiteral("Timer: %1 minutes").arg(dial->minutes);
    if (const auto* caps = std::get_if<Activity::CapsLock>(&activity.value))
        return caps->on ? QStringLiteral("Caps Lock is on") : QStringLiteral("Caps Lock is off");
    const auto& agent = std::get<Activity::Agent>(activity.value);
    return agentSpokenName(agent.kind) + (agent.asks ? QStringLiteral(" is waiting for you") : QStringLiteral(" is working"));
}

QString NotchLiveActivityView::spokenText(const NotchLiveActivity& activity, const QDateTime& wallNow)
{
    const auto* agent = std::get_if<Activity::Agent>(&activity.value);
    // Only clock texts are added to the label; the question mark and the dial's minutes would
    // repeat what the label already says.
    const bool timed = std::holds_alternative<Activity::Timer>(activity.value) || (agent && !agent->asks && agent->since);
    const QString shown = timed ? text(activity, wallNow) : QString();
    return shown.isEmpty() ? accessibleLabel(activity) : accessibleLabel(activity) + QStringLiteral(", ") + shown;
}

QString NotchLiveActivityView::text(const NotchLiveActivity& activity, const QDateTime& wallNow)
{
    if (std::holds_alternative<Activity::Timer>(activity.value))
        return countdownText(activity, wallNow);
    if (const auto* agent = std::get_if<Activity::Agent>(&activity.value)) {
        if (agent->asks)
            return QStringLiteral("?");
        return agent->since ? elapsedText(*agent->since, wallNow) : QString();
    }
    return liveActivityLabel(activity);
}

std::optional<QDateTime> NotchLiveActivityView::nextTick(const NotchLiveActivity& activity, const QDateTime& wallNow)
{
    if (!wallNow.isValid())
        return std::nullopt;
    if (const auto* timer = std::get_if<Activity::Timer>(&activity.value)) {
        if (!timer->endsAt.isValid() || timer->endsAt <= wallNow)
            return std::nullopt; // 0:00 stays until the activity goes
        // The shown seconds round up, so they change on the end's own
        // fraction of a second.
        const qint64 left = wallNow.msecsTo(timer->endsAt);
        // With 4300 ms left the next change comes in 300 ms; with exactly 4000 left it comes in
        // 1000, as a tick of 0 would name the same instant again.
        return wallNow.addMSecs(left % 1000 == 0 ? 1000 : left % 1000);
    }
    if (const auto* agent = std::get_if<Activity::Agent>(&activity.value)) {
        if (agent->asks || !agent->since || !agent->since->isValid())
            return std::nullopt;
        // A start in the future counts as 0, which keeps the remainder from going negative. At
        // 2300 ms elapsed the next tick is 700 ms away.
        const qint64 since = std::max<qint64>(0, agent->since->msecsTo(wallNow));
        return wallNow.addMSecs(1000 - since % 1000);
    }
    return std::nullopt;
}

QFont NotchLiveActivityView::liveFont(bool spread)
{
    return spread ? PaperFonts::rounded(13, QFont::DemiBold) : PaperFonts::rounded(12, QFont::Medium);
}

void NotchLiveActivityView::show(const NotchLiveActivity& activity, double now)
{
    if (current_ == activity)
        return;
    const std::optional<Keys> before = current_ ? std::optional(keysOf(*current_)) : std::nullopt;
    const Keys after = keysOf(activity);
    // On the very first activity there is nothing to replace, so the replaced flag is set to false
    // and paint() asks for no insertion.
    if (!before || before->icon != after.icon) {
        iconChanged_ = now;
        iconReplaced_ = before.has_value();
    }
    if (!before || before->text != after.text) {
        textChanged_ = now;
        textReplaced_ = before.has_value();
    }
    // The dial's minutes roll rather than being replaced.
    const auto* oldDial = current_ ? std::get_if<Activity::Dial>(&current_->value) : nullptr;
    const auto* newDial = std::get_if<Activity::Dial>(&activity.value);
    // Needs equal text keys, so going from 5 minutes to 0 is a replacement ("dial" to "dial off")
    // and 5 to 10 a roll.
    if (oldDial && newDial && oldDial->minutes != newDial->minutes && before && before->text == after.text) {
        rolledFrom_ = oldDial->minutes;
        if (reduceMotion_) {
            // A roll at 1 is finished: paint() draws the new minutes only.
            roll_.jumpTo(1);
        } else {
            roll_.setDurationAndBounce(timing_.compact, timing_.compactBounce);
            // Each new value restarts the roll from 0, with the minutes set before it as the
            // leaving line.
            roll_.jumpTo(0);
            roll_.setTarget(1, now);
        }
    }
    // Comes last, as the comparisons above still read the old `current_`.
    previous_ = current_;
    current_ = activity;
}

// `now` has to come from the same clock as the one given to show(), because the two are
// subtracted.
bool NotchLiveActivityView::isAnimating(double now) const
{
    const double duration = transitionOf(timing_, reduceMotion_).duration();
    return now - iconChanged_ < duration || now - textChanged_ < duration || !roll_.isSettled(now);
}

// The text of a second ago can be wider than the present one, as when 10:00 becomes 9:59, so both
// areas are joined or a digit would be left behind. The outer point takes in antialiased edges.
QRect NotchLiveActivityView::tickedRect(const QRectF& rect, bool isSpread, const QDateTime& wallNow) const
{
    return textRect(rect, isSpread, wallNow)
        .united(textRect(rect, isSpread, wallNow.addSecs(-1)))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

QRectF NotchLiveActivityView::textRect(const QRectF& rect, bool isSpread, const QDateTime& wallNow) const
{
    if (!current_)
        return {};
    // Two points on either side allow for glyphs that reach past their measured width.
    return place(*current_, text(*current_, wallNow), rect, isSpread).text.adjusted(-2, 0, 2, 0);
}

void NotchLiveActivityView::paint(QPainter& painter, const QRectF& rect, bool spread, const QDateTime& wallNow,
                                  double now) const
{
    if (!current_ || !std::isfinite(rect.width()) || rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const MaterializeTransition transition = transitionOf(timing_, reduceMotion_);
    const QString shown = text(*current_, wallNow);
    const Placement here = place(*current_, shown, rect, spread);
    const auto materialize = [&](const Materialized& look, const QRectF& area, const std::function<void(QPainter&)>& draw) {
        if (look.isIdentity())
            draw(painter);
        else
            paintMaterialized(painter, area, look, area.center(), draw);
    };
    // Icons: the old one leaves while the new one waits, then comes in.
    if (iconReplaced_ && previous_ && now - iconChanged_ < transition.outDuration + 1e-9 && !reduceMotion_) {
        // The leaving icon is placed by its own activity and text, so it goes from where it stood
        // and not from where the new one comes in.
        const Placement there = place(*previous_, text(*previous_, wallNow), rect, spread);
        materialize(transition.removal(now - iconChanged_), there.icon,
                    [&](QPainter& p) { paintIcon(p, *previous_, there.icon, spread); });
    }
    materialize(iconReplaced_ ? transition.insertion(now - iconChanged_) : Materialized{}, here.icon,
                [&](QPainter& p) { paintIcon(p, *current_, here.icon, spread); });
    // Texts the same way; the dial's minutes roll up instead.
    if (textReplaced_ && previous_ && now - textChanged_ < transition.outDuration + 1e-9 && !reduceMotion_) {
        const QString old = text(*previous_, wallNow);
        const Placement there = place(*previous_, old, rect, spread);
        materialize(transition.removal(now - textChanged_), there.text,
                    [&](QPainter& p) { drawText(p, *previous_, old, there.text, spread); });
    }
    // While the roll is at 1 or more, as in an overshoot, the plain branch below draws the new
    // minutes at rest.
    const qreal roll = std::clamp(roll_.value(now), -0.5, 1.5);
    const auto* dial = std::get_if<Activity::Dial>(&current_->value);
    materialize(textReplaced_ ? transition.insertion(now - textChanged_) : Materialized{}, here.text, [&](QPainter& p) {
        if (dial && roll < 1) {
            const qreal line = QFontMetricsF(liveFont(spread)).height();
            const bool up = dial->minutes > rolledFrom_;
            p.save();
            p.setClipRect(here.text.adjusted(-4, 0, 4, 0));
            const Activity old{Activity::Dial{rolledFrom_}};
            p.setOpacity(p.opacity() * std::clamp(1 - roll, 0.0, 1.0));
            // From 10 to 15 with a line height of 16 and the roll at 0.25, the old label stands 4
            // higher and the new one 12 lower than at rest; a falling value mirrors both.
            drawText(p, old, liveActivityLabel(old), here.text, spread, (up ? 1 : -1) * roll * line);
            p.setOpacity(std::clamp(roll, 0.0, 1.0));
            drawText(p, *current_, shown, here.text, spread, (up ? -1 : 1) * (1 - roll) * line);
            p.restore();
        } else {
            drawText(p, *current_, shown, here.text, spread);
        }
    });
    painter.restore();
}

namespace NotchAlarmClockView {

// Even seconds light the colon and odd ones dim it; with reduced motion it stays lit.
bool colonLit(const QDateTime& wallNow, bool reduceMotion)
{
    return reduceMotion || wallNow.time().second() % 2 == 0;
}

QString accessibleLabel(int minutes)
{
    return QStringLiteral("Time's up. Your %1-minute timer has ended.").arg(minutes);
}

void paint(QPainter& painter, const QRectF& rect, int minutes, qreal notchHeight, bool reduceMotion,
           const QDateTime& wallNow)
{
    if (!std::isfinite(rect.width()) || !std::isfinite(rect.height()) || rect.width() <= 0 || rect.height() <= 0)
        return;
    // A notch height that is negative or not finite counts as 0, and the space below it never
    // turns negative.
    const qreal notch = std::isfinite(notchHeight) ? std::max<qreal>(0, notchHeight) : 0;
    const QRectF below(rect.left(), rect.top() + notch, rect.width(), std::max<qreal>(0, rect.height() - notch));
    const ClockParts parts = clockParts(wallNow, QLocale(), QTimeZone::systemTimeZone());
    const QFont digits = PaperFonts::rounded(34, QFont::Bold);
    const QFont suffixFont = PaperFonts::rounded(11, QFont::Bold);
    const QFontMetricsF digitMetrics(digits);
    const QFontMetricsF suffixMetrics(suffixFont);
    const qreal hourWidth = EvenDigits::width(parts.hour, digitMetrics);
    const qreal colonWidth = digitMetrics.horizontalAdvance(QLatin1Char(':'));
    const qreal minuteWidth = EvenDigits::width(parts.minute, digitMetrics);
    const qreal suffixWidth = parts.dayPeriod.isEmpty() ? 0 : 4 + suffixMetrics.horizontalAdvance(parts.dayPeriod);
    // Has to equal the steps `x` takes while drawing. Hours of 20, a colon of 10 and minutes of 40
    // give 20 + 1 + 10 + 1 + 40 = 72, and the box with 14 of padding on each side is 100 wide. A
    // day period adds its own width and 5 of gaps.
    const qreal clockWidth = hourWidth + 1 + colonWidth + 1 + minuteWidth + (suffixWidth > 0 ? 1 + suffixWidth : 0);
    const QSizeF box(clockWidth + 28, 56);

    const QFont heading = PaperFonts::rounded(13, QFont::Black);
    const QFont lengthFont = PaperFonts::interface(11);
    const QFont stopFont = PaperFonts::interface(10, QFont::Medium);
    const QString title = QStringLiteral("TIME'S UP");
    const QString length = QStringLiteral("%1-minute timer").arg(minutes);
    const QString stop = QStringLiteral("Click to stop");
    const qreal bell = 13;
    const qreal captionsWidth = std::max({bell + 4 + QFontMetricsF(heading).horizontalAdvance(title),
                                          QFontMetricsF(lengthFont).horizontalAdvance(length),
                                          QFontMetricsF(stopFont).horizontalAdvance(stop)});
    const qreal captionsHeight = QFontMetricsF(heading).height() + 3 + QFontMetricsF(lengthFont).height() + 3
                                 + QFontMetricsF(stopFont).height();
    const qreal rowWidth = box.width() + 14 + captionsWidth;
    const qreal rowHeight = std::max(box.height(), captionsHeight);
    // Places the row a little above the middle: in 120 of height a row of 56 gets (120 - 20 - 56)
    // / 2 + 4 = 26 above it and 38 below.
    const qreal top = below.top() + 4 + (below.height() - 20 - rowHeight) / 2;
    const qreal left = below.center().x() - rowWidth / 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF boxRect(left, top + (rowHeight - box.height()) / 2, box.width(), box.height());
    const QPainterPath boxShape = ContinuousShapes::roundedRect(boxRect, 9);
    painter.fillPath(boxShape, QColor::fromRgbF(0.09f, 0.09f, 0.09f));
    painter.strokePath(ContinuousShapes::roundedRect(boxRect.adjusted(0.5, 0.5, -0.5, -0.5), 8.5),
                       QPen(NotchPalette::withOpacity(NotchPalette::rim(), 0.35), 1));

    // The clock, its digits in equal cells, lit with a glow of its colour.
    const qreal baseline = boxRect.center().y() - digitMetrics.height() / 2 + digitMetrics.ascent();
    qreal x = boxRect.left() + 14;
    QPainterPath lit;
    const auto addDigits = [&](const QString& text) {
        const qreal cell = EvenDigits::digitCell(digitMetrics);
        for (const QChar c : text) {
            const qreal advance = digitMetrics.horizontalAdvance(c);
            const bool digit = c.isDigit();
            // A digit 18 wide in a cell of 22 is moved in by 2, so the clock keeps its width as
            // the minutes change; other characters keep their own advance.
            lit.addText(QPointF(x + (digit ? (cell - advance) / 2 : 0), baseline), digits, QString(c));
            x += digit ? cell : advance;
        }
    };
    addDigits(parts.hour);
    x += 1;
    QPainterPath colon;
    colon.addText(QPointF(x, baseline), digits, QStringLiteral(":"));
    x += colonWidth + 1;
    addDigits(parts.minute);
    const bool colonOn = colonLit(wallNow, reduceMotion);
    QPainterPath glowing = lit;
    if (colonOn)
        glowing.addPath(colon);
    // The text is part of the cache key, with a space for an unlit colon, so lit and unlit glows
    // are told apart.
    paintGlow(painter, glowing, parts.hour + QLatin1Char(colonOn ? ':' : ' ') + parts.minute);
    painter.fillPath(lit, NotchPalette::accent());
    painter.fillPath(colon, NotchPalette::withOpacity(NotchPalette::accent(), colonOn ? 1 : 0.25));
    if (!parts.dayPeriod.isEmpty()) {
        painter.setFont(suffixFont);
        painter.setPen(NotchPalette::accent());
        // The 1 and the 4 are the gaps already counted in `clockWidth` and `suffixWidth`.
        painter.drawText(QPointF(x + 1 + 4, baseline), parts.dayPeriod);
    }

    // The captions.
    qreal y = top + (rowHeight - captionsHeight) / 2;
    const qreal captionsLeft = boxRect.right() + 14;
    const QFontMetricsF headingMetrics(heading);
    SymbolIcons::paint(painter, QStringLiteral("bell.and.waves.left.and.right.fill"),
                       QRectF(captionsLeft, y, bell, headingMetrics.height()), bell, NotchPalette::ink());
    OneLineText::shaped(title, heading, captionsWidth).draw(painter, QPointF(captionsLeft + bell + 4, y), NotchPalette::ink());
    // Heights and gaps of 3 mirror `captionsHeight`; change one without the other and the block is
    // no longer centred beside the clock.
    y += headingMetrics.height() + 3;
    OneLineText::shaped(length, lengthFont, captionsWidth).draw(painter, QPointF(captionsLeft, y), NotchPalette::muted());
    y += QFontMetricsF(lengthFont).height() + 3;
    OneLineText::shaped(stop, stopFont, captionsWidth)
        .draw(painter, QPointF(captionsLeft, y), NotchPalette::withOpacity(NotchPalette::accent(), 0.9));
    painter.restore();
}

} // namespace NotchAlarmClockView

} // namespace pindle
