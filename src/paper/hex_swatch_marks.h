#pragma once

#include "system/hex_color.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QPlainTextEdit;
class QSyntaxHighlighter;
class QWidget;

namespace pindle {

// Colour swatches in an editable text: after every hex colour code in the
// editor, the space is widened by 14 points and a small swatch of the code's
// colour is drawn into it. Only the display changes: the text, its undo
// history and what the user copies stay exactly as typed, and text typed
// after a code is not widened. The swatches take no clicks, so a click on one
// places the caret as if it were not there.
class HexSwatchMarks : public QObject
{
    Q_OBJECT
public:
    // Attaches to the editor for its lifetime.
    explicit HexSwatchMarks(QPlainTextEdit* editor);
    ~HexSwatchMarks() override;

    struct Swatch
    {
        HexColor color;
        QRectF rect; // in the editor's viewport
    };
    // The swatches of the codes in view, where they are drawn.
    QList<Swatch> swatchRects() const;

    static constexpr qreal gapAfterCode = 14;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QPlainTextEdit> editor_;
    QSyntaxHighlighter* highlighter_;
    QWidget* overlay_;
    const QObject* viewport_; // compared with, never dereferenced
};

} // namespace pindle
