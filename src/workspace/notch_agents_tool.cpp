/*
 * Lays out, draws and drives the agents tab: its header, session cards, one session's note, setup
 * page and usage page. A single walk over the layout serves two purposes: without a painter it
 * collects spots, the named rectangles used for presses, tooltips, tab stops and screen readers,
 * and with a painter it draws those same rectangles. New data enters through update and view
 * changes through setState; both run relayout, which must finish before painting because it
 * rebuilds the tab's contents, the spots and the field rectangles that painting reads. A mouse
 * press stores a spot's key, and the release looks that key up among the current spots before its
 * action runs. Two timers keep elapsed times and usage figures current while the tab is shown.
 */
#include "workspace/notch_agents_tool.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/one_line_text.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_agent_marks.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_chrome.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QTransform>

#include <algorithm>

namespace pindle {

namespace {

namespace Texts = NotchAgentsTexts;
using Control = Texts::Control;
using Content = Texts::Content;
using Ink = Texts::NoteLine::Ink;
using Row = Texts::BodyRow;

// Height of a note's rows and the spacing of the rules drawn on its paper, in points. Texts sit on
// the rules because both step by this one value; a card uses four rows, 104 points.
constexpr qreal rowHeight = 26;
// Space kept free at the left and right of a note's text. The rules themselves run further out, to
// 4 points from the edge.
constexpr qreal notePadding = 12;
// Space between neighbouring header controls. The header adds it once for each control and then
// takes one back.
constexpr qreal headerGap = 6;

// The return after the switch answers for a value outside the three named inks, which an enum can
// hold through a cast.
QColor inkColor(Ink ink)
{
    switch (ink) {
    case Ink::paper: return PaperColors::text();
    case Ink::faint: return PaperColors::ink(0.55);
    case Ink::red: return PaperColors::red();
    }
    return PaperColors::text();
}

// Agents' texts can be any length; a line never shapes more than it can show.
QString capped(const QString& text)
{
    // Counted in UTF-16 units. A text of 5000 units becomes its first 1000, an ellipsis and its
    // last 1000, so 2001 in all. Keeping both ends suits the callers that elide in the middle, and
    // comparing the result with the input tells whether anything was dropped.
    constexpr qsizetype most = 2000;
    if (text.size() <= most)
        return text;
    return text.left(most / 2) + QStringLiteral("\u2026") + text.right(most / 2);
}

// The tab measures the same few texts on every frame: each is shaped once.
qreal textWidth(const QString& text, const QFont& font)
{
    // Shared by all callers and not locked, so this function has to stay on one thread.
    static QHash<QString, qreal> widths;
    // The separator keeps the end of the font's key from running into the start of the text, so
    // two different pairs do not build the same key by accident.
    const QString key = font.key() + QChar(0x1F) + text;
    if (const auto found = widths.constFind(key); found != widths.cend())
        return *found;
    // Checked before the insert, so the table holds 2049 entries at most. Elapsed times bring new
    // strings all the time, and without a limit the table would grow as long as the program runs.
    // Dropping everything costs just one new measurement per text still in use.
    if (widths.size() > 2048)
        widths.clear();
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    widths.insert(key, width);
    return width;
}

// Fonts are kept, so their font engines are looked up once and not per text drawn.
QFont noteFont(qreal size, bool bold = false)
{
    static QHash<int, QFont> fonts;
    // The size in quarter points, doubled, with the lowest bit for bold: 15 points give 120 plain
    // and 121 bold, 14 points give 112. Sizes that round to the same quarter point share one font.
    const int key = int(std::lround(size * 4)) * 2 + (bold ? 1 : 0);
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.insert(key, PaperFonts::handwriting(size, bold ? QFont::Bold : QFont::Normal));
    return *found;
}

// Used for measuring in noteButtonWidth and for drawing in noteButton. The two must agree, or
// titles would be elided in buttons made to fit them.
QFont noteButtonFont()
{
    static const QFont font = PaperFonts::rounded(11, QFont::DemiBold);
    return font;
}

// The button's drawing insets its title by 11 points on both sides, 22 together, so 26 leaves 4 to
// spare: a title 40 points wide gives a button of 66 with 44 for the text. The title is capped
// here as it is when drawn, so an overlong one is measured in its shortened form.
qreal noteButtonWidth(const QString& title)
{
    // A little over the padding, so the shaped title is never cut.
    return textWidth(capped(title), noteButtonFont()) + 26;
}

// Callers size an agent button by this font before agentButton draws with it. That drawing does
// not elide, so a different font there could run over the button's edge.
QFont agentButtonFont()
{
    static const QFont font = PaperFonts::interface(11, QFont::DemiBold);
    return font;
}

QColor providerTint(AgentUsageProvider provider)
{
    return agentTint(provider);
}

// Copilot has no agent kind and therefore no logo to draw; providerLogo takes the empty result as
// the sign to paint a plain disc.
std::optional<AgentKind> providerKind(AgentUsageProvider provider)
{
    switch (provider) {
    case AgentUsageProvider::claude: return AgentKind::claude;
    case AgentUsageProvider::codex: return AgentKind::codex;
    case AgentUsageProvider::cursor: return AgentKind::cursor;
    case AgentUsageProvider::antigravity: return AgentKind::antigravity;
    case AgentUsageProvider::copilot: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// One pass over the tab: where everything goes, drawn when there is a
// painter, and the spots collected when there is a list.
struct NotchAgentsTool::Walk
{
    // Held by reference and const, because painting is const. Methods that record layout results,
    // and presses that run later, cast the const away to reach the tool.
    const NotchAgentsTool& tool;
    // Null while relayout collects spots. Steps that store something in the tool test for that, so
    // a painting pass leaves the stored layout as it was.
    QPainter* painter;
    // Null while painting, and for the small walks that draw a card into a picture.
    QList<Spot>* spots;
    // Read once for the whole pass, so the header's meters, the usage rows and the elapsed times
    // all refer to the same moment.
    QDateTime now;
    // The permission's detail row found its text too long for the row: it
    // shows cut short.
    mutable bool detailCut = false;

    // An empty `press` makes a spot that can be read but not pressed: mousePress and tabStops pass
    // over it. The order of the calls matters, as it becomes the reading order and decides which
    // of two overlapping spots is found first. Keys should differ within a pass, since a lookup by
    // key returns the first match.
    void spot(const QString& key, const QRectF& rect, const QString& name, std::function<void()> press,
              const QString& toolTip = {}, QAccessible::Role role = QAccessible::Button) const
    {
        if (spots)
            spots->append(Spot{key, rect, role, name, toolTip, std::move(press)});
    }
    // False while nothing is pressed, because an optional without a value does not equal any key.
    bool isDown(const QString& key) const { return tool.pressed_ == key; }

    void text(const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::TextElideMode elide = Qt::ElideRight, Qt::Alignment align = Qt::AlignLeft) const
    {
        // Fixed parts such as logos and insets can leave a narrow row with no width, or a negative
        // one, for its text. Nothing is shaped then.
        if (!painter || rect.width() <= 0)
            return;
        OneLineText::shaped(capped(text), font, rect.width(), {1, elide, false}).draw(*painter, rect, align, color);
    }
    // A line's text sits 2 points above the row's bottom.
    QRectF lineText(const QRectF& row) const { return row.adjusted(0, 0, 0, -2); }

    void symbol(const QRectF& rect, const QString& name, qreal size, const QColor& color) const
    {
        if (painter)
            SymbolIcons::paint(*painter, name, rect, size, color);
    }

    void pill(const QString& key, const QRectF& rect, const QString& title, std::function<void()> press) const
    {
        // Drawing and spot take the same rectangle and key, so the place that looks pressed is the
        // place that was pressed.
        if (painter)
            NotchChrome::paintPillButton(*painter, rect, title, isDown(key));
        spot(key, rect, title, std::move(press));
    }

    // `name` is what screen readers say: the title where that says enough.
    void agentButton(const QString& key, const QRectF& rect, const QString& title, const QColor& fill,
                     const QString& toolTip, std::function<void()> press, const QString& name = {}) const
    {
        if (painter) {
            painter->save();
            // Multiplied into the painter's opacity instead of replacing it, so a fade set by the
            // caller still holds while the button is down.
            painter->setOpacity(painter->opacity() * (isDown(key) ? 0.75 : 1));
            painter->fillPath(ContinuousShapes::roundedRect(rect, 7), fill);
            painter->setFont(agentButtonFont());
            painter->setPen(PaperColors::text());
            painter->drawText(rect, Qt::AlignCenter, title);
            painter->restore();
        }
        spot(key, rect, name.isEmpty() ? title : name, std::move(press), toolTip);
    }

    // The disc is `fill` and the symbol on it `ink`. `name` is needed here because the button
    // shows no words that a screen reader could say.
    void roundButton(const QString& key, const QRectF& rect, const QString& symbolName, const QColor& fill,
                     const QColor& ink, qreal size, const QString& name, const QString& toolTip,
                     std::function<void()> press) const
    {
        if (painter) {
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->setOpacity(painter->opacity() * (isDown(key) ? 0.75 : 1));
            painter->drawEllipse(rect);
            painter->restore();
            // Drawn after the restore, so a pressed button dims its disc while the symbol keeps
            // its full strength.
            symbol(rect, symbolName, size, ink);
        }
        spot(key, rect, name, std::move(press), toolTip);
    }

    // The paper of an agent note, turned by `tilt` degrees about its centre
    // (the caller has already turned the painter).
    void paper(const QRectF& rect) const
    {
        if (!painter)
            return;
        // Every note of a size looks the same: drawn once, then copied.
        const qreal ratio = PaperPainter::pixelsPerPoint(*painter);
        // The cache owns its images. Each costs 1 of the 8 allowed, so an insert does not throw
        // away the image just handed over, and `sheet` can still be drawn below.
        static QCache<QString, QImage> sheets(8);
        // The pixel ratio belongs to the key: a sheet made for one screen would look blurred or
        // waste pixels on a screen of another density.
        const QString key = QStringLiteral("%1x%2@%3").arg(rect.width()).arg(rect.height()).arg(ratio);
        QImage* sheet = sheets.object(key);
        if (!sheet) {
            sheet = new QImage(NotchCaptureStackView::clearPicture(rect.size(), ratio));
            QPainter paper(sheet);
            paper.setRenderHint(QPainter::Antialiasing);
            const QRectF local(QPointF(0, 0), rect.size());
            const QPainterPath shape = PaperPainter::wobblyPaperPath(local);
            paper.fillPath(shape, PaperColors::sheet());
            // Keeps the rules inside the wobbly outline, which does not follow the straight edges
            // of the rectangle.
            paper.setClipPath(shape);
            paper.setPen(QPen(PaperColors::rule(), 0.8));
            // The first rule lies under the first row. A sheet 104 points high gets rules at 26,
            // 52 and 78; the one at 104 would fall on the lower edge, and the bound of 102 leaves
            // it out.
            for (qreal y = rowHeight; y < local.bottom() - 2; y += rowHeight)
                paper.drawLine(QPointF(4, y), QPointF(local.right() - 4, y));
            // Ends the drawing before the image changes hands and is itself drawn.
            paper.end();
            sheets.insert(key, sheet);
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, *sheet);
        painter->restore();
    }

    void noteButton(const QString& key, const QRectF& rect, const QString& title, bool isMain,
                    const QString& toolTip, std::function<void()> press) const
    {
        if (painter) {
            // A held button is strongest, then the main one, then the rest. Being pressed wins
            // over being the main one, so that Allow also shows that it is held.
            const qreal opacity = isDown(key) ? 0.7 : isMain ? 0.55 : 0.16;
            const QPainterPath capsule = ContinuousShapes::capsule(rect);
            painter->fillPath(capsule, PaperColors::highlight(opacity));
            painter->setPen(QPen(PaperColors::ink(0.5), 1));
            painter->setBrush(Qt::NoBrush);
            // Drawn half a point further in, so the 1-point stroke stays within the button's
            // rectangle and its repaint area.
            painter->drawPath(ContinuousShapes::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
            // The 11 points on both sides are the padding that noteButtonWidth allows for. A
            // button squeezed narrower than its title, as a row of options may do, shows the
            // title's two ends.
            text(rect.adjusted(11, 0, -11, 0), title, noteButtonFont(), PaperColors::text(), Qt::ElideMiddle,
                 Qt::AlignHCenter);
        }
        spot(key, rect, title, std::move(press), toolTip);
    }

    // A ruled line: symbol, then the text, highlighted when marked.
    void noteLine(const QString& key, const QRectF& row, const Texts::NoteLine& line) const
    {
        // Symbol and words share the ink; the symbol has a column of 14 points and the words start
        // at 20, where the buttons of the other rows start too.
        const QColor color = inkColor(line.ink);
        const QRectF box = lineText(row);
        symbol(QRectF(box.left(), box.top(), 14, box.height()), line.symbol, 10, color);
        // Marked lines are bold, and the highlight below is measured with this same font so that
        // it fits the words.
        const QFont font = noteFont(15, line.marked);
        QRectF words(box.left() + 20, box.top(), box.width() - 20, box.height());
        if (line.marked && painter) {
            // The highlight reaches 4 points past the words on both sides, so words 100 points
            // wide get 108, but it stops at the row's end for a longer text, which is then elided
            // inside it.
            const qreal width = std::min(textWidth(capped(line.text), font) + 8, words.width());
            painter->fillPath(ContinuousShapes::roundedRect(QRectF(words.left(), row.top() + 3, width, row.height() - 6), 3),
                              PaperColors::highlight(0.4));
            words.adjust(4, 0, -4, 0);
        }
        text(words, line.text, font, color, Qt::ElideMiddle);
        // Carries the whole text, so a screen reader says what the drawing had to elide. It has no
        // press and takes no click.
        spot(key, row, line.text, {}, {}, QAccessible::StaticText);
    }

    void logo(AgentKind kind, const QPointF& center, qreal size, const QColor& color) const
    {
        if (painter)
            paintAgentLogo(*painter, kind, center, size, color);
    }

    void providerLogo(AgentUsageProvider provider, const QRectF& square) const
    {
        if (!painter)
            return;
        if (const std::optional<AgentKind> kind = providerKind(provider)) {
            paintAgentLogo(*painter, *kind, square.center(), square.height() * 0.8, providerTint(provider));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(providerTint(provider));
            // Matches the size of the logos: in a 10-point square the disc is 8 points across, and
            // a logo is drawn at 0.8 of the square, also 8.
            painter->drawEllipse(square.adjusted(1, 1, -1, -1));
        }
    }

    // ---- Parts ----

    void header(const QRectF& rect) const;
    qreal chipsWidth(const QList<Texts::Chip>& chips) const;
    void meterRow(const QRectF& rect, const QList<Texts::Chip>& chips, std::function<void()> toggle) const;
    void switcher(const QRectF& rect) const;
    void setup(const QRectF& rect) const;
    void focus(const QRectF& rect, const AgentSession& session) const;
    void bodyRow(const QRectF& row, const AgentSession& session, const Row& body, int index) const;
    void cards(const QRectF& rect) const;
    // A card's paper and lines but the last: `note` at (0, 0).
    void cardContent(const QRectF& note, const AgentSession& session, const Texts::Card& card) const;
    // A card's last line, its progress: `line` at (0, 0), the card's width.
    void progressLine(const QRectF& line, const QString& progress) const;
    void usageNote(const QRectF& rect) const;
    void usageOffer(const QRectF& rect) const;
};

// Controls are packed against the right edge in the order the tab lists them. The switch that
// measures and the switch that places must treat a control alike, since the place is cut from the
// measured width.
void NotchAgentsTool::Walk::header(const QRectF& rect) const
{
    const Texts::Tab& tab = tool.tab_;
    if (painter)
        NotchChrome::paintToolHeader(*painter, rect, tab.title, tab.detail, NotchPalette::muted());
    // A third of the width stands in for the title's true extent, as this spot is there to be
    // read. Where it overlaps a control the control still gets the press, because spots without
    // one are skipped.
    spot(QStringLiteral("agents.title"), QRectF(rect.topLeft(), QSizeF(rect.width() / 3, rect.height())),
         tab.detail.isEmpty() ? tab.title : tab.title + QStringLiteral(", ") + tab.detail, {}, {},
         QAccessible::StaticText);

    // The presses below are kept in spots_ and run long after this pass, when they change the
    // tool's state.
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    // Worked out again in each pass, since a usage window can reset by the passing of time without
    // new data.
    const QList<Texts::Chip> chips = Texts::chips(tool.data_, now);
    const qsizetype chipCount = tab.chips.size();
    // Widths first, right to left, then drawn left to right.
    QList<qreal> widths;
    // Each case must append exactly one width: the loop below pairs widths and controls by their
    // index, and a control that added none would shift those after it.
    for (const Control control : tab.controls) {
        switch (control) {
        case Control::meterRow: widths << chipsWidth(chips); break;
        case Control::doneUsage:
        case Control::doneManaging: widths << NotchChrome::pillWidth(QStringLiteral("Done")); break;
        case Control::connect: widths << NotchChrome::pillWidth(QStringLiteral("Connect\u2026")); break;
        case Control::usage: widths << NotchChrome::pillWidth(QStringLiteral("Usage")); break;
        case Control::turnOffUsage: widths << NotchChrome::pillWidth(QStringLiteral("Turn Off Usage")); break;
        // The disc for all sessions takes 22, and every session adds a gap of 4 and a disc of 22.
        // Three sessions need 22 + 78 = 100.
        case Control::switcher: widths << 22 + chipCount * 26; break;
        }
    }
    // Takes every width and gap off the right edge, then returns the gap that no control follows.
    // With a right edge of 600 and widths 50 and 70 the start is 600 − 56 − 76 + 6 = 474; the
    // second control then begins at 530 and ends at 600.
    qreal left = rect.right();
    for (const qreal width : widths)
        left -= width + headerGap;
    left += headerGap;
    for (qsizetype i = 0; i < tab.controls.size(); ++i) {
        const QRectF place(left, rect.top(), widths.at(i), NotchChrome::pillHeight);
        left += widths.at(i) + headerGap;
        switch (tab.controls.at(i)) {
        case Control::meterRow:
            meterRow(place, chips, [self] {
                // Copied when pressed and not when laid out, so the fields this press does not
                // touch keep their latest values.
                Texts::ViewState state = self->state_;
                state.showingUsage = !state.showingUsage;
                self->setState(state);
            });
            break;
        case Control::doneUsage:
            pill(QStringLiteral("agents.doneUsage"), place, QStringLiteral("Done"), [self] {
                Texts::ViewState state = self->state_;
                state.showingUsage = false;
                self->setState(state);
            });
            break;
        case Control::doneManaging:
        case Control::connect: {
            // One toggle serves both buttons, which differ in title and key. With separate keys, a
            // press begun on one does not act on the other if they change places before the
            // release.
            const bool managing = tab.controls.at(i) == Control::doneManaging;
            pill(managing ? QStringLiteral("agents.done") : QStringLiteral("agents.connect"), place,
                 managing ? QStringLiteral("Done") : QStringLiteral("Connect\u2026"), [self] {
                     Texts::ViewState state = self->state_;
                     state.managing = !state.managing;
                     self->setState(state);
                 });
            break;
        }
        case Control::usage:
            pill(QStringLiteral("agents.usage"), place, QStringLiteral("Usage"), [self] {
                Texts::ViewState state = self->state_;
                state.showingUsage = true;
                self->setState(state);
            });
            break;
        case Control::turnOffUsage:
            // Changes no view state here: the host is asked, and the tab follows once update
            // brings data that says so.
            pill(QStringLiteral("agents.turnOffUsage"), place, QStringLiteral("Turn Off Usage"),
                 [self] { self->host_.perform(NotchWorkspaceAction::setAgentUsage(false)); });
            break;
        case Control::switcher: switcher(place); break;
        }
    }
}

// Has to add up the same parts as meterRow: 7 padding, 10 logo, 4 gap, the value, 7 padding, and 4
// between chips. Two values 20 points wide give 52 + 52 − 4 = 100.
qreal NotchAgentsTool::Walk::chipsWidth(const QList<Texts::Chip>& chips) const
{
    const QFont font = PaperFonts::rounded(10, QFont::DemiBold);
    qreal width = 0;
    for (const Texts::Chip& chip : chips)
        width += 7 + 10 + 4 + textWidth(chip.value, font) + 7 + 4;
    // Without any chips the gap taken back would leave −4, which would push the header's other
    // controls out of place.
    return std::max<qreal>(0, width - 4);
}

// Every chip gets the same `toggle`, so pressing any of them opens or closes the usage view as if
// the row were one button, while each keeps its own tooltip and spoken name.
void NotchAgentsTool::Walk::meterRow(const QRectF& rect, const QList<Texts::Chip>& chips,
                                      std::function<void()> toggle) const
{
    const QFont font = PaperFonts::rounded(10, QFont::DemiBold);
    qreal x = rect.left();
    QStringList names;
    for (const Texts::Chip& chip : chips) {
        const qreal width = 7 + 10 + 4 + textWidth(chip.value, font) + 7;
        const QRectF place(x, rect.top(), width, 22);
        if (painter) {
            painter->save();
            const QPainterPath capsule = ContinuousShapes::capsule(place);
            // The gauge is a plain rectangle and gets its round ends from this clip. The restore
            // below lifts it before the logo and the value are drawn.
            painter->setClipPath(capsule);
            painter->fillPath(capsule, NotchPalette::well());
            const QColor gauge = chip.low ? NotchPalette::amber() : NotchPalette::accent();
            // The share that is left, clamped so that a figure outside 0 to 100 neither runs past
            // the chip nor turns negative: 20 left in a chip 50 points wide fills 10.
            painter->fillRect(QRectF(place.left(), place.top(), place.width() * std::clamp(chip.left, 0.0, 100.0) / 100,
                                     place.height()),
                              NotchPalette::withOpacity(gauge, 0.3));
            painter->restore();
            providerLogo(chip.provider, QRectF(place.left() + 7, place.center().y() - 5, 10, 10));
            // The value starts after 7 + 10 + 4 = 21 points and gives up 7 more at the end, hence
            // 28 off the width.
            text(QRectF(place.left() + 21, place.top(), width - 28, place.height()), chip.value, font,
                 chip.low ? NotchPalette::amber() : NotchPalette::ink());
        }
        spot(QStringLiteral("agents.chip.") + caseName(chip.provider), place, chip.accessibleName, toggle,
             chip.tooltip);
        names << chip.accessibleName;
        x += width + 4;
    }
}

// Discs of 22 points with 4 between them; the header reserved the width with the same numbers.
void NotchAgentsTool::Walk::switcher(const QRectF& rect) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    const Texts::Tab& tab = tool.tab_;
    const QRectF all(rect.left(), rect.top(), 22, 22);
    if (painter) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(NotchPalette::well());
        painter->drawEllipse(all);
    }
    // Stands out while the cards show and turns quiet once a session is open, whose own disc then
    // carries the ring.
    symbol(all, QStringLiteral("square.split.2x1"), 10, tab.focusedIndex ? NotchPalette::muted() : NotchPalette::ink());
    spot(QStringLiteral("agents.allSessions"), all, QStringLiteral("All sessions"), [self] {
        Texts::ViewState state = self->state_;
        state.focused.reset();
        self->setState(state);
    }, QStringLiteral("All sessions"));
    qreal x = all.right() + 4;
    // These are indices into data_.agents. They hold because update replaces the data and rebuilds
    // tab_ right after it; code that changes one without the other would read the wrong session or
    // past the end.
    for (const qsizetype index : tab.chips) {
        const AgentSession& session = tool.data_.agents.at(index);
        const QRectF chip(x, rect.top(), 22, 22);
        x += 26;
        const QColor tint = agentKindTint(session.kind);
        if (painter) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(NotchPalette::well());
            painter->drawEllipse(chip);
            logo(session.kind, chip.center(), 11, tint);
            if (tab.focusedIndex == index) {
                painter->setPen(QPen(NotchPalette::withOpacity(tint, 0.9), 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(chip.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            // A dot at the disc's upper right marks a session that waits for a permission, so it
            // is noticed while another session is open. headerLook records the same fact, or the
            // dot would not be repainted when it changes.
            if (session.permission) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(NotchPalette::amber());
                painter->drawEllipse(QRectF(chip.right() - 6, chip.top(), 6, 6));
            }
        }
        // The press captures the id, since an index may point to another session after the next
        // snapshot.
        const QString id = session.id;
        spot(QStringLiteral("agents.chip.session.") + QString::number(index), chip,
             Texts::sessionAccessibleName(session), [self, id] {
                 Texts::ViewState state = self->state_;
                 state.focused = id;
                 self->setState(state);
             }, Texts::chipHelp(session));
    }
}

// Finds room for a tile's name and status between `left` and `right`, and returns the font the
// status has to be drawn in. Nothing is painted here, so the result can be worked out without a
// painter.
NotchAgentsTool::TileWords NotchAgentsTool::tileWords(const QRectF& tile, qreal left, qreal right,
                                                     const QString& status)
{
    constexpr qreal inset = 2;
    TileWords words;
    words.statusFont = PaperFonts::interface(10, QFont::Medium);
    // A narrow tile with a wide button can leave less than nothing between the two; the words then
    // get width 0.
    const qreal width = std::max<qreal>(0, right - left);
    // A name without a status is set 14 points down with a height of 17, which centres it in the
    // tile's 46 points to within half a point.
    if (status.isEmpty()) {
        words.name = QRectF(left, tile.top() + 14, width, 17);
        return words;
    }
    // The name's line, without the room below it that a lone name keeps.
    constexpr qreal nameHeight = 16;
    // The status wraps; where two lines would run past the tile, its font
    // shrinks a little so "Not found on this computer" stays whole in a
    // narrow tile.
    const qreal room = tile.height() - 2 * inset - nameHeight;
    // With a 46-point tile the room is 46 − 4 − 16 = 26 points for the status.
    qreal needed = 0;
    for (;;) {
        const QFontMetricsF metrics(words.statusFont);
        // The height of 1000 is only there to be ample: the width decides where the lines break,
        // and the height they then take is the answer.
        needed = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, status).height();
        // Starting from 10 points the font tries 9.5, 9, 8.5 and 8, then stops even if the words
        // still do not fit. The height is cut to the room in that case, and setup clips the
        // drawing to it.
        if (needed <= room || words.statusFont.pointSizeF() <= 8) {
            needed = std::min(needed, room);
            break;
        }
        words.statusFont.setPointSizeF(words.statusFont.pointSizeF() - 0.5);
    }
    // Name and status are centred together. A status 13 points high puts the name at (46 − 16 −
    // 13) / 2 = 8.5; one that fills the whole 26 leaves exactly the inset of 2.
    const qreal top = tile.top() + std::max(inset, (tile.height() - nameHeight - needed) / 2);
    words.name = QRectF(left, top, width, nameHeight);
    words.status = QRectF(left, words.name.bottom(), width, needed);
    return words;
}

// Draws the page for connecting agents: title, subtitle, then one tile per agent. The page's texts
// and button choices come from Texts::setup, so contentLook can compare the very same values to
// tell whether a repaint is due.
void NotchAgentsTool::Walk::setup(const QRectF& rect) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    const Texts::Setup page = Texts::setup(tool.data_, tool.data_.agents.isEmpty());
    const QRectF title(rect.left(), rect.top(), rect.width(), 17);
    text(title, page.title, PaperFonts::rounded(13, QFont::DemiBold), NotchPalette::ink());
    spot(QStringLiteral("agents.setup.title"), title, page.title, {}, {}, QAccessible::StaticText);
    const QRectF subtitle(rect.left(), title.bottom() + 3, rect.width(), 28);
    if (painter) {
        painter->save();
        painter->setFont(PaperFonts::interface(11));
        painter->setPen(page.subtitleIsNote ? NotchPalette::amber() : NotchPalette::muted());
        // Two lines or so have room here. A longer note is cut at this edge instead of running
        // into the tiles, and the spot below still carries all of it.
        painter->setClipRect(subtitle);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter->drawText(subtitle, capped(page.subtitle), option);
        painter->restore();
    }
    spot(QStringLiteral("agents.setup.subtitle"), subtitle, page.subtitle, {}, {}, QAccessible::StaticText);

    // Returns before the width is worked out, which divides by the count.
    const qsizetype count = page.tiles.size();
    if (count == 0)
        return;
    // The gaps come off first: four tiles in 600 points get (600 − 36) / 4 = 141 each.
    const qreal width = (rect.width() - 12 * (count - 1)) / count;
    qreal x = rect.left();
    for (const Texts::Tile& tile : page.tiles) {
        const QRectF box(x, subtitle.bottom() + 12, width, 46);
        x += width + 12;
        const QString key = QStringLiteral("agents.tile.") + caseName(tile.kind);
        if (painter) {
            painter->fillPath(ContinuousShapes::roundedRect(box, 12), NotchPalette::well());
            paintAgentMark(*painter, tile.kind, QRectF(box.left() + 8, box.center().y() - 14, 28, 28));
        }
        // The button at the trailing end, then the words in what is left.
        QRectF button;
        const QColor tint = agentKindTint(tile.kind);
        // Copied for the presses, because `page` and its tiles are gone when they run.
        const AgentKind kind = tile.kind;
        switch (tile.button) {
        case Texts::Tile::Button::none: break;
        case Texts::Tile::Button::connect: {
            const qreal w = textWidth(tile.buttonTitle, agentButtonFont()) + 16;
            button = QRectF(box.right() - 8 - w, box.center().y() - 12, w, 24);
            // Every tile's button reads "Connect": each is named by its agent.
            agentButton(key + QStringLiteral(".connect"), button, tile.buttonTitle, tint, tile.buttonTooltip,
                        [self, kind] {
                            self->host_.perform(NotchWorkspaceAction::agentKind(NotchWorkspaceAction::Kind::connectAgent,
                                                                               kind));
                        },
                        tile.buttonTitle + QLatin1Char(' ') + tile.name);
            break;
        }
        // Shares the key of the wide Connect button, as both ask for the same action. A press held
        // while the tile changes from one form to the other still counts if the pointer is within
        // the new button.
        case Texts::Tile::Button::plus:
            button = QRectF(box.right() - 8 - 22, box.center().y() - 11, 22, 22);
            roundButton(key + QStringLiteral(".connect"), button, QStringLiteral("plus"), tint, PaperColors::text(), 9,
                        tile.buttonTitle, tile.buttonTooltip, [self, kind] {
                            self->host_.perform(NotchWorkspaceAction::agentKind(NotchWorkspaceAction::Kind::connectAgent,
                                                                               kind));
                        });
            break;
        case Texts::Tile::Button::disconnect:
            button = QRectF(box.right() - 8 - 22, box.center().y() - 11, 22, 22);
            roundButton(key + QStringLiteral(".disconnect"), button, QStringLiteral("xmark"),
                        NotchPalette::withOpacity(Qt::white, 0.09), NotchPalette::muted(), 9, tile.buttonTitle,
                        tile.buttonTooltip, [self, kind] {
                            self->host_.perform(
                                NotchWorkspaceAction::agentKind(NotchWorkspaceAction::Kind::disconnectAgent, kind));
                        });
            break;
        }
        // Padding, mark and gap, 42 points together. In a tile 141 wide with a round button, which
        // starts at 111, the words run from 42 to 109.
        const qreal wordsLeft = box.left() + 8 + 28 + 6;
        const qreal wordsRight = (button.isNull() ? box.right() - 8 : button.left() - 2);
        const TileWords words = tileWords(box, wordsLeft, wordsRight, tile.status);
        const QRectF name = words.name;
        if (painter) {
            OneLineText::shaped(tile.name, PaperFonts::rounded(12, QFont::DemiBold), name.width(),
                                {0.85, Qt::ElideRight, false})
                .draw(*painter, name, Qt::AlignLeft, NotchPalette::ink());
            if (!tile.status.isEmpty()) {
                const QColor color = tile.connection == AgentCenter::Connection::connected ? NotchPalette::green()
                                                                                          : NotchPalette::muted();
                painter->save();
                painter->setFont(words.statusFont);
                painter->setPen(color);
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                // Holds the status to the height tileWords allowed, for words that did not fit
                // even at the smallest size.
                painter->setClipRect(words.status);
                painter->drawText(words.status, tile.status, option);
                painter->restore();
            }
        }
        // Covers the whole tile but comes after its button and has no press, so the button keeps
        // its clicks and is read before the agent's name and status.
        spot(key, box, tile.status.isEmpty() ? tile.name : tile.name + QStringLiteral(", ") + tile.status, {}, {},
             QAccessible::StaticText);
    }
}

// The title row is filled from both ends: `right` moves inwards past the Show button and the
// progress text, and the session's title gets what remains. In the measuring pass this also
// records the area that tickElapsed repaints.
void NotchAgentsTool::Walk::focus(const QRectF& rect, const AgentSession& session) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    paper(rect);
    const QRectF inner = rect.adjusted(notePadding, 0, -notePadding, 0);
    const QRectF titleRow(inner.left(), rect.top(), inner.width(), rowHeight);
    const QString id = session.id;

    // Title row: logo, short name, title; progress, elapsed and Show at the end.
    qreal right = titleRow.right();
    if (const std::optional<QString> show = Texts::showTitle(session)) {
        const QRectF button(right - 22, titleRow.bottom() - 24, 22, 22);
        right = button.left() - 8;
        symbol(button, QStringLiteral("arrow.up.forward.app"), 12, PaperColors::ink(0.55));
        spot(QStringLiteral("agents.show"), button, *show,
             [self, id] { self->host_.perform(NotchWorkspaceAction::showAgent(id)); }, *show);
    }
    const QFont small = PaperFonts::interface(10, QFont::Medium);
    // The steps text ends with its own dot while a turn runs, so joining it to the time takes just
    // a space.
    QString progress = Texts::focusProgress(session);
    const std::optional<QString> elapsed = Texts::elapsed(session, now);
    if (elapsed)
        progress = progress.isEmpty() ? *elapsed : progress + QLatin1Char(' ') + *elapsed;
    // Kept from before the progress text took its share. The area repainted each second has to
    // reach this edge and start at the title, because a longer time, such as \"1m 0s\" after
    // \"59s\", moves the title's end as well.
    const qreal progressRight = right;
    if (!progress.isEmpty()) {
        // One point over the measured width, so that rounding does not make the text elide.
        const qreal width = textWidth(progress, small) + 1;
        text(QRectF(right - width, titleRow.top(), width, titleRow.height() - 2), progress, small,
             PaperColors::ink(0.55));
        right -= width + 8;
    }
    const QString shortName = agentSpokenName(session.kind);
    const QFont nameFont = noteFont(16, true);
    const qreal logoWidth = agentLogoWidth(session.kind, 13);
    logo(session.kind, QPointF(titleRow.left() + logoWidth / 2, titleRow.bottom() - 2 - 8), 13, PaperColors::text());
    const qreal nameLeft = titleRow.left() + logoWidth + 6;
    const qreal nameWidth = textWidth(shortName, nameFont) + 1;
    text(lineText(QRectF(nameLeft, titleRow.top(), nameWidth, rowHeight)), shortName, nameFont, PaperColors::text());
    const qreal titleLeft = nameLeft + nameWidth + 6;
    text(lineText(QRectF(titleLeft, titleRow.top(), std::max<qreal>(0, right - titleLeft), rowHeight)), session.title,
         noteFont(14), PaperColors::ink(0.55), Qt::ElideMiddle);
    // The title gives the elapsed time the room it needs.
    if (!painter && elapsed)
        self->elapsedAreas_.append(
            {id, QRectF(titleLeft, titleRow.top(), std::max<qreal>(0, progressRight - titleLeft), rowHeight), *elapsed});
    spot(QStringLiteral("agents.focus"), titleRow, Texts::sessionAccessibleName(session), {}, {},
         QAccessible::StaticText);

    // The data holds one such note at a time, tagged with its session. It is shown in that
    // session's note and left out of the others. contentLook makes the same choice and has to stay
    // in step.
    const std::optional<QString> note =
        tool.data_.agentSessionNote && tool.data_.agentSessionNote->session == session.id
            ? std::optional(tool.data_.agentSessionNote->text)
            : std::nullopt;
    // Rows are laid out in the order given, and the decisions row depends on it: it reads
    // detailCut, which the detail row sets earlier in this same walk.
    const QList<Row> rows = Texts::focusRows(session, note);
    qreal y = titleRow.bottom();
    for (int i = 0; i < rows.size(); ++i) {
        bodyRow(QRectF(inner.left(), y, inner.width(), rowHeight), session, rows.at(i), i);
        y += rowHeight;
    }
}

// Lays out one row below the title. `index` is the row's position in the note and goes into the
// spot keys, so it must be the same in the measuring and the painting pass, or a pressed button
// would not be drawn as pressed.
void NotchAgentsTool::Walk::bodyRow(const QRectF& row, const AgentSession& session, const Row& body, int index) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    const QString id = session.id;
    const QString key = QStringLiteral("agents.row.%1").arg(index);
    // Used for its top and height: 21 points high and ending 2 above the rule, so 3 points down in
    // a row of 26. The width of 0 is replaced by each button's own.
    const QRectF button(row.left(), row.bottom() - 2 - 21, 0, 21);
    switch (body.kind) {
    case Row::Kind::line:
        noteLine(key, row, body.line);
        return;
    case Row::Kind::options: {
        qreal x = row.left() + 20;
        for (int o = 0; o < body.options.size(); ++o) {
            // Copied into the press, since the rows are temporary and the press outlives them.
            const AgentQuestion::Option option = body.options.at(o);
            // An option takes the width its title needs, or what the row has left if that is less,
            // though it is not squeezed below 40 points for lack of room. Options that would start
            // past the row's end are dropped.
            const qreal width = std::min(noteButtonWidth(option.label), std::max<qreal>(40, row.right() - x));
            if (x >= row.right())
                break;
            // The same buttons serve two cases. Options of a permission request must go back as a
            // decision, while options of a question that ended the turn are sent as a reply with
            // the option's label.
            const bool decide = body.optionsDecide;
            noteButton(key + QStringLiteral(".option.%1").arg(o), QRectF(x, button.top(), width, 21), option.label,
                       false, option.detail, [self, id, option, decide] {
                           self->host_.perform(decide ? NotchWorkspaceAction::decideAgent(
                                                           id, AgentDecision::answering(option.label))
                                                     : NotchWorkspaceAction::replyToAgent(id, option.label));
                       });
            x += width + 6;
        }
        return;
    }
    case Row::Kind::answerInButton: {
        const QRectF place(row.left() + 20, button.top(), std::min(noteButtonWidth(body.text), row.width() - 20), 21);
        noteButton(key + QStringLiteral(".answerIn"), place, body.text, false, {},
                   [self, id] { self->host_.perform(NotchWorkspaceAction::showAgent(id)); });
        return;
    }
    case Row::Kind::orAnswerIn: {
        const QFont font = noteFont(13);
        const QRectF place(row.left(), row.top(), std::min(textWidth(body.text, font) + 2, row.width()), row.height());
        text(lineText(place), body.text, font, PaperColors::ink(0.55));
        spot(key + QStringLiteral(".answerIn"), place, body.text,
             [self, id] { self->host_.perform(NotchWorkspaceAction::showAgent(id)); });
        return;
    }
    case Row::Kind::permissionDetail: {
        // Needs a session that has a permission; this kind of row must not be given for any other.
        const AgentPermissionRequest& permission = *session.permission;
        QFont mono = PaperFonts::interface(11);
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        const QRectF place(row.left() + 20, row.top(), row.width() - 20, row.height());
        const int lines = Texts::commandLines(permission);
        // A command of several lines says so before its first line, so no
        // line of it is allowed unseen.
        const QString shown =
            lines > 1 ? QStringLiteral("[%1 lines] ").arg(lines) + body.text : body.text;
        // Both ends of the command stay visible when it is too long, as the start names the
        // program and the end may hold what it acts on.
        text(lineText(place), shown, mono, PaperColors::red(), Qt::ElideMiddle);
        // True if the text was capped or is wider than its place, for instance 620 points in 500.
        // The decisions row then offers to show the command where Allow would be. It is worked out
        // in both passes, because each is a Walk of its own and the buttons drawn must match the
        // spots recorded.
        detailCut = capped(shown) != shown || textWidth(shown, mono) > place.width();
        const QUuid request = permission.id;
        if (spots)
            spot(key + QStringLiteral(".detail"), place, shown, [self, request] {
                // Pressing the detail again folds it. The request's id is stored and not a plain
                // flag, so relayout can tell when the session has moved on to another request.
                self->unfolded_ = self->unfolded_ == request ? std::nullopt : std::optional(request);
                self->relayout();
                self->host_.repaintTool();
            }, tool.commandTooltip(permission), QAccessible::Button);
        return;
    }
    case Row::Kind::decisions: {
        // Compares ids, so a command left unfolded for an earlier request does not count as read
        // for this one.
        const bool unfolded = tool.unfolded_ && session.permission && *tool.unfolded_ == session.permission->id;
        // A command of several lines, or one line cut short, is allowed only
        // once all of it shows: until then the place of Allow opens it.
        const int lines = session.permission ? Texts::commandLines(*session.permission) : 1;
        // For a command of 3 lines the row first reads Deny and \"Show all 3 lines\". Once
        // unfolded it reads Deny, Always where the request permits it, and Allow. Deny is offered
        // in either state.
        const bool readFirst = (lines > 1 || detailCut) && !unfolded;
        // A choice without a decision is the one that unfolds the command; the loop that makes the
        // buttons tells them apart by this.
        QList<std::pair<QString, std::optional<AgentDecision>>> choices{{QStringLiteral("Deny"), AgentDecision::deny()}};
        if (readFirst) {
            choices.append({lines > 1 ? QStringLiteral("Show all %1 lines").arg(lines)
                                      : QStringLiteral("Show whole command"),
                            std::nullopt});
        } else {
            if (body.canAlwaysAllow)
                choices.append({QStringLiteral("Always"), AgentDecision::alwaysAllow()});
            choices.append({QStringLiteral("Allow"), AgentDecision::allow()});
        }
        // Placed from the right end backwards, so the last choice sits at the edge. Prepending
        // keeps `places` in the order of `choices`. With a right edge of 600 and widths 50 and 60,
        // the last takes 540 to 600 and the first 484 to 534.
        qreal x = row.right();
        QList<QRectF> places;
        for (auto choice = choices.crbegin(); choice != choices.crend(); ++choice) {
            const qreal width = noteButtonWidth(choice->first);
            x -= width;
            places.prepend(QRectF(x, button.top(), width, 21));
            x -= 6;
        }
        // Recorded before the decisions, because tabStops puts the command field in front of this
        // spot and thus in front of all the buttons below it.
        if (unfolded) {
            const QString fold = QStringLiteral("Fold");
            noteButton(QStringLiteral("agents.fold"), QRectF(row.left(), button.top(), noteButtonWidth(fold), 21), fold,
                       false, {}, [self] {
                           self->unfolded_.reset();
                           self->relayout();
                           self->host_.repaintTool();
                       });
        }
        for (qsizetype c = 0; c < choices.size(); ++c) {
            const QString title = choices.at(c).first;
            // Exists only where readFirst held. That needs more than one line, which is read from
            // a permission, or a cut detail, whose row has read the permission already, so the
            // access below has a value.
            if (!choices.at(c).second) {
                const QUuid request = session.permission->id;
                noteButton(QStringLiteral("agents.readCommand"), places.at(c), title, false,
                           QStringLiteral("Read the whole command before allowing it"), [self, request] {
                               self->unfolded_ = request;
                               self->relayout();
                               self->host_.repaintTool();
                           });
                continue;
            }
            const AgentDecision decision = *choices.at(c).second;
            // The key comes from the title: \"agents.deny\", \"agents.always\", \"agents.allow\".
            // It differs from \"agents.readCommand\", so a press that began on the button to show
            // the command cannot end as Allow when the row changes under the pointer.
            noteButton(QStringLiteral("agents.") + title.toLower(), places.at(c), title, title == QLatin1String("Allow"),
                       title == QLatin1String("Always")
                           ? QStringLiteral("Allow, and don't ask again for this in the project")
                           : QString(),
                       [self, id, decision] { self->host_.perform(NotchWorkspaceAction::decideAgent(id, decision)); });
        }
        return;
    }
    case Row::Kind::reply: {
        const QRectF box = lineText(row);
        symbol(QRectF(box.left(), box.top(), 14, box.height()), QStringLiteral("arrowshape.turn.up.left.fill"), 10,
               PaperColors::ink(0.55));
        // The text itself is a real line edit placed over the row, so the walk just records where
        // it goes. relayout clears this rectangle before measuring, and a note without a reply row
        // therefore hides the field.
        if (!painter)
            self->replyRect_ = QRectF(row.left() + 20, row.top() + 2, row.width() - 20, row.height() - 2);
        return;
    }
    }
}

// Draws the sessions side by side, each turned about its centre. A card is put together from two
// cached pictures, the card and its progress line, so that the tick of a running turn redraws one
// short line and copies the rest.
void NotchAgentsTool::Walk::cards(const QRectF& rect) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    const qsizetype count = tool.tab_.cards.size();
    if (count == 0)
        return;
    // Gaps first, as on the setup page: three cards in 600 points get (600 − 24) / 3 = 192 each.
    const qreal width = (rect.width() - 12 * (count - 1)) / count;
    qreal x = rect.left();
    for (const qsizetype index : tool.tab_.cards) {
        const AgentSession& session = tool.data_.agents.at(index);
        const Texts::Card card = Texts::card(session);
        const QRectF note(x, rect.top(), width, rect.height());
        x += width + 12;
        QString progress = card.progress;
        const std::optional<QString> elapsed = Texts::elapsed(session, now);
        if (elapsed)
            progress = progress.isEmpty() ? *elapsed : progress + QLatin1Char(' ') + *elapsed;
        // The progress line, the card's last: it changes each second while
        // a turn runs, so it is a picture of its own over the card's.
        const QRectF line(note.left(), note.top() + 3 * rowHeight, note.width(), rowHeight);
        // The line is drawn turned with its card, so the area to repaint is the upright box around
        // the turned line, with one point more on each side for its soft edges. The three steps
        // build a rotation about the card's centre and must match those used for painting.
        if (!painter && elapsed) {
            QTransform turn;
            turn.translate(note.center().x(), note.center().y());
            turn.rotate(card.tilt);
            turn.translate(-note.center().x(), -note.center().y());
            self->elapsedAreas_.append({session.id, turn.mapRect(line).adjusted(-1, -1, 1, 1), *elapsed});
        }
        if (painter) {
            // A card changes with its session: drawn upright once per look,
            // then only turned and copied.
            const qreal ratio = PaperPainter::pixelsPerPoint(*painter);
            static QCache<QString, QImage> pictures(12);
            // Must name everything cardContent draws that can differ between cards; a detail left
            // out would keep showing an old picture. The tilt is left out since it is applied when
            // copying, and the progress because it has its own picture.
            const QString key = QStringList{caseName(session.kind), card.shortName, card.status,
                                            QString::number(int(card.statusInk)), QString::number(card.statusDone),
                                            capped(card.title), card.activity.symbol, capped(card.activity.text),
                                            QString::number(int(card.activity.ink)),
                                            QString::number(card.activity.marked),
                                            QString::number(note.width()), QString::number(note.height()),
                                            QString::number(ratio)}
                                    .join(QChar(0x1F));
            QImage* picture = pictures.object(key);
            if (!picture) {
                picture = new QImage(NotchCaptureStackView::clearPicture(note.size(), ratio));
                QPainter upright(picture);
                upright.setRenderHint(QPainter::Antialiasing);
                // Has no spot list, so the rows drawn into the picture record nothing. Their
                // coordinates start at the picture's corner and would be wrong as spots.
                const Walk drawing{tool, &upright, nullptr, now};
                drawing.cardContent(QRectF(QPointF(0, 0), note.size()), session, card);
                upright.end();
                pictures.insert(key, picture);
            }
            // Separate from the card pictures, because these texts change every second and would
            // soon push the cards out of a shared cache. Cards that show the same progress at the
            // same width share one picture.
            static QCache<QString, QImage> lines(16);
            const QString lineKey = progress + QChar(0x1F) + QString::number(line.width()) + QChar(0x1F)
                                    + QString::number(ratio);
            QImage* progressLine = progress.isEmpty() ? nullptr : lines.object(lineKey);
            if (!progress.isEmpty() && !progressLine) {
                progressLine = new QImage(NotchCaptureStackView::clearPicture(line.size(), ratio));
                QPainter upright(progressLine);
                upright.setRenderHint(QPainter::Antialiasing);
                const Walk drawing{tool, &upright, nullptr, now};
                drawing.progressLine(QRectF(QPointF(0, 0), line.size()), progress);
                upright.end();
                lines.insert(lineKey, progressLine);
            }
            painter->save();
            // The pictures are upright and copied at an angle; without smoothing their edges and
            // letters would look jagged.
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->translate(note.center());
            painter->rotate(card.tilt);
            painter->translate(-note.center());
            painter->drawImage(note, *picture);
            if (progressLine)
                painter->drawImage(line, *progressLine);
            painter->restore();
        }
        const QString id = session.id;
        // The spot is the upright rectangle of the card, although the card is drawn slightly
        // turned.
        spot(QStringLiteral("agents.card.") + QString::number(index), note, card.accessibleName, [self, id] {
            Texts::ViewState state = self->state_;
            state.focused = id;
            self->setState(state);
        });
    }
}

// Draws three of the card's four rows: header, title and activity. What it draws from the session
// or the card must also appear in the picture's key in cards().
void NotchAgentsTool::Walk::cardContent(const QRectF& note, const AgentSession& session, const Texts::Card& card) const
{
    paper(note);
    const QRectF inner = note.adjusted(notePadding, 0, -notePadding, 0);
    QRectF row(inner.left(), note.top(), inner.width(), rowHeight);
    // Header: logo, short name, and the status at the end.
    const QFont statusFont = PaperFonts::interface(10, QFont::DemiBold);
    // A long status may take half the width at most, so the agent's name keeps some room.
    const qreal statusWidth = std::min(textWidth(card.status, statusFont) + 1, inner.width() / 2);
    const QColor statusColor = card.statusDone ? QColor::fromRgbF(0.1f, 0.45f, 0.22f) : inkColor(card.statusInk);
    logo(session.kind, QPointF(row.left() + agentLogoWidth(session.kind, 12) / 2, row.bottom() - 9), 12,
         PaperColors::text());
    const qreal nameLeft = row.left() + agentLogoWidth(session.kind, 12) + 6;
    // Ends 4 points before the status. The name is elided when the two together are too wide.
    text(lineText(QRectF(nameLeft, row.top(), row.right() - statusWidth - 4 - nameLeft, rowHeight)),
         card.shortName, noteFont(15, true), PaperColors::text());
    text(lineText(QRectF(row.right() - statusWidth, row.top(), statusWidth, rowHeight)), card.status, statusFont,
         statusColor, Qt::ElideRight, Qt::AlignRight);
    row.translate(0, rowHeight);
    text(lineText(row), card.title, noteFont(13), PaperColors::ink(0.55), Qt::ElideMiddle);
    row.translate(0, rowHeight);
    // The empty key does no harm to lookups, as the walk that calls this keeps no spots.
    noteLine({}, row, card.activity);
}

// Takes the card's full width and applies the note's padding itself, so the text lines up with the
// rows of the other picture.
void NotchAgentsTool::Walk::progressLine(const QRectF& line, const QString& progress) const
{
    text(lineText(line.adjusted(notePadding, 0, -notePadding, 0)), progress, PaperFonts::interface(10, QFont::Medium),
         PaperColors::ink(0.55));
}

// One row per provider, under a heading if there is one. Without the heading the first provider
// moves up into its row. Windows share the width after the name column equally.
void NotchAgentsTool::Walk::usageNote(const QRectF& rect) const
{
    paper(rect);
    const Texts::UsageNote note = Texts::usageNote(tool.data_, now);
    const QRectF inner = rect.adjusted(notePadding, 0, -notePadding, 0);
    QRectF row(inner.left(), rect.top(), inner.width(), rowHeight);
    if (note.heading) {
        const QString heading = QStringLiteral("What's left of your limits");
        text(lineText(row), heading, noteFont(14), PaperColors::ink(0.55));
        spot(QStringLiteral("agents.usage.heading"), row, heading, {}, {}, QAccessible::StaticText);
        row.translate(0, rowHeight);
    }
    const QFont small = PaperFonts::rounded(10, QFont::Bold);
    const QFont resetFont = PaperFonts::interface(10, QFont::Medium);
    for (const Texts::UsageRow& usage : note.rows) {
        const QRectF box = lineText(row);
        providerLogo(usage.provider, QRectF(box.left() + 1, box.center().y() - 6, 12, 12));
        text(QRectF(box.left() + 22, box.top(), 62, box.height()), usage.name, noteFont(15, true), PaperColors::text());
        // The name column has a fixed width, so the gauges of all rows start at the same place
        // however long the names are.
        qreal x = box.left() + 22 + 62 + 8;
        QStringList said{usage.name};
        if (usage.entries.isEmpty()) {
            text(QRectF(x, box.top(), box.right() - x, box.height()), usage.note, noteFont(13), PaperColors::ink(0.55));
            said << usage.note;
        }
        // Guards the division for a provider without a reading. With 476 points left and two
        // windows each gets 238.
        const qreal share = usage.entries.isEmpty() ? 0 : (box.right() - x) / usage.entries.size();
        for (const Texts::UsageEntry& entry : usage.entries) {
            qreal ex = x;
            const qreal titleWidth = textWidth(entry.title, small) + 1;
            text(QRectF(ex, box.top(), titleWidth, box.height()), entry.title, small, PaperColors::text());
            ex += titleWidth + 5;
            const QRectF gauge(ex, box.center().y() - 3.5, 56, 7);
            if (painter) {
                painter->save();
                const QPainterPath capsule = ContinuousShapes::capsule(gauge);
                painter->setClipPath(capsule);
                // Fills by what is left and not by what is used: 20 percent makes 11.2 of the 56
                // points. The clamp keeps odd figures inside the gauge.
                painter->fillRect(QRectF(gauge.left(), gauge.top(), 56 * std::clamp(entry.left, 0.0, 100.0) / 100, 7),
                                  PaperColors::highlight(0.75));
                painter->setPen(QPen(PaperColors::ink(0.45), 0.8));
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(ContinuousShapes::capsule(gauge.adjusted(0.4, 0.4, -0.4, -0.4)));
                painter->restore();
            }
            ex += 56 + 5;
            const qreal valueWidth = textWidth(entry.value, small) + 1;
            text(QRectF(ex, box.top(), valueWidth, box.height()), entry.value, small,
                 entry.low ? PaperColors::red() : PaperColors::text());
            ex += valueWidth + 5;
            // The reset time gets what remains of this window's share, less 8 points before the
            // next one. If nothing remains the width is 0 and the text is not drawn, though the
            // spoken row still includes it.
            if (!entry.resets.isEmpty())
                text(QRectF(ex, box.top(), std::max<qreal>(0, x + share - ex - 8), box.height()), entry.resets,
                     resetFont, PaperColors::ink(0.55));
            said << entry.title + QLatin1Char(' ') + entry.value + QLatin1Char(' ') + entry.resets;
            x += share;
        }
        // One spot for the whole row, so a screen reader says the provider with its windows in one
        // go.
        spot(QStringLiteral("agents.usage.") + caseName(usage.provider), row, said.join(QStringLiteral(", ")), {}, {},
             QAccessible::StaticText);
        row.translate(0, rowHeight);
    }
}

void NotchAgentsTool::Walk::usageOffer(const QRectF& rect) const
{
    NotchAgentsTool* self = const_cast<NotchAgentsTool*>(&tool);
    const QString title = QStringLiteral("See how much of your limits is left");
    const QRectF titleRect(rect.left(), rect.top(), rect.width(), 17);
    text(titleRect, title, PaperFonts::rounded(13, QFont::DemiBold), NotchPalette::ink());
    spot(QStringLiteral("agents.offer.title"), titleRect, title, {}, {}, QAccessible::StaticText);
    const QString explanation = Texts::offerText(tool.data_);
    const QRectF body(rect.left(), titleRect.bottom() + 3, rect.width(), 42);
    if (painter) {
        painter->save();
        painter->setFont(PaperFonts::interface(11));
        // The explanation and the watcher's note share this place; amber marks the note.
        painter->setPen(tool.data_.agentNote ? NotchPalette::amber() : NotchPalette::muted());
        painter->setClipRect(body);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter->drawText(body, capped(explanation), option);
        painter->restore();
    }
    spot(QStringLiteral("agents.offer.text"), body, explanation, {}, {}, QAccessible::StaticText);
    const QString turnOn = QStringLiteral("Turn On Usage");
    const qreal width = textWidth(turnOn, agentButtonFont()) + 24;
    // The press asks the host to turn usage on and leaves the view alone until new data arrives.
    agentButton(QStringLiteral("agents.turnOnUsage"), QRectF(rect.left(), body.bottom() + 8, width, 24), turnOn,
                NotchPalette::green(), {}, [self] { self->host_.perform(NotchWorkspaceAction::setAgentUsage(true)); });
}

// ---- The tool ----

NotchAgentsTool::NotchAgentsTool(NotchToolHost& host) : NotchToolTab(host)
{
    // Both timers are only set up here; updateTimers starts and stops them according to what
    // shows.
    elapsedTimer_.setInterval(1000);
    QObject::connect(&elapsedTimer_, &QTimer::timeout, [this] { tickElapsed(); });
    usageTimer_.setInterval(60'000);
    // Lays out everything once a minute, unlike the tick of each second: percentages and reset
    // times can change their width, and the header's controls move with them.
    QObject::connect(&usageTimer_, &QTimer::timeout, [this] {
        relayout();
        host_.repaintTool();
    });
}

// Returns the kept texts when id, command, detail and line count all match, and makes them anew
// otherwise. The reference stays good until a call for a different request replaces what is kept.
const NotchAgentsTool::CommandShown& NotchAgentsTool::commandShown(const AgentPermissionRequest& permission) const
{
    // A long command is made visible once per request, not on every snapshot.
    if (!commandShown_ || commandShown_->request != permission.id || commandShown_->command != permission.command
        || commandShown_->detail != permission.detail || commandShown_->lines != permission.commandLineCount)
        commandShown_ = CommandShown{permission.id, permission.command, permission.detail, permission.commandLineCount,
                                     Texts::visibleLines(Texts::commandText(permission)),
                                     Texts::commandTooltip(permission)};
    return *commandShown_;
}

QString NotchAgentsTool::commandTooltip(const AgentPermissionRequest& permission) const
{
    return commandShown(permission).tooltip;
}

// Points into data_.agents, so it must not be held across an update. Null when something other
// than a single session shows.
const AgentSession* NotchAgentsTool::focusedSession() const
{
    if (tab_.content != Content::focus || !tab_.focusedIndex)
        return nullptr;
    return &data_.agents.at(*tab_.focusedIndex);
}

// Takes a new snapshot and works out which parts look different, so an update that changes nothing
// visible asks for no repaint.
void NotchAgentsTool::update(const NotchWorkspaceData& data, const QSizeF& size)
{
    // Both looks have to be taken before the data is replaced, as they are built from the data and
    // tab in place at that moment.
    const HeaderLook header = headerLook();
    const ContentLook content = contentLook();
    const QSizeF sizeBefore = std::exchange(size_, size);
    data_ = data;
    relayout();
    // With a new size everything moves, and a held button is drawn in a way the looks do not
    // record. In both cases no list of parts is given, which is different from the empty list
    // below that says nothing changed.
    if (size != sizeBefore || pressed_) {
        updated_.reset();
        return;
    }
    updated_ = QList<QRectF>();
    if (headerLook() != header)
        updated_->append(QRectF(0, 0, size_.width(), NotchChrome::toolHeaderHeight));
    if (contentLook() != content)
        updated_->append(contentArea());
}

// Begins right below the header and includes the gap under it, so the lean of a note or card into
// that gap is repainted along with the content.
QRectF NotchAgentsTool::contentArea() const
{
    // The notes' tilt and the unfolded command's frame reach a little beyond the area.
    return QRectF(0, NotchChrome::toolHeaderHeight, size_.width(),
                  NotchChrome::toolHeaderBottom + contentHeight)
        .adjusted(-4, 0, 4, 4);
}

// Gathers what the header shows. The tab knows its chips as indices only, so the agent's kind and
// the waiting dot are added: another session at the same index would otherwise compare equal and
// keep the old logo.
NotchAgentsTool::HeaderLook NotchAgentsTool::headerLook() const
{
    HeaderLook look{tab_, {}, {}};
    // Left empty while no meters show, so a change in usage does not repaint a header without
    // them.
    if (tab_.controls.contains(Control::meterRow))
        look.meters = Texts::chips(data_, wallNow());
    for (const qsizetype index : tab_.chips) {
        const AgentSession& session = data_.agents.at(index);
        look.switcher.append({session.kind, session.permission.has_value()});
    }
    return look;
}

// Gathers what the current page draws, for comparison before and after an update. Anything new
// that a page draws from the data has to be added here, or an update that changes it would leave
// the old drawing in place.
NotchAgentsTool::ContentLook NotchAgentsTool::contentLook() const
{
    ContentLook look;
    look.content = tab_.content;
    const QDateTime now = wallNow();
    switch (tab_.content) {
    case Content::usageNote: look.usageNote = Texts::usageNote(data_, now); break;
    case Content::usageOffer:
        look.offer = Texts::offerText(data_);
        look.offerIsNote = data_.agentNote.has_value();
        break;
    case Content::setup: look.setup = Texts::setup(data_, data_.agents.isEmpty()); break;
    case Content::focus: {
        const AgentSession* session = focusedSession();
        if (!session)
            break;
        const std::optional<QString> note = data_.agentSessionNote && data_.agentSessionNote->session == session->id
                                                ? std::optional(data_.agentSessionNote->text)
                                                : std::nullopt;
        look.kinds = {session->kind};
        look.title = {session->title, Texts::showTitle(*session).value_or(QString()), Texts::focusProgress(*session),
                      Texts::elapsed(*session, now).value_or(QString())};
        look.rows = Texts::focusRows(*session, note);
        // The number of lines appears in the detail and in the title of the button that unfolds
        // it.
        if (session->permission)
            look.title.append(QString::number(Texts::commandLines(*session->permission)));
        look.unfolded = unfolded_;
        break;
    }
    case Content::cards:
        for (const qsizetype index : tab_.cards) {
            const AgentSession& session = data_.agents.at(index);
            look.cards.append({Texts::card(session), Texts::elapsed(session, now).value_or(QString())});
            look.kinds.append(session.kind);
        }
        break;
    }
    return look;
}

// The one way for presses to change the view. An equal state returns at once, and otherwise the
// layout is rebuilt before the repaint, because painting reads tab_ and the rectangles.
void NotchAgentsTool::setState(const Texts::ViewState& state)
{
    if (state == state_)
        return;
    state_ = state;
    relayout();
    host_.repaintTool();
}

// Brings everything derived from data_, state_ and size_ up to date. The order matters: the tab
// first, then the cleared rectangles, then the walk that fills them, then the fields that use
// them, and last the placing of the fields and the timers.
void NotchAgentsTool::relayout()
{
    tab_ = Texts::tab(data_, state_);
    replyRect_.reset();
    commandRect_.reset();
    elapsedAreas_.clear();
    QList<Spot> spots;
    // Measures without a painter. Besides the spots it fills replyRect_ and elapsedAreas_, which
    // is why both were cleared just before.
    walk(nullptr, &spots);
    spots_ = spots;

    // The reply field belongs to one session: another one starts it empty.
    const AgentSession* session = focusedSession();
    if (replyRect_ && session) {
        // Made when a reply row first shows and kept from then on; it is hidden when not needed.
        if (!reply_) {
            reply_ = new QLineEdit;
            reply_->setFrame(false);
            reply_->setAttribute(Qt::WA_MacShowFocusRect, false);
            reply_->setFont(PaperFonts::handwriting(15));
            QPalette palette = reply_->palette();
            palette.setColor(QPalette::Base, Qt::transparent);
            palette.setColor(QPalette::Text, PaperColors::text());
            palette.setColor(QPalette::PlaceholderText, PaperColors::ink(0.45));
            reply_->setPalette(palette);
            host_.adoptField(reply_);
            // The field is also the connection's context, so the connection ends with the field.
            QObject::connect(reply_, &QLineEdit::returnPressed, reply_, [this] { submitReply(); });
        }
        // A snapshot of the same session leaves a half-typed reply alone.
        if (replySession_ != session->id) {
            replySession_ = session->id;
            reply_->clear();
        }
        const QString placeholder = Texts::replyPlaceholder(*session);
        if (reply_->placeholderText() != placeholder)
            reply_->setPlaceholderText(placeholder);
    }
    // The unfolded command follows its request; a new request starts folded.
    const bool unfold = session && session->permission && unfolded_ == session->permission->id;
    if (!unfold)
        unfolded_.reset();
    if (unfold) {
        const QString& all = commandShown(*session->permission).all;
        if (!command_) {
            command_ = new QPlainTextEdit;
            command_->setReadOnly(true);
            command_->setFrameShape(QFrame::NoFrame);
            // Wrapped, so no part of a long line hides past the frame's edge.
            command_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            command_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            QFont mono = PaperFonts::interface(11);
            mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            mono.setStyleHint(QFont::Monospace);
            command_->setFont(mono);
            QPalette palette = command_->palette();
            palette.setColor(QPalette::Base, PaperColors::sheet());
            palette.setColor(QPalette::Text, PaperColors::red());
            command_->setPalette(palette);
            command_->setAccessibleName(QStringLiteral("The whole command"));
            host_.adoptField(command_);
        }
        // Setting the text anew would lose the reader's scroll position and selection, and
        // relayout runs with each snapshot, so it is done only for a different text.
        if (command_->toPlainText() != all)
            command_->setPlainText(all);
        // Over the note's rows above the decisions, which stay in reach.
        const QRectF content(0, NotchChrome::toolHeaderHeight + NotchChrome::toolHeaderBottom, size_.width(),
                             contentHeight);
        // 68 points high and starting 6 below the content's top, so it ends at 74 and its frame at
        // 77. The note's fourth row begins at 78 and stays uncovered.
        commandRect_ = QRectF(content.left() + 16, content.top() + 6, content.width() - 32, rowHeight * 3 - 10);
    }
    // After both rectangles are known: a field whose rectangle is missing gets hidden here.
    placeFields();
    updateTimers();
}

// Turns the rectangles from the tool's coordinates into the host's by adding its origin. The
// geometry is set even before the tool has settled, so a field is in its place when it becomes
// visible.
void NotchAgentsTool::placeFields()
{
    const QPointF origin = host_.toolOrigin();
    if (reply_) {
        const bool show = shown_ && replyRect_.has_value();
        if (show)
            reply_->setGeometry(replyRect_->translated(origin).toAlignedRect());
        // Hidden until the tool has settled; renderFields can draw the field's picture in the
        // meantime.
        reply_->setVisible(show && settled_);
    }
    if (command_) {
        const bool show = shown_ && commandRect_.has_value();
        if (show)
            command_->setGeometry(commandRect_->translated(origin).toAlignedRect());
        command_->setVisible(show && settled_);
    }
}

// Repeated calls with the same value do nothing, so a view in use is not reset by them.
void NotchAgentsTool::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    if (shown) {
        // Each showing starts afresh: the cards, no setup page, no usage view.
        state_ = {};
        unfolded_.reset();
        // Forgets whose reply was typed, so the draft of an earlier showing does not come back.
        replySession_.clear();
        if (reply_)
            reply_->clear();
        pressed_.reset();
        relayout();
    } else {
        // Hiding needs no new layout: the fields are hidden and the timers stopped, as both look
        // at shown_.
        placeFields();
        updateTimers();
    }
}

// Affects just whether the fields are visible, so the layout is kept.
void NotchAgentsTool::setSettled(bool settled)
{
    settled_ = settled;
    placeFields();
}

// Called at the end of each layout and when the tab hides. A turn that has come to rest may keep
// the timer running, but its text no longer changes and tickElapsed then repaints nothing.
void NotchAgentsTool::updateTimers()
{
    // Only what shows ticks, and only while it shows.
    bool elapsed = false;
    if (shown_) {
        if (tab_.content == Content::focus && tab_.focusedIndex)
            elapsed = data_.agents.at(*tab_.focusedIndex).turnStartedAt.has_value();
        else if (tab_.content == Content::cards) {
            for (const qsizetype index : std::as_const(tab_.cards))
                elapsed = elapsed || data_.agents.at(index).turnStartedAt.has_value();
        }
    }
    const bool usage = shown_
                       && (tab_.content == Content::usageNote || tab_.controls.contains(Control::meterRow));
    // Starts a timer only if it is not running. Starting an active timer begins its interval
    // again, and with snapshots arriving more often than once a second it would never fire.
    if (elapsed != elapsedTimer_.isActive())
        elapsed ? elapsedTimer_.start() : elapsedTimer_.stop();
    if (usage != usageTimer_.isActive())
        usage ? usageTimer_.start() : usageTimer_.stop();
}

// Repaints the places where the elapsed text differs from the one last shown and leaves the layout
// untouched, which keeps the tick of each second cheap.
void NotchAgentsTool::tickElapsed()
{
    const QDateTime now = wallNow();
    for (ElapsedArea& area : elapsedAreas_) {
        // Looked up by id, as the area stores no pointer into the list of sessions. A session that
        // is gone is passed over.
        const auto session = std::find_if(data_.agents.cbegin(), data_.agents.cend(),
                                          [&](const AgentSession& s) { return s.id == area.session; });
        if (session == data_.agents.cend())
            continue;
        QString shown = Texts::elapsed(*session, now).value_or(QString());
        if (shown == area.shown)
            continue;
        // Remembered, so the next tick compares with what is on screen now.
        area.shown = std::move(shown);
        host_.repaintTool(area.rect);
    }
}

void NotchAgentsTool::submitReply()
{
    const AgentSession* session = focusedSession();
    if (!reply_ || !session)
        return;
    const std::optional<QString> text = Texts::replyToSend(reply_->text());
    // A blank reply is not sent, and the field keeps what was typed.
    if (!text)
        return;
    // The id is copied and the field cleared before the host is called. Should that call lead to
    // an update, the session pointer would no longer be good, and nothing here uses it afterwards.
    const QString id = session->id;
    reply_->clear();
    host_.perform(NotchWorkspaceAction::replyToAgent(id, *text));
}

void NotchAgentsTool::walk(QPainter* painter, QList<Spot>* spots) const
{
    // A new Walk for each pass, so detailCut starts as false and is set again from the text
    // actually laid out.
    const Walk walk{*this, painter, spots, wallNow()};
    walk.header(QRectF(0, 0, size_.width(), NotchChrome::toolHeaderHeight));
    const QRectF content(0, NotchChrome::toolHeaderHeight + NotchChrome::toolHeaderBottom, size_.width(),
                         contentHeight);
    switch (tab_.content) {
    case Content::usageNote: walk.usageNote(content); break;
    case Content::usageOffer: walk.usageOffer(content); break;
    case Content::setup: walk.setup(content); break;
    // Relies on the tab naming an index whenever its content is a single session.
    case Content::focus: walk.focus(content, data_.agents.at(*tab_.focusedIndex)); break;
    case Content::cards: walk.cards(content); break;
    }
    // Drawn after the note so that it covers the rows beneath. relayout sets the rectangle after
    // its own walk and clears it before the next one.
    if (painter && commandRect_) {
        // The unfolded command's frame, its scrolling text a field above it.
        painter->save();
        painter->setPen(QPen(PaperColors::ink(0.5), 1));
        painter->setBrush(PaperColors::sheet());
        painter->drawRoundedRect(commandRect_->adjusted(-3, -3, 3, 3), 4, 4);
        painter->restore();
    }
}

void NotchAgentsTool::paint(QPainter& painter, double now) const
{
    (void)now;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Passes no list, so painting leaves the spots, the reply rectangle and the elapsed areas as
    // relayout stored them.
    walk(&painter, nullptr);
    painter.restore();
}

// Draws pictures of the fields through the painter, whether or not the widgets are visible. Works
// in the tool's own coordinates, so the host's origin that placeFields adds is not wanted here.
void NotchAgentsTool::renderFields(QPainter& painter) const
{
    for (QWidget* field : {static_cast<QWidget*>(reply_.data()), static_cast<QWidget*>(command_.data())}) {
        if (!field)
            continue;
        const std::optional<QRectF>& place = field == reply_ ? replyRect_ : commandRect_;
        // A field made for an earlier layout may have no place in this one.
        if (!place)
            continue;
        painter.save();
        painter.translate(place->topLeft());
        // DrawChildren alone leaves out the widget's window background, so the paper painted
        // before shows through the reply field.
        field->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
}

// Returns the first spot with the key, or null. The pointer is good until the next relayout
// replaces the list.
const NotchAgentsTool::Spot* NotchAgentsTool::spot(const QString& key) const
{
    for (const Spot& spot : spots_) {
        if (spot.key == key)
            return &spot;
    }
    return nullptr;
}

bool NotchAgentsTool::mousePress(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return false;
    for (const Spot& spot : std::as_const(spots_)) {
        // Spots without a press are passed over, so a button inside a row that is only read still
        // takes the click.
        if (spot.press && spot.rect.contains(at)) {
            // Keeps the key and not the spot, because a relayout between press and release
            // replaces all spots. Nothing is performed until the release.
            pressed_ = spot.key;
            host_.repaintTool();
            return true;
        }
    }
    return false;
}

void NotchAgentsTool::mouseRelease(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    const std::optional<QString> pressed = pressed_;
    // Cleared before anything runs, so a relayout or repaint started by the press no longer draws
    // the button as held.
    pressed_.reset();
    host_.repaintTool();
    if (!pressed)
        return;
    // The same spot under the pointer, still there: a request withdrawn
    // under the pointer takes no stray decision.
    for (const Spot& spot : std::as_const(spots_)) {
        if (spot.key == *pressed && spot.rect.contains(at) && spot.press) {
            // A copy, because the press may call relayout, which replaces spots_ and would destroy
            // the function while it is still running.
            const std::function<void()> press = spot.press;
            press();
            return;
        }
    }
}

// Takes the first spot under the pointer that has a tooltip, so a row without one does not hide
// the tooltip of a button within it.
QString NotchAgentsTool::toolTip(const QPointF& at) const
{
    for (const Spot& spot : spots_) {
        if (!spot.toolTip.isEmpty() && spot.rect.contains(at))
            return spot.toolTip;
    }
    return {};
}

// Lists every spot in layout order, including those that are only read; just the ones with a press
// can be activated.
QList<NotchAccessibleElement> NotchAgentsTool::accessibleElements() const
{
    QList<NotchAccessibleElement> elements;
    for (const Spot& spot : spots_) {
        NotchAccessibleElement element;
        element.key = spot.key;
        element.role = spot.role;
        element.name = spot.name;
        element.description = spot.toolTip;
        element.rect = spot.rect;
        if (spot.press) {
            // Found again by key when pressed, so an element kept by a
            // screen reader across snapshots presses what shows now.
            const QString key = spot.key;
            element.press = [this, key] {
                auto* self = const_cast<NotchAgentsTool*>(this);
                if (const Spot* now = self->spot(key); now && now->press) {
                    // Copied for the same reason as in mouseRelease: running it can replace the
                    // list that holds it.
                    const std::function<void()> press = now->press;
                    press();
                }
            };
        }
        elements << element;
    }
    return elements;
}

// A stop is either a spot, named by its key, or a field, given as a widget with an empty key.
QList<NotchTabStop> NotchAgentsTool::tabStops() const
{
    // Every control in reading order; the unfolded command before the
    // buttons under it, the reply field last, as its row is.
    QList<NotchTabStop> stops;
    const bool commandShown = command_ && commandRect_ && shown_;
    bool commandPlaced = false;
    for (const Spot& spot : spots_) {
        if (!spot.press)
            continue;
        // Fold is the first button recorded in the decisions row while a command is unfolded, so
        // the field goes in just before it.
        if (commandShown && !commandPlaced && spot.key == QLatin1String("agents.fold")) {
            stops << NotchTabStop{{}, command_.data()};
            commandPlaced = true;
        }
        stops << NotchTabStop{spot.key};
    }
    // Without a Fold button the command field still gets its stop, after the buttons.
    if (commandShown && !commandPlaced)
        stops << NotchTabStop{{}, command_.data()};
    if (reply_ && replyRect_ && shown_)
        stops << NotchTabStop{{}, reply_.data()};
    return stops;
}

// Counts the reply field alone, since the command field is read-only and typing there changes
// nothing.
bool NotchAgentsTool::isEditingText() const
{
    return reply_ && reply_->hasFocus();
}

// Includes the command field: its text cannot be edited but can be selected. Both need the focus,
// so a selection left behind in the other field does not count.
bool NotchAgentsTool::hasSelectedText() const
{
    return (reply_ && reply_->hasFocus() && reply_->hasSelectedText())
           || (command_ && command_->hasFocus() && command_->textCursor().hasSelection());
}

} // namespace pindle
