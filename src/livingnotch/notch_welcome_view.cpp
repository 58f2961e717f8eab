/*
 * Lays out and paints a welcome card below the notch, with a greeting page or a page of hints, and
 * turns clicks and keys into a NotchWelcomeChoice. The view holds no interaction state: its
 * layout() computes the geometry afresh from the step and bounds, and painting, hit testing and
 * keyboard buttons all read that result. The widget stores what present() hands it, builds a
 * short-lived view when it needs one, and keeps the pressed button's index between press and
 * release. Choices leave through the choose callback, and a new page arrives by another call to
 * present().
 */
#include "livingnotch/notch_welcome_view.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/one_line_text.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace pindle {

namespace {

// The card's paddings around the sheet and inside it.
constexpr qreal cardSide = 8;
constexpr qreal cardTop = 4;
constexpr qreal cardBottom = 8;
constexpr qreal contentSide = 18;

// Shared by makeButton, which sizes the rectangle, by paintButton, and by both pages' height
// totals in layout().
constexpr qreal buttonHeight = 24;
constexpr qreal buttonIconSpacing = 4;
constexpr qreal buttonIconSize = 11;

constexpr qreal helloSize = 40;
constexpr qreal helloTilt = -3; // degrees
constexpr qreal titleSize = 15;
constexpr qreal subtitleSize = 12;
constexpr qreal helloSpacing = 4;
constexpr qreal helloButtonsTop = 10;
// Counted in the greeting's total height but not filled by anything, so the block sits 6 units
// higher than exact centring would put it.
constexpr qreal helloBottom = 12;
constexpr qreal buttonSpacing = 8;

constexpr qreal hintSymbolSize = 20;
constexpr qreal hintSymbolHeight = 24;
constexpr qreal hintInnerSpacing = 6;
constexpr qreal hintSpacing = 14;
constexpr qreal hintTextSize = 11.5;
// Used by layout() to size the text rectangles and again by paint() to wrap the same text; both
// must use the same limit or lines would fall outside their rectangle.
constexpr int hintLines = 2;
constexpr qreal hintsSpacing = 12;

QFont buttonFont()
{
    return PaperFonts::interface(11, QFont::DemiBold);
}

QFont hintFont()
{
    return PaperFonts::interface(hintTextSize);
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

qreal textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Sizes a button at the origin; placeRow moves it into position later. The width is the label
// rounded up, plus 15 for an icon with its gap when there is a symbol, plus the padding twice: a
// label of 70.3 with an icon and padding 14 gives 71 + 15 + 28 = 114.
NotchWelcomeView::Button makeButton(const QString& title, const QString& symbol, bool trailing, bool filled,
                                    NotchWelcomeChoice choice, qreal sidePadding)
{
    NotchWelcomeView::Button button;
    button.title = title;
    button.symbol = symbol;
    button.trailingIcon = trailing;
    button.filled = filled;
    button.choice = choice;
    const qreal icon = symbol.isEmpty() ? 0 : buttonIconSize + buttonIconSpacing;
    button.rect = QRectF(0, 0, std::ceil(textWidth(title, buttonFont())) + icon + 2 * sidePadding, buttonHeight);
    return button;
}

// Places `buttons` side by side, centred on `centreX`, with their tops at `top`.
void placeRow(QList<NotchWelcomeView::Button>& buttons, qreal centreX, qreal top)
{
    // Widths 114 and 100 with the gap of 8 total 222, so the row starts 111 left of the centre and
    // the second button starts 11 right of it.
    qreal total = 0;
    for (const auto& b : buttons)
        total += b.rect.width();
    // The clamp keeps an empty list from contributing a negative gap.
    total += buttonSpacing * std::max<qsizetype>(0, buttons.size() - 1);
    qreal x = centreX - total / 2;
    for (auto& b : buttons) {
        b.rect.moveTopLeft({x, top});
        x += b.rect.width() + buttonSpacing;
    }
}

// Up to `lines` lines of `text` wrapped at `width`; the last one cut with
// "…" when the text goes on. Plain text only.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int lines)
{
    QStringList result;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Prefers to break between words, but lets a word wider than the column break inside rather
    // than run past it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // This is the last line allowed. The text is taken from here to its very end, not just to
        // this line's end, so elidedText can tell whether more follows; a remainder that fits
        // comes back without an ellipsis. With a limit of 2 this happens on the second line.
        if (result.size() == lines - 1) {
            const QString rest = text.mid(line.textStart());
            result << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        // A wrapped line can carry the space it broke at, which would push the centred text off to
        // one side.
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    // Both breaks leave the loop to here, so beginLayout() is matched by endLayout() even when the
    // text was cut.
    layout.endLayout();
    return result;
}

void paintButton(QPainter& painter, const NotchWelcomeView::Button& button, bool pressed)
{
    const QColor ink = PaperColors::text();
    QColor fill = button.filled ? ink : NotchPalette::withOpacity(ink, 0.1);
    const QColor text = button.filled ? PaperColors::sheet() : ink;
    // Pressing changes the fill alone; label and icon keep their colour.
    if (pressed)
        fill = NotchPalette::withOpacity(fill, fill.alphaF() * 0.75);
    painter.fillPath(ContinuousShapes::capsule(button.rect), fill);

    const QFont font = buttonFont();
    // Measured the same way as in makeButton, so centring label and icon together leaves the
    // button's side padding equal on both sides.
    const qreal labelWidth = std::ceil(textWidth(button.title, font));
    const qreal icon = button.symbol.isEmpty() ? 0 : buttonIconSize + buttonIconSpacing;
    qreal x = button.rect.center().x() - (labelWidth + icon) / 2;
    const auto drawIcon = [&](qreal left) {
        SymbolIcons::paint(painter, button.symbol, QRectF(left, button.rect.top(), buttonIconSize, buttonHeight),
                           buttonIconSize, text);
    };
    if (!button.symbol.isEmpty() && !button.trailingIcon) {
        drawIcon(x);
        x += icon;
    }
    // The extra unit is slack for the label's own box. The trailing icon is placed from labelWidth
    // without it, so the pair stays centred.
    OneLineText::shaped(button.title, font, labelWidth + 1)
        .draw(painter, QRectF(x, button.rect.top(), labelWidth + 1, buttonHeight), Qt::AlignLeft, text);
    if (!button.symbol.isEmpty() && button.trailingIcon)
        drawIcon(x + labelWidth + buttonIconSpacing);
}

} // namespace

NotchWelcomeView::NotchWelcomeView(NotchWelcomeStep step, qreal notchHeight,
                                   std::function<void(NotchWelcomeChoice)> choose)
    : step_(std::move(step)), notchHeight_(notchHeight), choose_(std::move(choose))
{
}

QString NotchWelcomeView::subtitleText()
{
    return QStringLiteral("Your tools live up here now. Point at the notch any time.");
}

// Gives symbol and sentence pairs in display order. An absent or empty wake text falls back to the
// tray menu sentence. The list has four entries, which layout() relies on when it divides the
// width by their number.
QList<std::pair<QString, QString>> NotchWelcomeView::hintTexts(const std::optional<QString>& wake)
{
    const QString wakes = wake && !wake->isEmpty() ? *wake + QStringLiteral(" wakes Pindle.")
                                                   : QStringLiteral("The tray menu wakes Pindle.");
    return {
        {QStringLiteral("cursorarrow.motionlines"), QStringLiteral("Point at the notch: Pindle peeks out.")},
        {QStringLiteral("hand.point.up.left.fill"), QStringLiteral("Click it for your tools.")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("Drop files on it to keep them.")},
        {QStringLiteral("keyboard"), wakes},
    };
}

// Computes the geometry for the current page without storing it, so callers must pass the same
// bounds to painting and hit testing for the two to agree. The order of laid.buttons matters: the
// index is what buttonAt returns and what the widget remembers as pressed.
NotchWelcomeView::Layout NotchWelcomeView::layout(const QRectF& bounds) const
{
    Layout laid;
    laid.bounds = bounds;
    const qreal spacer = std::max<qreal>(0, notchHeight_);
    // With bounds of 400 by 200 at the origin and a notch height of 32, the card starts at (8, 36)
    // and measures 384 by 156; the content then starts at 26 and is 348 wide.
    laid.card = QRectF(bounds.left() + cardSide, bounds.top() + spacer + cardTop, bounds.width() - 2 * cardSide,
                       bounds.height() - spacer - cardTop - cardBottom);
    laid.content = laid.card.adjusted(contentSide, 0, -contentSide, 0);
    const QRectF& c = laid.content;
    const qreal centreX = c.center().x();

    if (step_.page == NotchWelcomeStep::Page::hello) {
        const qreal helloHeight = lineHeight(PaperFonts::handwriting(helloSize));
        const qreal titleHeight = lineHeight(PaperFonts::interface(titleSize, QFont::DemiBold));
        const qreal subtitleHeight = lineHeight(PaperFonts::interface(subtitleSize));
        // This sum has to match the steps y takes below: three text heights, three spacings, the
        // extra gap above the buttons, the buttons and the bottom room. Changing one without the
        // other moves the block off its place.
        const qreal total = helloHeight + helloSpacing + titleHeight + helloSpacing + subtitleHeight + helloSpacing
                            + helloButtonsTop + buttonHeight + helloBottom;
        // When the content is lower than the total, the offset is negative and the block overflows
        // equally at top and bottom.
        qreal y = c.top() + (c.height() - total) / 2;
        laid.hello = QRectF(c.left(), y, c.width(), helloHeight);
        y += helloHeight + helloSpacing;
        laid.title = QRectF(c.left(), y, c.width(), titleHeight);
        y += titleHeight + helloSpacing;
        laid.subtitle = QRectF(c.left(), y, c.width(), subtitleHeight);
        y += subtitleHeight + helloSpacing + helloButtonsTop;
        laid.buttons = {
            makeButton(QStringLiteral("Take the Tour"), QStringLiteral("play.fill"), false, false,
                       NotchWelcomeChoice::tour, 14),
            makeButton(QStringLiteral("Get Started"), QStringLiteral("arrow.right"), true, true,
                       NotchWelcomeChoice::getStarted, 14),
        };
        placeRow(laid.buttons, centreX, y);
        return laid;
    }

    const auto texts = hintTexts(step_.wake);
    // Four columns share what the three gaps leave: a content width of 348 gives (348 - 42) / 4 =
    // 76.5, so columns start at 0, 90.5, 181 and 271.5 from the left.
    const qreal hintWidth = (c.width() - hintSpacing * (texts.size() - 1)) / texts.size();
    const QFont font = hintFont();
    qreal textHeight = 0;
    QList<QStringList> lines;
    for (const auto& [symbol, text] : texts) {
        lines << wrapped(text, font, hintWidth, hintLines);
        // The tallest hint sets the height for all columns, so the button row clears the longest
        // text while the symbols stay on one line.
        textHeight = std::max(textHeight, lines.last().size() * lineHeight(font));
    }
    const qreal total = hintSymbolHeight + hintInnerSpacing + textHeight + hintsSpacing + buttonHeight;
    const qreal top = c.top() + (c.height() - total) / 2;
    for (int i = 0; i < texts.size(); ++i) {
        Hint hint;
        hint.symbol = texts.at(i).first;
        hint.text = texts.at(i).second;
        const qreal x = c.left() + i * (hintWidth + hintSpacing);
        hint.symbolRect = QRectF(x, top, hintWidth, hintSymbolHeight);
        hint.textRect = QRectF(x, top + hintSymbolHeight + hintInnerSpacing, hintWidth,
                               lines.at(i).size() * lineHeight(font));
        laid.hints << hint;
    }
    laid.buttons = {makeButton(QStringLiteral("Got it"), QString(), false, true, NotchWelcomeChoice::done, 18)};
    placeRow(laid.buttons, centreX, top + hintSymbolHeight + hintInnerSpacing + textHeight + hintsSpacing);
    return laid;
}

void NotchWelcomeView::paint(QPainter& painter, const QRectF& bounds, std::optional<int> pressedButton) const
{
    const Layout laid = layout(bounds);
    // Bounds smaller than the paddings give the card a negative size. Leaving before save() keeps
    // the painter's save and restore calls paired.
    if (!ContinuousShapes::isDrawable(laid.card))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // A sheet of the mascot's paper, always in its own light colours.
    const QPainterPath sheet = PaperPainter::wobblyPaperPath(laid.card);
    painter.fillPath(sheet, PaperColors::sheet());
    // The inner save confines the sheet clip and the half opacity to the ruled lines; restore()
    // brings back the earlier clip and opacity before the text is drawn.
    painter.save();
    painter.setClipPath(sheet);
    painter.setOpacity(0.5);
    PaperPainter::paintRuledLines(painter, laid.card);
    painter.restore();

    const QColor ink = PaperColors::text();
    if (step_.page == NotchWelcomeStep::Page::hello) {
        painter.save();
        // Moves the origin to the middle of the greeting and back, so the text turns about its own
        // centre; a negative angle tilts it anticlockwise.
        painter.translate(laid.hello.center());
        painter.rotate(helloTilt);
        painter.translate(-laid.hello.center());
        OneLineText::shaped(helloText(), PaperFonts::handwriting(helloSize), laid.hello.width())
            .draw(painter, laid.hello, Qt::AlignHCenter, ink);
        painter.restore();
        OneLineText::shaped(titleText(), PaperFonts::interface(titleSize, QFont::DemiBold), laid.title.width())
            .draw(painter, laid.title, Qt::AlignHCenter, ink);
        OneLineText::shaped(subtitleText(), PaperFonts::interface(subtitleSize), laid.subtitle.width())
            .draw(painter, laid.subtitle, Qt::AlignHCenter, NotchPalette::withOpacity(ink, 0.7));
    } else {
        const QFont font = hintFont();
        for (const Hint& hint : laid.hints) {
            SymbolIcons::paint(painter, hint.symbol, hint.symbolRect, hintSymbolSize, ink);
            painter.setFont(font);
            painter.setPen(ink);
            qreal y = hint.textRect.top();
            // Wrapped again with the font, width and line limit layout() used, so the number of
            // lines matches the height of textRect.
            for (const QString& line : wrapped(hint.text, font, hint.textRect.width(), hintLines)) {
                // Plain text: drawn as it stands, never read as markup.
                painter.drawText(QRectF(hint.textRect.left(), y, hint.textRect.width(), lineHeight(font)),
                                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
                y += lineHeight(font);
            }
        }
    }
    // An empty pressedButton compares unequal to each index, so nothing is then drawn as pressed.
    for (int i = 0; i < laid.buttons.size(); ++i)
        paintButton(painter, laid.buttons.at(i), pressedButton == i);
    painter.restore();
}

// Takes a layout already computed, so a caller can look up the hit button's choice in the same
// layout afterwards. The gap between buttons belongs to neither.
std::optional<int> NotchWelcomeView::buttonAt(const Layout& layout, QPointF point) const
{
    for (int i = 0; i < layout.buttons.size(); ++i)
        if (layout.buttons.at(i).rect.contains(point))
            return i;
    return std::nullopt;
}

// Chooses at once, without the press and release pairing the widget applies. The result tells
// whether a button was hit, and is true even when no callback is set.
bool NotchWelcomeView::click(const QRectF& bounds, QPointF point) const
{
    const Layout laid = layout(bounds);
    const std::optional<int> hit = buttonAt(laid, point);
    if (!hit)
        return false;
    if (choose_)
        choose_(laid.buttons.at(*hit).choice);
    return true;
}

namespace {

// A button of the card as the keyboard and screen readers see it: it lies
// over the button the card paints, lets the pointer through to the card, and
// draws only a ring while the keyboard is on it.
class WelcomeKeyButton : public QAbstractButton
{
public:
    WelcomeKeyButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        // The text is not painted here, but placeKeyButtons() reads it back to tell whether the
        // buttons still belong to the current page.
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PaperColors::text(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's 1.5 width so the stroke stays inside the widget. With the outset
        // of 2 that leaves about half a unit between ring and painted button.
        painter.drawPath(ContinuousShapes::capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter presses the button, as Space does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        // Keys the base class does not use, such as Escape on a button that is not held down, are
        // ignored there and travel on to the card's keyPressEvent.
        QAbstractButton::keyPressEvent(event);
    }
};

// The ring goes round the painted button with a little room.
constexpr qreal focusRingOutset = 2;

} // namespace

NotchWelcomeWidget::NotchWelcomeWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(NotchWelcomeView::titleText());
    hide();
}

NotchWelcomeView NotchWelcomeWidget::view() const
{
    // The callback reads the widget's choose when it is called, and captures this, so the view
    // must not outlive the widget. Without a step a default one stands in.
    return NotchWelcomeView(step_.value_or(NotchWelcomeStep{}), notchHeight_, [this](NotchWelcomeChoice choice) {
        if (choose)
            choose(choice);
    });
}

void NotchWelcomeWidget::present(const std::optional<NotchWelcomeStep>& step, qreal notchHeight, const QRectF& bounds,
                                 qreal shown, const QPainterPath& housing)
{
    // Compared before the members below are overwritten; afterwards the old values are gone.
    const bool changed = step != step_ || notchHeight != notchHeight_ || bounds != bounds_ || shown != shown_
                         || housing != housing_;
    housing_ = housing;
    // A held button is forgotten when the page changes, since its index would then mean another
    // button. A mere change of bounds or housing keeps it.
    if (step != step_)
        pressed_.reset();
    step_ = step;
    notchHeight_ = notchHeight;
    bounds_ = bounds;
    shown_ = shown;
    const bool visible = step_.has_value() && !bounds_.isEmpty() && shown_ > 0;
    if (visible != isVisible())
        setVisible(visible);
    // Runs even while the card is hidden, so that a cleared step also removes its keyboard
    // buttons.
    if (changed)
        placeKeyButtons();
    if (changed && visible)
        update();
}

void NotchWelcomeWidget::placeKeyButtons()
{
    QList<NotchWelcomeView::Button> buttons;
    if (step_ && !bounds_.isEmpty())
        buttons = view().layout(bounds_).buttons;
    QStringList titles;
    for (const NotchWelcomeView::Button& button : buttons)
        titles << button.title;
    QStringList shownTitles;
    for (const QAbstractButton* key : keyButtons_)
        shownTitles << key->text();
    // Titles identify the page: "Take the Tour" and "Get Started" against "Got it". If they match,
    // the existing buttons and their connections are kept and simply moved, so keyboard focus
    // survives a resize. Without a step both the new list and, after this block, keyButtons_ are
    // empty.
    if (titles != shownTitles) {
        // Another step: its own buttons, with the keyboard on the first when
        // it was on the card.
        const bool hadKeyboard = std::any_of(keyButtons_.begin(), keyButtons_.end(),
                                             [](const QAbstractButton* key) { return key->hasFocus(); });
        // The focus had to be read before this, because deleting a button takes its focus away.
        qDeleteAll(std::exchange(keyButtons_, {}));
        for (const NotchWelcomeView::Button& button : buttons) {
            auto* key = new WelcomeKeyButton(button.title, this);
            // Copied so the connection holds the value itself; the list it comes from is local to
            // this call.
            const NotchWelcomeChoice choice = button.choice;
            QObject::connect(key, &QAbstractButton::clicked, this, [this, choice] {
                if (choose)
                    choose(choice);
            });
            keyButtons_ << key;
        }
        for (int i = 1; i < keyButtons_.size(); ++i)
            setTabOrder(keyButtons_.at(i - 1), keyButtons_.at(i));
        if (hadKeyboard)
            focusFirstButton();
    }
    // Here keyButtons_ and buttons have the same length and order, whether just rebuilt or matched
    // by title, so one index serves both.
    for (int i = 0; i < keyButtons_.size(); ++i) {
        const QRectF ring = buttons.at(i).rect.adjusted(-focusRingOutset, -focusRingOutset, focusRingOutset,
                                                        focusRingOutset);
        // Rounds outwards to whole pixels, so the ring's widget is not cut smaller than the outset
        // asks.
        keyButtons_.at(i)->setGeometry(ring.toAlignedRect());
        // Children created after their parent is visible stay hidden until shown.
        keyButtons_.at(i)->show();
    }
}

QList<QAbstractButton*> NotchWelcomeWidget::keyButtons() const
{
    return keyButtons_;
}

void NotchWelcomeWidget::focusFirstButton()
{
    if (!keyButtons_.isEmpty())
        keyButtons_.first()->setFocus(Qt::OtherFocusReason);
}

// Qt passes Tab from a focused child up to its parent, so this also handles Tab pressed on one of
// the key buttons. Returning true reports that the focus was dealt with, which keeps it from
// leaving the card.
bool NotchWelcomeWidget::focusNextPrevChild(bool next)
{
    // Tab goes round the card's buttons only.
    const qsizetype count = keyButtons_.size();
    if (count == 0)
        return QWidget::focusNextPrevChild(next);
    qsizetype at = -1;
    for (qsizetype i = 0; i < count; ++i)
        if (keyButtons_.at(i)->hasFocus())
            at = i;
    // With two buttons, forward from index 1 gives (1 + 1) % 2 = 0 and backward from index 0 gives
    // (0 + 1) % 2 = 1. Adding count - 1 steps back without going negative. When none has the
    // focus, either direction starts at the first.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    keyButtons_.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NotchWelcomeWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape counts as choosing done, on either page. Without a step or a callback the key goes on
    // to the base class.
    if (step_ && event->key() == Qt::Key_Escape && choose) {
        choose(NotchWelcomeChoice::done);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotchWelcomeWidget::paintEvent(QPaintEvent*)
{
    if (!step_ || bounds_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp<qreal>(shown_, 0, 1));
    if (!housing_.isEmpty())
        painter.setClipPath(housing_);
    view().paint(painter, bounds_, pressed_);
}

void NotchWelcomeWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_.reset();
    // Presses count once the card is fully shown, not while it is still appearing.
    if (step_ && event->button() == Qt::LeftButton && shown_ >= 1) {
        const NotchWelcomeView card = view();
        pressed_ = card.buttonAt(card.layout(bounds_), event->position());
    }
    if (!pressed_) {
        // An ignored press goes on to the parent widget. An accepted one makes Qt send the release
        // here too, even if the pointer has left the button.
        event->ignore();
        return;
    }
    update();
}

void NotchWelcomeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Copied and cleared before choose runs, because the callback may call present() and change
    // this widget's state.
    const int pressed = *pressed_;
    pressed_.reset();
    update();
    const NotchWelcomeView card = view();
    const NotchWelcomeView::Layout laid = card.layout(bounds_);
    // The release must fall on the button that was pressed, judged by the layout as it is now;
    // sliding off or onto the other button chooses nothing.
    if (card.buttonAt(laid, event->position()) == pressed && choose)
        choose(laid.buttons.at(pressed).choice);
}

} // namespace pindle
