#pragma once

#include "clipboard/clip_entry.h"
#include "paper/swatched_text.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace pindle {

// One history entry as a row of the clipboard paper's list: the kind symbol
// or the image's thumbnail on its photo frame, the preview, a meta line with
// kind, app and age, the pin mark, and the star in the corner. The selected
// row is twice as tall, shows more of its content and offers its action
// buttons; an armed delete shows a red "Delete?" in place of the bin.
//
// A value laid out once for a width (its texts are measured then); the list
// draws it and asks it what lies under the pointer. It changes nothing: the
// list turns a hit part into the matching action.
class ClipRow
{
public:
    enum class Part { none, row, star, copy, paste, pin, deleteButton };

    struct State
    {
        bool isSelected = false;
        bool isConfirmingDelete = false;
        bool canPaste = false;
        bool operator==(const State&) const = default;
    };

    static constexpr qreal unselectedHeight = 52;
    static constexpr qreal selectedHeight = 104;
    static qreal heightFor(bool selected) { return selected ? selectedHeight : unselectedHeight; }

    ClipRow() = default;
    ClipRow(const ClipEntry& entry, State state, qreal width, const QDateTime& now);

    const ClipEntry& entry() const { return entry_; }
    const State& state() const { return state_; }
    qreal width() const { return width_; }
    qreal height() const { return heightFor(state_.isSelected); }

    // In the row's own coordinates (0, 0 at its top-left corner).
    Part hitTest(const QPointF& point) const;
    QRectF rectOf(Part part) const;
    // The action buttons shown, in their order (only on the selected row).
    QList<Part> buttons() const;
    // The square the icon or thumbnail sits in.
    QRectF iconRect() const { return iconRect_; }

    QString toolTip(Part part) const;
    QString accessibleName(Part part) const;
    // What a screen reader says for the row.
    const QString& accessibilityLabel() const { return accessibilityLabel_; }
    // The row's named actions, in order: the primary one ("Paste" or, without
    // a paste action, "Copy"), "Copy", "Pin"/"Unpin", "Add to Favorites"/
    // "Remove from Favorites", "Delete".
    QStringList actionNames() const;
    // Which closure an action name at an index runs.
    static Part actionPart(int index, const State& state);

    // The meta line (kind, app and age at the time the row was laid out).
    const QString& metaLine() const { return metaLine_; }
    // The preview as laid out, for tests.
    QString shownPreview() const { return preview_.shownText(); }
    QString shownDetail() const { return detail_.shownText(); }
    int previewLines() const { return preview_.lineCount() + detail_.lineCount(); }

    // Draws the row at the painter's origin. `thumbnail` is the decoded
    // thumbnail of an image entry, null until it has loaded.
    void paint(QPainter& painter, const QImage& thumbnail, Part hovered) const;

    // Colours of the rows.
    static QColor linkColor() { return QColor::fromRgbF(0.15f, 0.3f, 0.6f); }
    static QColor pinMarkColor() { return QColor::fromRgbF(0.75f, 0.25f, 0.2f, 0.8f); }

private:
    void layOutButtons(const QRectF& meta);

    ClipEntry entry_;
    State state_;
    qreal width_ = 0;
    QRectF iconRect_;
    QRectF textRect_;
    QRectF metaRect_;
    QRectF pinMarkRect_;
    QRectF starRect_;
    QList<QPair<Part, QRectF>> buttons_;
    PaperText preview_;
    PaperText detail_; // the second line of a link
    PaperText meta_;
    QString metaLine_;
    qreal detailTop_ = 0;
    QString accessibilityLabel_;
};

} // namespace pindle
