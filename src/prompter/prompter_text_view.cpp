/*
 * Draws the script as one long text layout that slides under a fixed reading line. relayout()
 * breaks the text to the widget's width and notes the line each word starts on. setPosition()
 * merely asks for a repaint; paintEvent() turns the word position into a height through lineTop(),
 * shifts the layout by it and dims the words already read. The wheel moves nothing here: its
 * travel is handed to onScroll.
 */
#include "prompter/prompter_text_view.h"

#include "paper/paper_fonts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pindle {

const QColor PrompterTextView::readColor = QColor::fromRgbF(1, 1, 1, 0.32f);

PrompterTextView::PrompterTextView(PrompterScript script, QWidget* parent)
    : QWidget(parent), script_(std::move(script))
{
    PaperFonts::ensureLoaded();
    // The script is drawn: readers find it here, whole.
    setAccessibleName(QStringLiteral("Script"));
    setAccessibleDescription(script_.text);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The layout breaks lines only at line separators; each break becomes
    // one, character for character, so the words' ranges stay as they are.
    QString shown = script_.text;
    for (QChar& c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C)
            || c == QChar(0x85) || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    layout_.setText(shown);
    layout_.setFont(PaperFonts::interface(26, QFont::DemiBold));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    // The same layout is redrawn at a new offset as the position moves, so its shaping is kept
    // rather than redone for each paint.
    layout_.setCacheEnabled(true);
}

void PrompterTextView::setPosition(double position)
{
    if (position == position_)
        return;
    position_ = position;
    update();
}

void PrompterTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Line breaks depend on width alone, so a change of height keeps the layout.
    if (width() != laidOutWidth_) {
        relayout();
        update();
    }
}

void PrompterTextView::relayout()
{
    laidOutWidth_ = width();
    layout_.clearLayout();
    layout_.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(std::max<qreal>(1, laidOutWidth_));
        line.setPosition(QPointF(0, y));
        y += line.height() + lineSpacing;
    }
    layout_.endLayout();
    // Ranges ascend, so one forward walk places all the words. A word broken across lines counts
    // for the line holding its first character.
    wordLine_.assign(script_.ranges.size(), 0);
    int line = 0;
    for (qsizetype i = 0; i < script_.ranges.size(); ++i) {
        const int start = int(script_.ranges.at(i).location);
        while (line + 1 < layout_.lineCount() && layout_.lineAt(line + 1).textStart() <= start)
            ++line;
        wordLine_[i] = line;
    }
}

qreal PrompterTextView::wordLineTop(int word) const
{
    if (word < 0 || word >= int(wordLine_.size()) || layout_.lineCount() == 0)
        return 0;
    return layout_.lineAt(wordLine_[word]).y();
}

// Slides evenly from one line to the next instead of jumping. With words 4 to 7 on a line,
// position 6 gives (6 - 4) / (8 - 4) = 0.5, halfway to the line of word 8. On the last line
// holding words there is nothing to slide to, so the text rests there.
qreal PrompterTextView::lineTop(double position) const
{
    const int count = int(wordLine_.size());
    if (count == 0)
        return 0;
    const int i = std::clamp(int(std::trunc(position)), 0, count - 1);
    const int line = wordLine_[i];
    const qreal y = wordLineTop(i);
    int first = i;
    while (first > 0 && wordLine_[first - 1] == line)
        --first;
    int next = i + 1;
    while (next < count && wordLine_[next] == line)
        ++next;
    if (next >= count)
        return y;
    const double fraction = std::clamp((position - first) / double(next - first), 0.0, 1.0);
    return y + (wordLineTop(next) - y) * fraction;
}

void PrompterTextView::paintEvent(QPaintEvent*)
{
    if (script_.ranges.isEmpty())
        return;
    if (laidOutWidth_ != width())
        relayout();
    // Position 3.7 gives k = 3: words 0 to 2 are dimmed and word 3 stays white until it is passed.
    // The cap at the word count keeps the index k - 1 below valid.
    const int k = std::min(int(script_.words.size()), int(std::max(0.0, std::trunc(position_))));
    if (k != fadedUpTo_) {
        // The words read are drawn over in a dimmer ink, on the panel's black.
        fade_.clear();
        if (k > 0) {
            QTextLayout::FormatRange range;
            range.start = 0;
            range.length = int(script_.ranges.at(k - 1).end());
            range.format.setForeground(readColor);
            // The opaque black hides the white text drawn first, which would otherwise shine
            // through the translucent ink.
            range.format.setBackground(Qt::black);
            fade_ << range;
        }
        fadedUpTo_ = k;
    }
    const qreal offset = readingLineOffset - lineTop(position_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    painter.setClipRect(rect());
    // Only the lines in view are drawn.
    layout_.draw(&painter, QPointF(0, offset), fade_, QRectF(rect()));
}

void PrompterTextView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // Momentum events are swallowed, so the text stops when the fingers leave the touchpad.
    if (event->phase() == Qt::ScrollMomentum)
        return;
    qreal delta = 0;
    if (!event->pixelDelta().isNull())
        delta = event->pixelDelta().y();
    else
        delta = event->angleDelta().y() / 120.0 * 10;
    if (delta != 0 && onScroll)
        onScroll(delta / -6);
}

} // namespace pindle
