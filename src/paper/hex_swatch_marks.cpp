/*
 * Shows a colour swatch after each hex code of an editor without touching its text. A syntax
 * highlighter widens the spacing of a code's last character, and a transparent child of the
 * viewport paints into the gap this opens. Both find codes with HexColor::matches, so they agree
 * on where a code ends. The overlay asks swatchRects for fresh positions at every paint and stores
 * none, so scrolling or typing needs only a repaint, while the event filter keeps it as large as
 * the viewport.
 */
#include "paper/hex_swatch_marks.h"

#include "paper/swatched_text.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace pindle {

namespace {

// Widens the space after the last character of each code, in the layout only.
class SwatchKerning final : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Qt runs this again for a block whose text changed and drops its earlier formats, so a code
    // broken by an edit loses its gap by itself.
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat gap;
        gap.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        gap.setFontLetterSpacing(HexSwatchMarks::gapAfterCode);
        // Only the last character is formatted: a match at location 2 of length 7 widens character
        // 8.
        for (const HexColor::Match& match : HexColor::matches(text))
            setFormat(int(match.location + match.length - 1), 1, gap);
    }
};

class SwatchOverlay final : public QWidget
{
public:
    SwatchOverlay(const HexSwatchMarks& marks, QWidget* viewport) : QWidget(viewport), marks_(marks)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        resize(viewport->size());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const HexSwatchMarks::Swatch& swatch : marks_.swatchRects())
            if (swatch.rect.intersects(event->rect()))
                painter.drawImage(swatch.rect, swatchImage(swatch.color));
    }

private:
    const HexSwatchMarks& marks_;
};

} // namespace

// Qt parents own the pieces: the marks belong to the editor, the highlighter to its document, the
// overlay to its viewport. The overlay receives *this before all members are set, so its
// constructor may only store the reference.
HexSwatchMarks::HexSwatchMarks(QPlainTextEdit* editor)
    : QObject(editor), editor_(editor), highlighter_(new SwatchKerning(editor->document())),
      overlay_(new SwatchOverlay(*this, editor->viewport())), viewport_(editor->viewport())
{
    highlighter_->rehighlight(); // at once, not on the next turn of the event loop
    overlay_->show();
    editor->viewport()->installEventFilter(this);
    connect(editor, &QPlainTextEdit::updateRequest, overlay_, [this] { overlay_->update(); });
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, overlay_, [this] { overlay_->update(); });
}

HexSwatchMarks::~HexSwatchMarks() = default;

QList<HexSwatchMarks::Swatch> HexSwatchMarks::swatchRects() const
{
    QList<Swatch> swatches;
    if (!editor_)
        return swatches;
    const QRect visible = editor_->viewport()->rect();
    // Starting at the block under the top left corner keeps the cost to what is in view, however
    // long the document.
    for (QTextBlock block = editor_->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        QTextCursor start(block);
        if (editor_->cursorRect(start).top() > visible.bottom())
            break;
        for (const HexColor::Match& match : HexColor::matches(block.text())) {
            // The cursor goes before the last character, because the position after it lies beyond
            // the gap or, where the line wraps, on the next line.
            const int last = block.position() + int(match.location + match.length) - 1;
            QTextCursor cursor(editor_->document());
            cursor.setPosition(last);
            const QRect caret = editor_->cursorRect(cursor);
            // The last glyph's own width, without the gap widened after it.
            const qreal width =
                QFontMetricsF(editor_->font()).horizontalAdvance(block.text().at(match.location + match.length - 1));
            // With the caret at 100 and a glyph 8 wide, the gap runs from 108 to 122 and the
            // swatch from 110.5 to 119.5, leaving 2.5 on either side.
            const QRectF rect(caret.left() + width + 2.5, caret.center().y() + 0.5 - 4.5, 9, 9);
            swatches.append({match.color, rect});
        }
    }
    return swatches;
}

bool HexSwatchMarks::eventFilter(QObject* watched, QEvent* event)
{
    // Events also come while the editor is being destroyed, when it is no
    // longer a QPlainTextEdit: only the watched object itself is looked at.
    if (event->type() == QEvent::Resize && watched == viewport_)
        overlay_->resize(static_cast<QWidget*>(watched)->size());
    return QObject::eventFilter(watched, event);
}

} // namespace pindle
