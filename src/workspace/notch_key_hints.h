#pragma once

#include "workspace/notch_workspace_tab.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace pindle {

// One keyboard hint at the foot of the expanded workspace: the key and what
// it does ("Enter", "run").
struct NotchKeyHint
{
    QString key;
    QString action;

    friend bool operator==(const NotchKeyHint&, const NotchKeyHint&) = default;
};

// The hints of a tab, its own first, then switching tabs and closing.
// `returnPastes`: Enter pastes the clip instead of copying it.
QList<NotchKeyHint> keyHints(NotchWorkspaceTab tab, bool returnPastes);

// What a screen reader says of the hint line: "Keyboard: Enter run, Esc close".
QString keyHintsAccessibleText(const QList<NotchKeyHint>& hints);

// The hints that fit on one line `width` wide once shrunk as far as 75 %:
// those at the front go whole rather than show cut in half (the last one
// always stays).
QList<NotchKeyHint> fittingKeyHints(const QList<NotchKeyHint>& hints, qreal width);

// Draws the fitting hints on one line at the trailing edge of `rect`,
// shrinking the line as far as 75 % when it does not fit.
void paintKeyHints(QPainter& painter, const QRectF& rect, const QList<NotchKeyHint>& hints);

// The hint line of a view, drawn as paintKeyHints draws it but measured and
// shaped once: a repaint that does not reach the line costs nothing, and
// one that does costs a copy of the kept picture, made again when the
// hints, the line's size, the fonts, the inks or the pixel density change.
class NotchKeyHintLine
{
public:
    void paint(QPainter& painter, const QRectF& rect, const QList<NotchKeyHint>& hints) const;
    // How many times the line was laid out and drawn afresh (for tests).
    quint64 linesMade() const { return linesMade_; }
    // Lets go of the kept picture; the next paint makes it again.
    void releasePicture()
    {
        look_ = Look{};
        picture_ = QPixmap();
    }
    qsizetype keptPictureBytes() const { return qsizetype(picture_.width()) * picture_.height() * 4; }

private:
    struct Look
    {
        QList<NotchKeyHint> hints;
        QSizeF size;
        QPointF offset; // the line's start within its first device pixel
        qreal ratio = 0;
        QFont keys;
        QFont actions;
        QColor ink;
        QColor muted;

        friend bool operator==(const Look&, const Look&) = default;
    };
    mutable Look look_;
    mutable QPixmap picture_;
    mutable quint64 linesMade_ = 0;
};

} // namespace pindle
