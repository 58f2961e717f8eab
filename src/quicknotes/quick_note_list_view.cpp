/*
 * Paints the notes as fixed-height rows from a snapshot and reports clicks as requests.
 * setSnapshot is the one way in: it starts the slide of moved rows, stores the new data, sets the
 * height and places the two buttons over the selected row. Clicks on rows or buttons emit signals
 * and leave the snapshot as it is, so nothing looks different until the owner sends a new one.
 * paintEvent leaves room for the buttons by reading their geometry, so placeButtons must have run
 * for the current snapshot and width.
 */
#include "quicknotes/quick_note_list_view.h"

#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/paper_symbol_button.h"
#include "paper/search_reflow.h"
#include "paper/swatched_text.h"
#include "quicknotes/quick_note_list_accessible.h"
#include "paper/symbol_icons.h"

#include <QAbstractButton>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pindle {

namespace {

// The delete button of the selected row: the trash, or "Delete?" in red
// while the note is armed.
class DeleteButton : public QAbstractButton
{
public:
    explicit DeleteButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Reached by Tab, not taken by a click.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Sets the tool tip and the accessible name for the resting state as well.
        setArmed(false);
    }
    void setArmed(bool armed)
    {
        armed_ = armed;
        // The help first: readers told of the new name read it with its own.
        setToolTip(armed ? QStringLiteral("Click again to delete this note (Ctrl+Del)")
                         : QStringLiteral("Delete this note (Ctrl+Del, twice)"));
        setAccessibleName(armed ? QStringLiteral("Confirm delete note") : QStringLiteral("Delete note"));
        updateGeometry();
        update();
    }
    bool isArmed() const { return armed_; }
    QSize sizeHint() const override
    {
        if (!armed_)
            return {16, 16};
        // Measured in the same font and with the same text that paintEvent draws; change both
        // together or the word gets cut off.
        const QFontMetricsF metrics(PaperFonts::handwriting(12, QFont::Bold));
        return QSizeF(metrics.horizontalAdvance(QStringLiteral("Delete?")) + 2, 16).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (armed_) {
            painter.setFont(PaperFonts::handwriting(12, QFont::Bold));
            painter.setPen(PaperColors::red());
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Delete?"));
        } else {
            SymbolIcons::paint(painter, QStringLiteral("trash"), rect(), 11, PaperColors::ink(0.75));
        }
        if (hasFocus()) {
            painter.setPen(QPen(PaperColors::ink(0.7), 1.2));
            painter.setBrush(Qt::NoBrush);
            // The inset of 0.6 is half the pen's width of 1.2, which keeps the outline inside the
            // button.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
        }
    }

private:
    bool armed_ = false;
};

QString shortDate(const QDateTime& date)
{
    // Converted to local time first, so the day shown is the user's own even for a time stored in
    // UTC.
    return QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d"));
}

} // namespace

QuickNoteListView::QuickNoteListView(QWidget* parent)
    : QWidget(parent)
    , pin_(new PaperSymbolButton(QStringLiteral("pin"), 11, QSizeF(16, 16), 0.75, this))
    , delete_(new DeleteButton(this))
    , reflow_(new SearchReflow(this))
{
    QuickNoteListAccessible::installFactory();
    setAccessibleName(QStringLiteral("Notes"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    pin_->setFocusPolicy(Qt::TabFocus);
    pin_->hide();
    delete_->hide();
    // The selected id is read at the time of the click, so the connection needs no change when the
    // selection moves to another row.
    connect(pin_, &QAbstractButton::clicked, this, [this] {
        if (snapshot_.selectedID)
            Q_EMIT pinRequested(*snapshot_.selectedID);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (snapshot_.selectedID)
            Q_EMIT deleteRequested(*snapshot_.selectedID);
    });
    // A frame of the slide needs no more than a repaint, because paintEvent asks reflow_ for the
    // current offsets.
    connect(reflow_, &SearchReflow::frame, this, [this] { update(); });
}

void QuickNoteListView::setSnapshot(Snapshot snapshot)
{
    // Rows move to their new places with a spring when the listed notes change.
    bool listChanged = snapshot.notes.size() != snapshot_.notes.size();
    // Compares ids place by place, so a reordering counts as a change while an edited title or a
    // new selection doesn't.
    for (qsizetype i = 0; !listChanged && i < snapshot.notes.size(); ++i)
        listChanged = snapshot.notes.at(i).id != snapshot_.notes.at(i).id;
    if (listChanged && isVisible()) {
        // Both maps hold resting tops, for example 52 for the row at index 2. They are built
        // before snapshot_ is replaced, since the old order is lost after that.
        QHash<QUuid, qreal> oldTops;
        QHash<QUuid, qreal> newTops;
        for (qsizetype i = 0; i < snapshot_.notes.size(); ++i)
            oldTops.insert(snapshot_.notes.at(i).id, qreal(i * rowHeight));
        for (qsizetype i = 0; i < snapshot.notes.size(); ++i)
            newTops.insert(snapshot.notes.at(i).id, qreal(i * rowHeight));
        reflow_->reflow(oldTops, newTops);
    }
    snapshot_ = std::move(snapshot);
    setFixedHeight(int(snapshot_.notes.size()) * rowHeight);
    // Called here as well as from resizeEvent, because a new selection among the same number of
    // notes changes no size.
    placeButtons();
    update();
}

QSize QuickNoteListView::sizeHint() const
{
    return {200, int(snapshot_.notes.size()) * rowHeight};
}

int QuickNoteListView::rowAt(int y) const
{
    const int row = y / rowHeight;
    // The check on y is needed because integer division rounds towards zero: -5 / 26 is 0 and
    // would otherwise hit the first row.
    return y >= 0 && row < snapshot_.notes.size() ? row : -1;
}

void QuickNoteListView::placeButtons()
{
    int selectedRow = -1;
    for (qsizetype i = 0; i < snapshot_.notes.size(); ++i) {
        if (snapshot_.selectedID == snapshot_.notes.at(i).id)
            selectedRow = int(i);
    }
    // Also the case when the selected note isn't among those listed, for example because a search
    // leaves it out.
    if (selectedRow < 0) {
        pin_->hide();
        delete_->hide();
        return;
    }
    const QuickNote& note = snapshot_.notes.at(selectedRow);
    auto* deleteButton = static_cast<DeleteButton*>(delete_);
    // Arming comes before the size is read below, since "Delete?" has a different width from the
    // trash. The cast holds because the constructor makes delete_ a DeleteButton.
    deleteButton->setArmed(snapshot_.pendingDeleteID == note.id);
    pin_->setSymbol(note.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
    pin_->setToolTip(note.isPinned ? QStringLiteral("Unpin (Ctrl+P)") : QStringLiteral("Pin to the top (Ctrl+P)"));
    pin_->setAccessibleName(note.isPinned ? QStringLiteral("Unpin note") : QStringLiteral("Pin note"));
    const int top = selectedRow * rowHeight + (rowHeight - 16) / 2;
    const QSize deleteSize = delete_->sizeHint();
    // The buttons are set from the right edge inwards. At a width of 200 the 16-point trash spans
    // 170 to 186, and after a gap of 6 the pin starts at 148; a wider "Delete?" pushes the pin
    // further left.
    int right = width() - 14;
    delete_->setGeometry(right - deleteSize.width(), top, deleteSize.width(), 16);
    right -= deleteSize.width() + 6;
    pin_->setGeometry(right - 16, top, 16, 16);
    pin_->show();
    delete_->show();
}

void QuickNoteListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // Takes one row more at either end of the dirty part, within the list: dirty from 52 to 77 is
    // row 2, so rows 1 to 3 are painted.
    const int first = std::max(0, dirty.top() / rowHeight - 1);
    const int last = std::min(int(snapshot_.notes.size()) - 1, dirty.bottom() / rowHeight + 1);
    const QFont dateFont = PaperFonts::handwriting(11);
    for (int i = first; i <= last; ++i) {
        const QuickNote& note = snapshot_.notes.at(i);
        const bool selected = snapshot_.selectedID == note.id;
        const qreal top = i * rowHeight + reflow_->offset(note.id);
        const QRectF row(0, top, width(), rowHeight);
        // Saved for each row so that its opacity doesn't carry over to the next one.
        painter.save();
        painter.setOpacity(reflow_->opacity(note.id));
        PaperPainter::paintRuledLines(painter, row);
        if (selected)
            painter.fillPath(PaperPainter::highlighterSwash(row.adjusted(30, 3, -8, -3)), PaperColors::highlight(0.3));

        qreal x = 36;
        if (note.isPinned) {
            SymbolIcons::paint(painter, QStringLiteral("pin.fill"), QRectF(x, top + 8, 10, 10), 9,
                               QColor::fromRgbF(0.75f, 0.2f, 0.15f));
            x += 10 + 6;
        }
        qreal right = width() - 14;
        if (selected) {
            // The selected row shows no date, and its title ends 4 points before the leftmost
            // button.
            right = std::min(pin_->geometry().left(), delete_->geometry().left()) - 4;
        } else {
            const QString date = shortDate(note.modifiedAt);
            const qreal dateWidth = QFontMetricsF(dateFont).horizontalAdvance(date);
            painter.setFont(dateFont);
            painter.setPen(PaperColors::ink(0.55));
            painter.drawText(QRectF(right - dateWidth, top, dateWidth, rowHeight), Qt::AlignVCenter | Qt::AlignRight,
                             date);
            right -= dateWidth + 4;
        }
        const QFont titleFont = PaperFonts::interface(12.5, selected ? QFont::DemiBold : QFont::Normal);
        // In a very narrow list the space left can fall below zero, so it is held at 0.
        const PaperText title(note.displayTitle(), titleFont, std::max<qreal>(0, right - x),
                              PaperText::Options{1, Qt::ElideRight, true});
        title.draw(painter, QPointF(x, top + (rowHeight - title.size().height()) / 2), PaperColors::ink());
        painter.restore();
    }
}

void QuickNoteListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons hang from the right edge, so a new width moves them.
    placeButtons();
}

void QuickNoteListView::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(int(event->position().y()));
    if (row >= 0 && event->button() == Qt::LeftButton)
        Q_EMIT selectRequested(snapshot_.notes.at(row).id);
    QWidget::mousePressEvent(event);
}

} // namespace pindle
