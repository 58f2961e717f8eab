/*
 * Draws the screenshot paper in one widget and handles its clicks, tooltips and accessible parts.
 * A single layout pass does both jobs: it rebuilds the list of hit areas with their labels and
 * closures, and it draws only when it is given a painter, so what is seen and what can be pressed
 * come from the same numbers. Model changes, new actions and queries run the pass without a
 * painter, a paint event runs it with one. The mouse and tooltip handlers read the list that the
 * last pass left behind.
 */
#include "screenshots/screenshot_paper_view.h"

#include "paper/paper_painter.h"
#include "paper/swatched_text.h"
#include "screenshots/screenshot_paper_accessible.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace pindle {

namespace {

// Room to the left of the text column. The header's symbol and the pencil beside the selected mode
// go there, both starting 24 left of the column and so 12 from the widget's edge.
constexpr double leadingInset = 36;
// The chooser's hint line is allowed to run across this margin; the other rows stop before it.
constexpr double trailingInset = 14;

// The four modes' symbols, drawn as simple line pictures.
void paintModeSymbol(QPainter& p, CaptureMode mode, const QRectF& r, const QColor& ink)
{
    // The pen, brush and antialiasing set here are undone at the end, so they don't leak into the
    // text drawn after the symbol.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.3);
    p.setBrush(Qt::NoBrush);
    // A cell of 16 by 16 leaves a box 13 wide and 9 high, which gives the symbols a screen's
    // proportions.
    const QRectF box = r.adjusted(1.5, 3.5, -1.5, -3.5);
    switch (mode) {
    case CaptureMode::area:
        // Dash lengths count in pen widths: at 1.3 wide, a dash is 2.6 long and a gap about 2.1.
        pen.setDashPattern({2, 1.6});
        p.setPen(pen);
        p.drawRect(box);
        break;
    case CaptureMode::window:
        p.setPen(pen);
        p.drawRoundedRect(box, 1.5, 1.5);
        p.drawLine(QPointF(box.left(), box.top() + 3), QPointF(box.right(), box.top() + 3));
        break;
    case CaptureMode::display:
        p.setPen(pen);
        // Moved up and shortened to make room for the stand: the screen ends 2 above the box's
        // bottom and the foot lies 1 below it.
        p.drawRoundedRect(box.adjusted(0, -1, 0, -2), 1.5, 1.5);
        p.drawLine(QPointF(box.center().x(), box.bottom() - 2), QPointF(box.center().x(), box.bottom() + 1));
        p.drawLine(QPointF(box.center().x() - 3, box.bottom() + 1), QPointF(box.center().x() + 3, box.bottom() + 1));
        break;
    case CaptureMode::text: {
        p.setPen(pen);
        // The length of each corner stroke. Eight of them make four corner brackets, and the two
        // lines after them form a T in the middle.
        const double c = 3;
        p.drawLine(box.topLeft(), box.topLeft() + QPointF(c, 0));
        p.drawLine(box.topLeft(), box.topLeft() + QPointF(0, c));
        p.drawLine(box.topRight(), box.topRight() + QPointF(-c, 0));
        p.drawLine(box.topRight(), box.topRight() + QPointF(0, c));
        p.drawLine(box.bottomLeft(), box.bottomLeft() + QPointF(c, 0));
        p.drawLine(box.bottomLeft(), box.bottomLeft() + QPointF(0, -c));
        p.drawLine(box.bottomRight(), box.bottomRight() + QPointF(-c, 0));
        p.drawLine(box.bottomRight(), box.bottomRight() + QPointF(0, -c));
        p.drawLine(QPointF(box.left() + 3.5, box.top() + 3), QPointF(box.right() - 3.5, box.top() + 3));
        p.drawLine(QPointF(box.center().x(), box.top() + 3), QPointF(box.center().x(), box.bottom() - 2.5));
        break;
    }
    }
    p.restore();
}

} // namespace

ScreenshotPaperView::ScreenshotPaperView(ScreenshotPaperModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    PaperFonts::ensureLoaded();
    ScreenshotPaperAccessible::installFactory();
    setAccessibleName(QStringLiteral("Screenshot"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events would come only while a button is held, and the cursor could
    // not change on hovering.
    setMouseTracking(true);
    // The layout runs at once and doesn't wait for the repaint, so a click or tooltip right after
    // a change already meets the new areas. With the view as the context object, the connections
    // end when it is destroyed.
    for (auto signal : {&ScreenshotPaperModel::contentChanged, &ScreenshotPaperModel::selectedModeIndexChanged,
                        &ScreenshotPaperModel::destinationChanged, &ScreenshotPaperModel::shotChanged,
                        &ScreenshotPaperModel::previewChanged, &ScreenshotPaperModel::noteChanged})
        connect(&model_, signal, this, [this] {
            layoutAndPaint(nullptr);
            update();
        });
}

void ScreenshotPaperView::setActions(ScreenshotPaperActions actions)
{
    // Stored before the layout, because the layout copies most of these closures into the hits;
    // the old hits would go on calling the old ones.
    actions_ = std::move(actions);
    layoutAndPaint(nullptr);
    update();
}

QString ScreenshotPaperView::modeTitle(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area:
        return QStringLiteral("Selected area");
    case CaptureMode::window:
        return QStringLiteral("Window");
    case CaptureMode::display:
        return QStringLiteral("Full display");
    case CaptureMode::text:
        return QStringLiteral("Text on screen");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString ScreenshotPaperView::destinationTitle(ScreenshotDestination destination)
{
    switch (destination) {
    case ScreenshotDestination::copy:
        return QStringLiteral("Copy");
    case ScreenshotDestination::save:
        return QStringLiteral("Save");
    case ScreenshotDestination::copyAndSave:
        return QStringLiteral("Copy & Save");
    }
    return {};
}

QString ScreenshotPaperView::hintLine(const std::optional<QString>& shortcut)
{
    QString line = QStringLiteral("↑↓ what · ←→ then · Enter capture");
    // A missing name and an empty one are treated alike, so the line never ends in a bare
    // separator.
    if (shortcut && !shortcut->isEmpty())
        line += QStringLiteral(" · ") + *shortcut;
    return line;
}

// What a screen reader says for the picture. The size is that of the capture in pixels, not of the
// smaller picture on the paper.
QString ScreenshotPaperView::previewDescription() const
{
    if (!model_.shot())
        return QStringLiteral("Screenshot preview");
    const QSize size = model_.shot()->pixelSize();
    return QStringLiteral("Screenshot preview, %1 by %2 pixels").arg(size.width()).arg(size.height());
}

QStringList ScreenshotPaperView::visibleButtons() const
{
    // The layout has to refill hits_, which is why const is cast away; without a painter nothing
    // is drawn.
    const_cast<ScreenshotPaperView*>(this)->layoutAndPaint(nullptr);
    QStringList labels;
    for (const Hit& hit : hits_)
        if (hit.role == QAccessible::Button)
            labels << hit.label;
    return labels;
}

const std::vector<ScreenshotPaperView::Hit>& ScreenshotPaperView::accessibleParts() const
{
    // Laid out anew on each call, so the parts match the present model and widget size. The caller
    // gets a reference to hits_ itself, and pointers to its elements end with the next layout.
    const_cast<ScreenshotPaperView*>(this)->layoutAndPaint(nullptr);
    return hits_;
}

// Finds a button by its exact label and runs its closure. True means that such a button is on the
// paper now, even when it has no closure to run.
bool ScreenshotPaperView::click(const QString& label)
{
    layoutAndPaint(nullptr);
    for (const Hit& hit : hits_) {
        if (hit.role == QAccessible::Button && hit.label == label) {
            if (hit.action)
                hit.action();
            return true;
        }
    }
    return false;
}

// Measures a title with its key name behind it, draws both when there is a painter, and adds the
// hit. x is the left edge, or the right edge when trailing is set; the result is the opposite
// edge, from which the next button of a row can be placed.
double ScreenshotPaperView::keyButton(QPainter* p, double x, double baseline, const QString& title, const QString& key,
                                      const QString& tip, std::function<void()> action, bool trailing)
{
    const QFont titleFont = PaperFonts::handwriting(14, QFont::Bold);
    const QFont keyFont = PaperFonts::interface(10, QFont::Medium);
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    // The 4 is the gap between title and key, so a button without a key gets no empty end.
    const double keyWidth = key.isEmpty() ? 0 : QFontMetricsF(keyFont).horizontalAdvance(key) + 4;
    const double width = titleWidth + keyWidth;
    const double left = trailing ? x - width : x;
    // Reaches from 16 above the baseline to 6 below it, whatever the fonts measure.
    const QRectF rect(left, baseline - 16, width, 22);
    if (p) {
        p->setFont(titleFont);
        p->setPen(PaperColors::ink());
        p->drawText(QPointF(left, baseline), title);
        if (!key.isEmpty()) {
            p->setFont(keyFont);
            p->setPen(PaperColors::ink(0.5));
            p->drawText(QPointF(left + titleWidth + 4, baseline), key);
        }
    }
    Hit hit{rect, title, tip, std::move(action)};
    if (!key.isEmpty())
        hit.hint = QStringLiteral("Shortcut ") + key;
    hits_.push_back(std::move(hit));
    return trailing ? left : left + width;
}

// Adds a part meant for screen readers: having neither closure nor tip, it takes no clicks and
// shows no tooltip.
void ScreenshotPaperView::spokenText(const QRectF& rect, const QString& label, const QString& hint,
                                     const QString& value)
{
    Hit text{rect, label, {}, {}, QAccessible::StaticText};
    text.hint = hint;
    text.value = value;
    hits_.push_back(std::move(text));
}

void ScreenshotPaperView::layoutAndPaint(QPainter* p)
{
    // Each pass starts from an empty list, so pointers and iterators into the earlier hits are
    // void from here on.
    hits_.clear();
    // In a widget of 300 by 200, the content runs from 36 to 286 across and from 0 to 192 down.
    const QRectF bounds = QRectF(rect()).adjusted(leadingInset, 0, -trailingInset, -8);
    const ScreenshotPaperContent& content = model_.content();
    const QColor ink = PaperColors::ink();
    // Wraps a closure so that the hit has an action even when the closure is empty; such a part
    // still gets the hand cursor and offers a press, which does nothing. The closure is copied, so
    // the hit keeps the one that was set at layout time.
    auto call = [](const std::function<void()>& f) {
        return [f] {
            if (f)
                f();
        };
    };

    // Header: 42 high, its text at the bottom.
    double y = bounds.top() + 42;
    // The chooser alone has this symbol; the other states are left through their Done or OK
    // button.
    if (content.kind == ScreenshotPaperContent::Kind::choosing) {
        const bool back = actions_.canGoBack;
        const QRectF box(bounds.left() - 24, y - 18, 18, 20);
        if (p)
            SymbolIcons::paint(*p, back ? QStringLiteral("chevron.left") : QStringLiteral("xmark"), box, 11,
                               PaperColors::ink(0.7));
        hits_.push_back(Hit{box, back ? QStringLiteral("Back to commands") : QStringLiteral("Close"),
                            back ? QStringLiteral("Back to commands (Esc)") : QStringLiteral("Close (Esc)"),
                            call(actions_.back)});
    }
    QString title = QStringLiteral("Take a screenshot");
    if (content.kind == ScreenshotPaperContent::Kind::problem)
        title = QStringLiteral("Hmm…");
    else if (content.kind != ScreenshotPaperContent::Kind::choosing)
        title = QStringLiteral("Got it!");
    const QFont titleFont = PaperFonts::handwriting(18, QFont::Bold);
    if (p) {
        p->setFont(titleFont);
        p->setPen(ink);
        p->drawText(QPointF(bounds.left(), y - 4), title);
    }
    // Text is drawn from its baseline, so the ascent is taken off to get the top of the area.
    spokenText(QRectF(bounds.left(), y - 4 - QFontMetricsF(titleFont).ascent(),
                      QFontMetricsF(titleFont).horizontalAdvance(title), QFontMetricsF(titleFont).height()),
               title, QStringLiteral("heading"));
    y += 4;

    switch (content.kind) {
    case ScreenshotPaperContent::Kind::choosing: {
        for (int i = 0; i < int(ScreenshotPaperModel::modes.size()); ++i) {
            const CaptureMode mode = ScreenshotPaperModel::modes[size_t(i)];
            const QRectF row(bounds.left(), y, bounds.width(), 26);
            if (p) {
                if (i == model_.selectedModeIndex()) {
                    const QString modeText = modeTitle(mode);
                    // A title 90 wide gives a swash of 16 + 8 + 90 + 8 = 122. The title starts at
                    // 28 and ends at 118, so the swash reaches 4 past it and doesn't fill the row.
                    const double w = 16 + 8 + QFontMetricsF(PaperFonts::handwriting(16)).horizontalAdvance(modeText) + 8;
                    p->save();
                    p->setRenderHint(QPainter::Antialiasing);
                    p->fillPath(PaperPainter::highlighterSwash(QRectF(row.left(), row.top() + 3, w, row.height() - 6)),
                                PaperColors::highlight(0.38));
                    p->restore();
                    p->save();
                    // The origin moves to the pencil's middle before the turn, so the pencil tilts
                    // in place and does not swing around the widget's corner.
                    p->translate(row.left() - 24 + 8, row.center().y());
                    p->rotate(-20);
                    SymbolIcons::paint(*p, QStringLiteral("pencil"), QRectF(-8, -8, 16, 16), 11, PaperColors::ink(0.75));
                    p->restore();
                }
                paintModeSymbol(*p, mode, QRectF(row.left() + 4, row.top() + 5, 16, 16), ink);
                p->setFont(PaperFonts::handwriting(16));
                p->setPen(ink);
                p->drawText(QRectF(row.left() + 28, row.top(), row.width() - 28, row.height()),
                            Qt::AlignVCenter | Qt::AlignLeft, modeTitle(mode));
            }
            // The whole width of the row can be pressed, and a press captures in this row's mode
            // at once, whichever row is selected. The closure reads actions_ when it runs, unlike
            // the copies that call() makes.
            Hit hit{row, modeTitle(mode), QStringLiteral("Captures ") + modeTitle(mode).toLower(), [this, mode] {
                        if (actions_.capture)
                            actions_.capture(mode);
                    }};
            // The tooltip's words serve as the spoken description too.
            hit.hint = hit.tip;
            hit.selectable = true;
            hit.selected = i == model_.selectedModeIndex();
            hits_.push_back(std::move(hit));
            y += 26;
        }
        // Destination row.
        double x = bounds.left();
        const QFont thenFont = PaperFonts::handwriting(14);
        if (p) {
            p->setFont(thenFont);
            p->setPen(PaperColors::ink(0.75));
            p->drawText(QRectF(x, y, 60, 26), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Then:"));
        }
        // The choices start 6 after the measured width of the label; the box of 60 it is drawn in
        // does not count.
        x += QFontMetricsF(thenFont).horizontalAdvance(QStringLiteral("Then:")) + 6;
        for (ScreenshotDestination destination : ScreenshotPaperModel::destinations) {
            const bool selected = destination == model_.destination();
            // The chosen title is bold and so has its own width. Each one is measured in the font
            // it is drawn in, and the titles after it move when the choice changes.
            const QFont font = PaperFonts::handwriting(13, selected ? QFont::Bold : QFont::Normal);
            const QString text = destinationTitle(destination);
            const double w = QFontMetricsF(font).horizontalAdvance(text) + 6;
            const QRectF box(x, y, w, 26);
            if (p) {
                p->setFont(font);
                p->setPen(selected ? ink : PaperColors::ink(0.6));
                p->drawText(box, Qt::AlignCenter, text);
                if (selected) {
                    QPainterPath capsule;
                    // The underline is inset by 3 on both sides, which takes back the 6 added to
                    // w, so it is as wide as the text. Its radius is half its height, for round
                    // ends.
                    capsule.addRoundedRect(QRectF(box.left() + 3, box.bottom() - 7.5, w - 6, 1.5), 0.75, 0.75);
                    p->fillPath(capsule, PaperColors::ink(0.6));
                }
            }
            Hit hit{box, text, {}, [this, destination] {
                        if (actions_.setDestination)
                            actions_.setDestination(destination);
                    }};
            hit.selectable = true;
            hit.selected = selected;
            hits_.push_back(std::move(hit));
            x += w + 6;
        }
        y += 26;
        if (p) {
            const QFont font = PaperFonts::interface(9.5, QFont::Medium);
            p->setFont(font);
            p->setPen(PaperColors::ink(0.5));
            // Widened by the right inset, so this one line may run to the widget's edge.
            const QRectF line(bounds.left(), y, bounds.width() + trailingInset, 20);
            QString hint = hintLine(actions_.shortcut);
            // A shortcut name too long for the paper's width is left out.
            if (QFontMetricsF(font).horizontalAdvance(hint) > line.width())
                hint = hintLine(std::nullopt);
            p->drawText(line, Qt::AlignBottom | Qt::AlignLeft, hint);
        }
        break;
    }
    case ScreenshotPaperContent::Kind::result: {
        // What goes below the picture (the note, the buttons) decides how
        // tall the picture may be on this small paper, at most 100.
        double below = 24 + 6;
        // Counts at most two lines of the note and a gap of 6, the same height the note is given
        // further down; the two have to stay in step.
        if (model_.note()) {
            const QFontMetricsF metrics(PaperFonts::handwriting(13));
            below += std::min(metrics.boundingRect(QRectF(0, 0, bounds.width(), 1000), Qt::TextWordWrap, *model_.note())
                                  .height(),
                              metrics.lineSpacing() * 2)
                     + 6;
        }
        // Measures the three buttons together before they are laid out: titles and key names as
        // joined strings, 3 gaps of 4 inside the buttons and 2 of 10 between them. The strings
        // have to follow the keyButton() calls below.
        const double buttonsWidth =
            QFontMetricsF(PaperFonts::handwriting(14, QFont::Bold))
                .horizontalAdvance(QStringLiteral("CopySave…Done"))
            + QFontMetricsF(PaperFonts::interface(10, QFont::Medium))
                  .horizontalAdvance(QStringLiteral("Ctrl+CCtrl+SEsc"))
            + 3 * 4 + 2 * 10;
        if (buttonsWidth > bounds.width())
            below += 22; // Done on a line of its own
        // With the bottom at 192, y at 46 and 68 needed below, the picture may be 78 high. When
        // less than 40 is left it still gets 40, at the cost of what comes after it.
        const double pictureHeight = std::clamp(bounds.bottom() - y - below, 40.0, 100.0);
        if (!model_.preview().isNull()) {
            const QImage& preview = model_.preview();
            // Pixels become points here: 400 by 200 pixels at a ratio of 2 are 200 by 100 points.
            const QSizeF points = QSizeF(preview.size()) / preview.devicePixelRatio();
            // The tighter side decides: 200 by 100 points in a space of 196 by 78 become 156 by
            // 78. A picture smaller than the space is enlarged to fill it.
            const QSizeF fitted =
                points.scaled(QSizeF(std::min(196.0, bounds.width()), pictureHeight), Qt::KeepAspectRatio);
            const QRectF box(bounds.left(), y, fitted.width(), fitted.height());
            if (p) {
                p->save();
                p->setRenderHint(QPainter::SmoothPixmapTransform);
                p->setRenderHint(QPainter::Antialiasing);
                p->translate(box.center());
                p->rotate(-1);
                // The origin now lies at the picture's centre, so the box is moved there to tilt
                // around its own middle. The hit added below keeps the upright box.
                const QRectF local = box.translated(-box.center());
                // The shadow goes first, 1 to the right and down, so the picture covers all but
                // its edge.
                p->fillRect(local.translated(1, 1), QColor(0, 0, 0, int(0.18 * 255)));
                p->drawImage(local, preview);
                p->setPen(QPen(PaperColors::ink(0.25), 0.5));
                p->drawRect(local);
                const QFont badgeFont = PaperFonts::interface(9.5, QFont::DemiBold);
                const QString badge = QStringLiteral("Edit Ctrl+E");
                const QSizeF text(QFontMetricsF(badgeFont).horizontalAdvance(badge), QFontMetricsF(badgeFont).height());
                // The badge sits 4 inside the lower right corner, with 6 beside the text and 2
                // above and below it. It is drawn in the turned coordinates and tilts with the
                // picture.
                const QRectF pill(local.right() - 4 - text.width() - 12, local.bottom() - 4 - text.height() - 4,
                                  text.width() + 12, text.height() + 4);
                QPainterPath capsule;
                capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
                p->fillPath(capsule, QColor(0, 0, 0, int(0.62 * 255)));
                p->setFont(badgeFont);
                p->setPen(Qt::white);
                p->drawText(pill, Qt::AlignCenter, badge);
                p->restore();
            }
            // The whole picture is the Edit button; the badge is just its visible sign and has no
            // area of its own.
            Hit hit{box, QStringLiteral("Edit"), QStringLiteral("Edit: draw, highlight, redact, add text or crop (Ctrl+E)"),
                    call(actions_.edit)};
            hit.spoken = previewDescription();
            hit.hint = QStringLiteral("Opens the screenshot in the editor");
            hits_.push_back(std::move(hit));
            // Inside the test for a preview: without one, y stays where it is and the note moves
            // up under the title.
            y += fitted.height() + 6;
        }
        if (model_.note()) {
            const QFont font = PaperFonts::handwriting(13);
            const QFontMetricsF metrics(font);
            // The height of 1000 lets the text wrap freely while it is measured; the box below
            // then limits it to two lines.
            const double wrapped =
                metrics.boundingRect(QRectF(0, 0, bounds.width(), 1000), Qt::TextWordWrap, *model_.note()).height();
            const QRectF box(bounds.left(), y, bounds.width(), std::min(wrapped, metrics.lineSpacing() * 2));
            if (p) {
                p->setFont(font);
                p->setPen(PaperColors::ink(0.85));
                p->drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *model_.note());
            }
            // A note that is cut on the paper is still passed on whole.
            spokenText(box, *model_.note());
            y += box.height() + 6;
        }
        // Copy and Save on the left, Done on the right; when the three do
        // not fit on one line (long key names), Done goes below.
        const double baseline = std::min(y + 16, bounds.bottom() - 4);
        double x = keyButton(p, bounds.left(), baseline, QStringLiteral("Copy"), QStringLiteral("Ctrl+C"),
                             QStringLiteral("Copy (Ctrl+C)"), call(actions_.copy));
        // x is the right edge of Copy here, and the result is the right edge of Save…, which
        // decides below whether Done still fits.
        x = keyButton(p, x + 10, baseline, QStringLiteral("Save…"), QStringLiteral("Ctrl+S"),
                      QStringLiteral("Save as PNG (Ctrl+S)"), call(actions_.save));
        const double doneWidth =
            QFontMetricsF(PaperFonts::handwriting(14, QFont::Bold)).horizontalAdvance(QStringLiteral("Done"))
            + QFontMetricsF(PaperFonts::interface(10, QFont::Medium)).horizontalAdvance(QStringLiteral("Esc")) + 4;
        // Decided from the real edge of Save…; the earlier sum served only to size the picture.
        const bool fits = x + 10 + doneWidth <= bounds.right();
        // Laid out from the right edge inwards. On a line of its own, Done goes 22 lower but stays
        // 2 above the bottom.
        keyButton(p, bounds.right(), fits ? baseline : std::min(baseline + 22, bounds.bottom() - 2),
                  QStringLiteral("Done"), QStringLiteral("Esc"), QStringLiteral("Done (Esc)"), call(actions_.done),
                  true);
        break;
    }
    case ScreenshotPaperContent::Kind::text: {
        const QFont font = PaperFonts::handwriting(13);
        const QFontMetricsF metrics(font);
        // The text read, plain, cut at the fifth line, with a swatch after
        // each colour code in it.
        PaperText::Options options;
        options.maxLines = 5;
        options.swatches = true;
        const PaperText shown(content.text, font, bounds.width(), options);
        if (p)
            shown.draw(*p, QPointF(bounds.left(), y), ink);
        const double height = shown.size().height();
        // The label names the part and the value carries the whole text, including the lines that
        // the drawing cuts off.
        spokenText(QRectF(bounds.left(), y, bounds.width(), height), QStringLiteral("Text that was read"), {},
                   content.text);
        y += height + 6;
        if (model_.note()) {
            // Here a note gets room for two lines whatever its length, while in the result state a
            // short one takes only the height it needs.
            const QRectF box(bounds.left(), y, bounds.width(), metrics.lineSpacing() * 2);
            if (p) {
                p->setFont(font);
                p->setPen(PaperColors::ink(0.85));
                p->drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *model_.note());
            }
            spokenText(box, *model_.note());
            y += metrics.lineSpacing() * 2 + 6;
        }
        keyButton(p, bounds.right(), std::min(y + 16, bounds.bottom() - 4), QStringLiteral("Done"),
                  QStringLiteral("Esc"), QStringLiteral("Done (Esc)"), call(actions_.done), true);
        break;
    }
    // Shows one message and one button: OK runs the same closure as Done in the other states.
    case ScreenshotPaperContent::Kind::problem: {
        const QFont font = PaperFonts::handwriting(14);
        const QString message = screenshotErrorMessage(content.error);
        // Measured at its final place, so the same rectangle serves for drawing and for the spoken
        // part.
        const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(bounds.left(), y, bounds.width(), 1000),
                                                                 Qt::TextWordWrap, message);
        if (p) {
            p->setFont(font);
            p->setPen(ink);
            p->drawText(measured, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, message);
        }
        spokenText(measured, message);
        y += measured.height() + 8;
        // No privacy settings to open on X11: only OK.
        keyButton(p, bounds.right(), std::min(y + 16, bounds.bottom() - 4), QStringLiteral("OK"), QStringLiteral("Esc"),
                  QStringLiteral("Esc"), call(actions_.done), true);
        break;
    }
    }
}

void ScreenshotPaperView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painting refreshes the hit areas as well, so they follow a new widget size with the repaint.
    layoutAndPaint(&painter);
}

void ScreenshotPaperView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // Works on a copy, because an action may change the model, and its signal rebuilds hits_ while
    // this loop and the closure are still in use.
    const std::vector<Hit> hits = hits_;
    for (const Hit& hit : hits) {
        // Parts without a closure are passed over, so text lying over a button does not swallow
        // the click. The first part that can act gets it, and no other.
        if (hit.action && hit.rect.contains(at)) {
            if (hit.action)
                hit.action();
            return;
        }
    }
}

void ScreenshotPaperView::mouseMoveEvent(QMouseEvent* event)
{
    bool over = false;
    for (const Hit& hit : hits_)
        over = over || (hit.action && hit.rect.contains(event->position()));
    // Texts have no closure, so the pointer stays an arrow over them.
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool ScreenshotPaperView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const Hit& hit : hits_) {
            // The position is in the widget's coordinates, like the hit areas; the global one is
            // needed for placing the tip. A part without a tip lets a later one at the same point
            // answer.
            if (hit.rect.contains(help->pos()) && !hit.tip.isEmpty()) {
                // QToolTip treats text that looks like markup as rich text; escaping keeps a tip's
                // characters from being read as tags.
                QToolTip::showText(help->globalPos(), hit.tip.toHtmlEscaped(), this);
                return true;
            }
        }
        // Away from the parts with a tip, one still showing is taken down, and the event counts as
        // handled all the same.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace pindle
