/*
 * Builds the list of keyboard shortcuts and paints it as a centred card over a dimmed backdrop.
 * The height helpers give both the card's size and the step from one painted row to the next, so
 * measuring and painting must keep the same fonts, column widths and gaps. The card's rectangle is
 * not stored: it is worked out from the widget's size when the close button is placed, when a
 * press is tested and when the card is painted. Only the close button is a child widget; the texts
 * are painted, so the constructor also hands them to accessibility.
 */
#include "annotation/editor/annotation_shortcuts_panel.h"

#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/editor_key_texts.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/model/annotation_command.h"
#include "paper/paper_fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace pindle {

namespace P = EditorPalette;
namespace T = EditorKeyTexts;

namespace {

constexpr double cardPadding = 20;
constexpr double cardMargin = 30;
// The least width kept for the keys, so that the action texts of a column line up. A wider chip
// moves only its own row's text to the right.
constexpr double keyColumn = 74;
constexpr double rowSpacing = 5;
constexpr double gridRowSpacing = 18;

QFont keyFont()
{
    return PaperFonts::interface(11, QFont::DemiBold);
}

QFont actionFont()
{
    return PaperFonts::interface(11);
}

// Lays the text out line by line at the given width and adds up the line heights. Nothing is
// painted; the result only reserves room.
double wrappedHeight(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    double height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A narrow card can leave less than nothing for the action. At the smallest width of 200 a
        // column is 160 / 3, about 53.3; less 12, less 74 for the keys and less the gap of 8, that
        // is about -40.7, so 1 is used.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// The 10 added is 5 on either side, as the keys are drawn centred in the chip.
double keyChipWidth(const QString& keys)
{
    return QFontMetricsF(keyFont()).horizontalAdvance(keys) + 10;
}

// The taller of the key chip and the wrapped action text. paintEvent moves down by this same
// value, so a change to the chip's height or the gap of 8 has to be made in both places.
double rowHeight(const AnnotationShortcutItem& item, double columnWidth)
{
    const double keysWidth = std::max(keyColumn, keyChipWidth(item.keys));
    const double chip = QFontMetricsF(keyFont()).height() + 2;
    return std::max(chip, wrappedHeight(item.action, actionFont(), columnWidth - keysWidth - 8));
}

// The gap comes before each item, so a section without items is just as high as its title. The
// title font repeats the one in paintEvent.
double sectionHeight(const AnnotationShortcutSection& section, double columnWidth)
{
    double height = QFontMetricsF(PaperFonts::interface(10, QFont::Bold)).height();
    for (const AnnotationShortcutItem& item : section.items)
        height += rowSpacing + rowHeight(item, columnWidth);
    return height;
}

} // namespace

// The list is built at the first call and then kept, so the reference stays valid for callers that
// hold on to it, and the key texts and tool titles stay as they were at that call.
const QList<AnnotationShortcutSection>& annotationShortcutSections()
{
    static const QList<AnnotationShortcutSection> sections = [] {
        AnnotationShortcutSection tools{QStringLiteral("Tools"), {}};
        // One row for each entry of allAnnotationTools, so a tool added there also shows up here.
        for (AnnotationTool tool : allAnnotationTools)
            tools.items.append({QString(annotationToolKeyLetter(tool).toUpper()), annotationToolTitle(tool)});
        tools.items.append({QStringLiteral("Hold Space"), QStringLiteral("Hand: move a mark or pan")});
        const QString minus = QStringLiteral("\u2212");
        return QList<AnnotationShortcutSection>{
            tools,
            {QStringLiteral("Edit"),
             {{T::ctrl(QStringLiteral("Z")), QStringLiteral("Undo")},
              {T::ctrlShift(QStringLiteral("Z")), QStringLiteral("Redo")},
              {T::backspace(), QStringLiteral("Delete")},
              {T::ctrl(QStringLiteral("D")), QStringLiteral("Duplicate")},
              {QStringLiteral("\u2190 \u2191 \u2192 \u2193"), QStringLiteral("Nudge 1 px (Shift 10 px)")},
              {T::escape(), QStringLiteral("Cancel \u00B7 deselect")}}},
            {QStringLiteral("Style"),
             {{QStringLiteral("1 \u2013 6"), QStringLiteral("Colour")},
              {QStringLiteral("[  ]"), QStringLiteral("Thinner / thicker \u00B7 text size")},
              {QStringLiteral("Shift drag"), QStringLiteral("Square \u00B7 45\u00B0 arrow \u00B7 keep proportions")}}},
            {QStringLiteral("View"),
             {{T::ctrl(QStringLiteral("+")) + QStringLiteral("  ") + T::ctrl(minus),
               QStringLiteral("Zoom in / out (also + ") + minus + QStringLiteral(", pinch)")},
              {T::ctrl(QStringLiteral("0")) + QStringLiteral("  ") + T::shift(QStringLiteral("0")),
               QStringLiteral("Actual size")},
              {T::ctrl(QStringLiteral("9")) + QStringLiteral("  ") + T::shift(QStringLiteral("1")),
               QStringLiteral("Zoom to fit")},
              {QStringLiteral("Space drag"), QStringLiteral("Pan")}}},
            {QStringLiteral("Finish"),
             {{T::ctrl(QStringLiteral("C")), QStringLiteral("Copy image")},
              {T::ctrl(QStringLiteral("S")), QStringLiteral("Save PNG\u2026")},
              {T::ctrl(T::enter()), QStringLiteral("Copy and close")},
              {T::escape(), QStringLiteral("Close (twice if not exported)")},
              {QStringLiteral("?"), QStringLiteral("This list")}}},
        };
    }();
    return sections;
}

// Hands on a copy of the shared list, so both constructors leave the panel with a list of its own.
AnnotationShortcutsPanel::AnnotationShortcutsPanel(std::function<void()> close, QWidget* parent)
    : AnnotationShortcutsPanel(std::move(close), annotationShortcutSections(), parent)
{
}

AnnotationShortcutsPanel::AnnotationShortcutsPanel(std::function<void()> close,
                                                   QList<AnnotationShortcutSection> sections, QWidget* parent)
    : QWidget(parent), close_(std::move(close)), sections_(std::move(sections))
{
    // The card is drawn: readers get its title, and its list in words.
    setAccessibleName(QStringLiteral("Keyboard Shortcuts"));
    QStringList sectionWords;
    // as_const makes the loop use the const iterators, which do not detach the implicitly shared
    // list.
    for (const AnnotationShortcutSection& section : std::as_const(sections_)) {
        QStringList items;
        for (const AnnotationShortcutItem& item : section.items)
            items << item.action + QStringLiteral(": ") + item.keys;
        // Gives, for example, "Style. Colour: 1 – 6; Thinner / thicker · text size: [  ]; ...",
        // with the action before its keys.
        sectionWords << section.title + QStringLiteral(". ") + items.join(QStringLiteral("; "));
    }
    setAccessibleDescription(sectionWords.join(QStringLiteral(". ")));
    auto* button = new AnnotationIconButton(QStringLiteral("xmark"), QStringLiteral("Close (Esc)"), this, 22);
    // Calling an empty std::function throws, so a panel made without a close callback simply stays
    // open.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (close_)
            close_();
    });
    // Kept for resizeEvent, which gives the button its place; none is set here.
    closeButton_ = button;
}

// Sections fill rows of three, and a row is as high as its tallest section. Five sections make two
// rows: 2 × 20 padding, 22 for the title and 14 below it, the first row, a gap of 18 and the
// second row.
double AnnotationShortcutsPanel::cardHeight(double width) const
{
    const double inner = width - 2 * cardPadding;
    const double column = inner / 3;
    const auto& sections = sections_;
    double height = 2 * cardPadding + 22 + 14;
    // With five sections the row starts 0 and 3 are below 5 and 6 is not, so two rows are counted;
    // an empty list gives none.
    for (int row = 0; row * 3 < sections.size(); ++row) {
        double tallest = 0;
        // The 12 taken off is the space between neighbouring columns, and paintEvent takes off the
        // same.
        for (int c = 0; c < 3 && row * 3 + c < sections.size(); ++c)
            tallest = std::max(tallest, sectionHeight(sections[row * 3 + c], column - 12));
        height += tallest + (row > 0 ? gridRowSpacing : 0);
    }
    return height;
}

// Leaves 30 at each side within the limits of 200 and 820: a widget 1000 wide gets a card of 820,
// one of 600 gets 540, and one of 220 gets 200. The top never goes above 30, so a card too tall
// for the widget runs off the bottom and keeps its title in view.
QRectF AnnotationShortcutsPanel::cardRect() const
{
    const double width = std::min(820.0, std::max(200.0, this->width() - 2 * cardMargin));
    const double height = cardHeight(width);
    return QRectF((this->width() - width) / 2, std::max(cardMargin, (this->height() - height) / 2), width, height);
}

void AnnotationShortcutsPanel::resizeEvent(QResizeEvent*)
{
    const QRectF card = cardRect();
    // The 22 is the value the button was made with, so its right edge keeps the card's padding.
    closeButton_->move(int(card.right() - cardPadding - 22), int(card.top() + cardPadding));
}

void AnnotationShortcutsPanel::mousePressEvent(QMouseEvent* event)
{
    if (!cardRect().contains(event->position()) && close_)
        close_();
    // Presses on the card are accepted too; an ignored mouse event would go on to the parent
    // widget underneath.
    event->accept();
}

void AnnotationShortcutsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 89));
    const QRectF card = cardRect();
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 12, 12);
    // The shadow: the card's own shape moved down by 6 and painted first, so that only its edge
    // shows below the card.
    p.fillPath(cardPath.translated(0, 6), QColor(0, 0, 0, 60));
    p.fillPath(cardPath, P::panel());

    p.setPen(P::text());
    p.setFont(PaperFonts::interface(15, QFont::DemiBold));
    p.drawText(QRectF(card.left() + cardPadding, card.top() + cardPadding, card.width(), 22),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyboard Shortcuts"));

    const double inner = card.width() - 2 * cardPadding;
    const double column = inner / 3;
    const auto& sections = sections_;
    // The same 20 + 22 + 14 that cardHeight counts above the first row; the other 20 is left at
    // the bottom.
    double y = card.top() + cardPadding + 22 + 14;
    const QFontMetricsF keyMetrics(keyFont());
    for (int row = 0; row * 3 < sections.size(); ++row) {
        double tallest = 0;
        for (int c = 0; c < 3 && row * 3 + c < sections.size(); ++c) {
            const AnnotationShortcutSection& section = sections[row * 3 + c];
            const double x = card.left() + cardPadding + c * column;
            double sy = y;
            const QFont titleFont = PaperFonts::interface(10, QFont::Bold);
            p.setFont(titleFont);
            p.setPen(P::accent());
            // Text drawn at a point stands on its baseline, so the font's ascent is added to put
            // the top of the letters at sy.
            p.drawText(QPointF(x, sy + QFontMetricsF(titleFont).ascent()), section.title.toUpper());
            sy += QFontMetricsF(titleFont).height();
            for (const AnnotationShortcutItem& item : section.items) {
                sy += rowSpacing;
                const double chipWidth = keyChipWidth(item.keys);
                const QRectF chip(x, sy, chipWidth, keyMetrics.height() + 2);
                QPainterPath chipPath;
                chipPath.addRoundedRect(chip, 4, 4);
                p.fillPath(chipPath, P::whiteWithOpacity(0.10));
                p.setFont(keyFont());
                p.setPen(P::text());
                p.drawText(chip, Qt::AlignCenter, item.keys);
                const double keysWidth = std::max(keyColumn, chipWidth);
                const double actionWidth = column - 12 - keysWidth - 8;
                p.setFont(actionFont());
                // The height of 200 is only a box to wrap in; the step to the next row comes from
                // rowHeight. The text starts 1 lower because the chip is 2 higher than its centred
                // keys.
                p.drawText(QRectF(x + keysWidth + 8, sy + 1, actionWidth, 200), Qt::TextWordWrap | Qt::AlignLeft,
                           item.action);
                // With the width sectionHeight uses, so that sy ends at y plus that section's
                // measured height.
                sy += rowHeight(item, column - 12);
            }
            tallest = std::max(tallest, sy - y);
        }
        // cardHeight adds the gap before each row but the first; here it follows each row, and the
        // one after the last has no effect.
        y += tallest + gridRowSpacing;
    }
}

} // namespace pindle
