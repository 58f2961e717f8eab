/*
 * Draws the command page of the notepad's paper: a heading, a search field or key hint, and either
 * a grid of command cells, a note or an empty message. The model holds the state. Typing, cell
 * clicks and the back button change it, and its signals lead to refresh(), which reads it afresh
 * and hands the visible commands to rebuildCells(). That compares them with the cells on screen
 * and either swaps the grid at once or starts a reflow, which stepReflow() moves along and
 * finishReflow() settles. Cells on their way out are kept apart from the current ones until then,
 * so code that looks for the selection never meets them.
 */
#include "companion/notepad_command_content.h"

#include "paper/paper_painter.h"

#include "companion/notepad_model.h"
#include "paper/centered_rows_layout.h"
#include "paper/paper_button.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_search_field.h"
#include "paper/paper_symbol_button.h"
#include "paper/search_reflow.h"
#include "platform/reduce_motion.h"
#include "platform/screen_reader.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>

namespace pindle {

namespace {

// Where the paper's content lies on the 260 × 232 sheet.
constexpr int leadingInset = 36;
constexpr int trailingInset = 14;
// 260 - 36 - 14 leaves a column 210 wide, shared by the heading, search field, note and empty
// message.
constexpr int columnWidth = 260 - leadingInset - trailingInset;
constexpr int headerHeight = 42;
constexpr int headerGap = 4;
constexpr int searchTop = headerHeight + headerGap;
constexpr int searchHeight = 26;
// Works out to 42 + 4 + 26 + 4 = 76 from the top; a note starts 4 lower, at 80.
constexpr int resultsTop = searchTop + searchHeight + 4;
constexpr int noteTop = resultsTop + 4;
constexpr int gridOutset = 8;
constexpr qreal rowSpacing = 14;
constexpr QSize backSize{18, 20};
// Moves the back button out of the text column: from (36, 46 - 20) = (36, 26) to (12, 22). At 18 ×
// 20 it then ends at x 30, short of the column, and at y 42, level with the bottom of the heading.
constexpr QPoint backShift{-24, -4};

QLabel* makeLabel(QWidget* parent, const QFont& font, qreal opacity, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    // Titles and notes come from the model, so characters such as < or & have to appear as they
    // are rather than be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, PaperColors::ink(opacity));
    label->setPalette(colors);
    return label;
}

// What screen readers see of a cell: a button named by its command's title,
// hinted by its subtitle and shortcut, and selected while it is.
class CommandCellAccessible : public QAccessibleWidget
{
public:
    explicit CommandCellAccessible(CommandCell* cell) : QAccessibleWidget(cell, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Read from the cell at each query, so a reader told of a change gets the present value.
        s.selected = static_cast<CommandCell*>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Goes through click(), so a screen reader's press takes the same path as the mouse:
        // select the command, then run it.
        if (action == pressAction())
            static_cast<CommandCell*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

void installCellAccessibility()
{
    // The static initialiser runs on the first call and is skipped by later ones, so each cell can
    // call this from its constructor. The factory matches the class name with its namespace;
    // renaming either without changing the string would silently leave cells with Qt's ordinary
    // button interface. Returning null for other classes leaves them to the other factories.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String("pindle::CommandCell")) {
                if (auto* cell = qobject_cast<CommandCell*>(object))
                    return new CommandCellAccessible(cell);
            }
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

CommandCell::CommandCell(const CommandDescriptor& command, std::optional<QString> shortcut, QWidget* parent)
    : QAbstractButton(parent), command_(command), shortcut_(std::move(shortcut))
{
    setFixedSize(cellSize);
    setFocusPolicy(Qt::NoFocus); // keys go through the paper's model, not the cells
    setCursor(Qt::PointingHandCursor);
    setToolTip(command_.title.toHtmlEscaped());
    setAccessibleName(command_.title);
    setAccessibleDescription(spokenHint(command_, shortcut_));
    installCellAccessibility();
}

// Without a shortcut this is the subtitle alone. With one, "Lock the screen" and "Ctrl+L" give
// "Lock the screen. Shortcut Ctrl+L".
QString CommandCell::spokenHint(const CommandDescriptor& command, const std::optional<QString>& shortcut)
{
    if (!shortcut)
        return command.subtitle;
    return command.subtitle + QStringLiteral(". Shortcut ") + *shortcut;
}

void CommandCell::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    // Stored before readers are notified, because they may answer the event by asking for the
    // state at once.
    selected_ = selected;
    update();
    if (ScreenReader::isHeard()) {
        QAccessible::State changed;
        // In a state change event this flag says which state changed, not its new value, so it is
        // true when the cell is deselected as well.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        ScreenReader::notify(event);
    }
}

void CommandCell::setPresence(qreal presence)
{
    if (presence == presence_)
        return;
    presence_ = presence;
    update();
}

// Built anew at each paint from the command and the shortcut given at construction. A command
// without a short label shows its full title.
CommandTile CommandCell::tile() const
{
    CommandTile tile;
    tile.symbol = command_.systemImage;
    tile.glyph = command_.glyph;
    tile.label = command_.label.value_or(command_.title);
    tile.shortcut = shortcut_;
    tile.showsShortcut = true;
    tile.isOn = command_.isOn;
    tile.surface = CommandTile::Surface::paper;
    return tile;
}

void CommandCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (presence_ < 1) {
        // Arriving cells grow into place, leaving ones shrink away.
        const qreal scale = 0.5 + 0.5 * std::max(0.0, presence_);
        // Moving the origin to the centre before scaling, and back after, makes the cell grow
        // about its middle instead of its top left corner. At presence 0.5 it is drawn at 0.75 of
        // its size and half opaque; at 0 it would be half size but fully transparent.
        const QPointF centre = QRectF(rect()).center();
        painter.setOpacity(std::clamp(presence_, 0.0, 1.0));
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    if (selected_)
        painter.fillPath(PaperPainter::highlighterSwash(QRectF(rect()).adjusted(2, 2, -2, -2)), PaperColors::highlight(0.38));
    tile().paint(painter, QRectF(rect()), PaperColors::ink());
}

NotepadCommandContent::NotepadCommandContent(NotepadModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setFixedSize(paperSize);
    setAccessibleName(accessibleTitle());

    header_ = makeLabel(this, PaperFonts::handwriting(18, QFont::Bold), 1, Qt::AlignLeft | Qt::AlignBottom);
    header_->setGeometry(leadingInset, 0, columnWidth, headerHeight);
    header_->setAccessibleDescription(QStringLiteral("heading"));

    search_ = new PaperSearchField(searchName(), placeholderText(), this);
    search_->setGeometry(leadingInset, searchTop, columnWidth, searchHeight);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Stays true while the model handles the new query, so a selection change that typing
        // causes is not announced; the rollback restores the old value on return.
        const QScopedValueRollback typing(typingQuery_, true);
        model_.setQuery(text);
    });

    back_ = new PaperSymbolButton(QStringLiteral("chevron.left"), 11, QSizeF(backSize), 0.7, this);
    back_->setGeometry(QRect(QPoint(leadingInset, searchTop - backSize.height()) + backShift, backSize));
    back_->setAccessibleName(backName());
    back_->setToolTip(backTooltip());
    back_->setFocusPolicy(Qt::NoFocus);
    connect(back_, &QAbstractButton::clicked, this, [this] { model_.leaveChoices(); });

    note_ = makeLabel(this, PaperFonts::handwriting(15), 1, Qt::AlignLeft | Qt::AlignTop);
    note_->setWordWrap(true);
    details_ = new PaperButton(detailsTitle(), this);
    details_->setToolTip(QStringLiteral("Show what went wrong, in the tool's own words"));
    details_->setFocusPolicy(Qt::NoFocus);
    details_->hide();
    connect(details_, &QAbstractButton::clicked, this, [this] { model_.showNoteDetails(); });

    empty_ = makeLabel(this, PaperFonts::handwriting(15), 0.7, Qt::AlignCenter);
    empty_->setGeometry(leadingInset, resultsTop, columnWidth, searchHeight);
    empty_->setText(emptyText());

    // The animated value is the time elapsed in seconds, running evenly from 0 to the duration.
    // The curves are applied in stepReflow(), so an easing curve set here would bend them twice.
    reflow_.setStartValue(0.0);
    reflow_.setEndValue(SearchReflow::durationMs / 1000.0);
    reflow_.setDuration(SearchReflow::durationMs);
    connect(&reflow_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& seconds) { stepReflow(seconds.toDouble()); });
    connect(&reflow_, &QVariantAnimation::finished, this, &NotepadCommandContent::finishReflow);

    connect(&model_, &NotepadModel::queryChanged, this, &NotepadCommandContent::refresh);
    // Order matters: slots run in the order they were connected, so refresh() has marked the new
    // cell as selected by the time announceSelection() looks for it.
    connect(&model_, &NotepadModel::selectedIndexChanged, this, &NotepadCommandContent::refresh);
    connect(&model_, &NotepadModel::selectedIndexChanged, this, &NotepadCommandContent::announceSelection);
    connect(&model_, &NotepadModel::noteChanged, this, &NotepadCommandContent::refresh);
    connect(&model_, &NotepadModel::choosingChanged, this, &NotepadCommandContent::refresh);
    connect(&model_, &NotepadModel::resultsChanged, this, &NotepadCommandContent::refresh);
    // Comes last because it uses the child widgets made above; it fills the page from the model's
    // present state.
    refresh();
}

QAbstractButton* NotepadCommandContent::backButton() const
{
    return back_;
}

QAbstractButton* NotepadCommandContent::detailsButton() const
{
    return details_;
}

void NotepadCommandContent::setShortcutHints(const QHash<CommandID, QString>& hints)
{
    if (hints == shortcutHints_)
        return;
    shortcutHints_ = hints;
    // Forced, because a cell takes its shortcut at construction and the comparison in
    // rebuildCells() looks at commands alone: with the same commands showing, new hints would
    // otherwise be ignored.
    rebuildCells(model_.visibleResults(visibleRows), NotepadModel::columnCount(model_.results().size()), true);
}

void NotepadCommandContent::refresh()
{
    const std::optional<CommandDescriptor> choosing = model_.choosing();
    header_->setText(choosing ? choosing->title : headerText());
    back_->setVisible(choosing.has_value());
    // Among choices the search field gives way to the key hint.
    search_->setVisible(!choosing);
    showsHint_ = choosing.has_value();
    // Setting the text moves the cursor to the end, so it is left alone when it already matches,
    // as it does while the user edits in the middle of the query. setText() does not emit
    // textEdited, so this does not feed back into the model.
    if (search_->text() != model_.query())
        search_->setText(model_.query());

    const std::optional<QString> note = model_.note();
    const QList<CommandDescriptor> results = model_.results();
    note_->setVisible(note.has_value());
    if (note) {
        note_->setText(*note);
        // The wrapped height decides where the details button goes. A note 40 high starting at 80
        // has its bottom at 119, as QRect counts its last row, so the button lands at 127. If the
        // label gives no usable height, one search row (26) stands in.
        const int height = note_->heightForWidth(columnWidth);
        note_->setGeometry(leadingInset, noteTop, columnWidth, height > 0 ? height : searchHeight);
        details_->resize(details_->sizeHint());
        details_->move(leadingInset, note_->geometry().bottom() + 8);
    }
    details_->setVisible(note && !model_.noteDetails().isEmpty());
    empty_->setVisible(!note && results.isEmpty());
    // A note or an empty result clears the grid. The column count of 1 places nothing here, but it
    // is remembered and compared at the next rebuild.
    if (note || results.isEmpty())
        rebuildCells({}, 1, false);
    else
        rebuildCells(model_.visibleResults(visibleRows), NotepadModel::columnCount(results.size()), false);
    update();
}

void NotepadCommandContent::announceSelection()
{
    // Readers follow the keyboard's focus, which stays in the search field:
    // the selected cell is told as the new focus, or the move goes unheard.
    if (typingQuery_ || !isVisible())
        return;
    for (CommandCell* cell : std::as_const(cells_))
        if (cell->isSelected())
            ScreenReader::selectionMovedTo(QAccessible::queryAccessibleInterface(cell));
}

// A value set on this object wins over the shared setting, whichever way it points.
bool NotepadCommandContent::reducesMotion() const
{
    return reduceMotion_ ? *reduceMotion_ : ReduceMotion::shared().isOn();
}

// Makes the grid show the given commands in order, then marks the selected one. The grid is left
// as it is when the commands and column count are unchanged; force skips that check and also rules
// out animation, so each cell is made anew.
void NotepadCommandContent::rebuildCells(const QList<CommandDescriptor>& shown, int columns, bool force)
{
    // The size test also guards the loop, which indexes cells_ by positions in the new list.
    bool same = !force && columns == columns_ && shown.size() == cells_.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = cells_.at(i)->command() == shown.at(i);
    if (!same) {
        // On screen, cells that stay spring to their new places, new ones
        // grow in and the others shrink away; hidden or with reduced motion
        // the grid changes at once.
        const bool animate = !force && isVisible() && !reducesMotion() && !cells_.isEmpty();
        // Unlike finishReflow(), this drops the old targets without moving the cells to them, so
        // they stay where the interrupted reflow had brought them. Cells still shrinking from that
        // earlier change go at once.
        if (animate) {
            // A change in the middle of a reflow sets out from where the cells are now.
            reflow_.stop();
            from_.clear();
            to_.clear();
            for (CommandCell* cell : std::as_const(leaving_)) {
                cell->hide();
                cell->deleteLater();
            }
            leaving_.clear();
        } else {
            finishReflow();
        }
        // Filled only when animating; otherwise it stays empty and no old cell is reused.
        QHash<CommandID, CommandCell*> staying;
        if (animate)
            for (CommandCell* cell : std::as_const(cells_))
                staying.insert(cell->command().id, cell);

        QList<CommandCell*> cells;
        columns_ = columns;
        // The grid may reach 8 past the text column on both sides: it starts at x 28 and is 226
        // wide.
        const QRectF bounds(leadingInset - gridOutset, resultsTop, columnWidth + 2 * gridOutset,
                            height() - resultsTop);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const CommandDescriptor& command = shown.at(i);
            const QPoint place = CenteredRowsLayout::cellRect(int(i), int(shown.size()),
                                                              QSizeF(CommandCell::cellSize), columns, rowSpacing,
                                                              bounds)
                                     .topLeft()
                                     .toPoint();
            CommandCell* kept = staying.value(command.id);
            // The same id is not enough: if the command's title or on state, say, has changed, a
            // new cell grows in and the old one leaves.
            if (kept && kept->command() == command) {
                // Taken out once used, so an id listed twice cannot put one widget in two places.
                staying.remove(command.id);
                from_.insert(kept, kept->pos());
                to_.insert(kept, place);
                cells.append(kept);
                continue;
            }
            const auto hint = shortcutHints_.constFind(command.id);
            auto* cell = new CommandCell(
                command, hint == shortcutHints_.constEnd() ? std::nullopt : std::optional<QString>(*hint), this);
            cell->move(place);
            // Copied into the handler, since the command it came from belongs to a list that is
            // gone when the click arrives. Selecting comes before running, so the model already
            // points at this command when onRun is called.
            const CommandID id = command.id;
            connect(cell, &QAbstractButton::clicked, this, [this, id] {
                model_.selectCommand(id);
                if (onRun)
                    onRun(id);
            });
            if (animate)
                cell->setPresence(0);
            cell->show();
            cells.append(cell);
        }
        for (CommandCell* cell : std::as_const(cells_)) {
            if (cells.contains(cell))
                continue;
            // A click on a cell can scroll the grid: its cell goes once the click is over.
            if (animate) {
                // A shrinking cell still covers part of the grid; this lets clicks pass to what
                // lies beneath and keeps a command that is no longer listed from being run.
                cell->setAttribute(Qt::WA_TransparentForMouseEvents);
                leaving_.append(cell);
            } else {
                cell->hide();
                cell->deleteLater();
            }
        }
        cells_ = cells;
        if (animate)
            reflow_.start();
        else
            finishReflow();
    }
    // Done even when the grid was kept: a plain move of the selection reaches the cells here.
    // Cells whose state is unchanged return early and notify nobody.
    const std::optional<CommandDescriptor> selected = model_.selectedCommand();
    for (CommandCell* cell : std::as_const(cells_))
        cell->setSelected(selected && selected->id == cell->command().id);
}

void NotepadCommandContent::stepReflow(qreal seconds)
{
    const qreal spring = SearchReflow::springProgress(seconds);
    // Each staying cell is placed along the line from its start to its target: at a spring
    // progress of 0.5, a move from x 28 to x 88 stands at 58.
    for (auto it = to_.cbegin(); it != to_.cend(); ++it) {
        const QPointF from = from_.value(it.key());
        it.key()->move((from + (QPointF(it.value()) - from) * spring).toPoint());
    }
    // New cells are fully grown after 0.25 s. The larger value is kept so that a cell caught half
    // grown by a new reflow does not shrink back: one at 0.6 waits there until 0.15 s, then grows
    // on.
    const qreal arrived = std::min(1.0, seconds / 0.25);
    for (CommandCell* cell : std::as_const(cells_))
        if (cell->presence() < 1)
            cell->setPresence(std::max(cell->presence(), arrived));
    // Leaving cells fade faster, reaching 0 at 0.2 s, but the widgets remain until finishReflow()
    // removes them.
    const qreal left = std::max(0.0, 1 - seconds / 0.2);
    for (CommandCell* cell : std::as_const(leaving_))
        cell->setPresence(left);
}

// Brings the grid to its final state, whether the animation ran out, was cut short or never
// started; with nothing pending it changes nothing. Stopping midway does not emit finished, so
// this is not entered a second time from the stop below.
void NotepadCommandContent::finishReflow()
{
    if (reflow_.state() == QAbstractAnimation::Running)
        reflow_.stop();
    for (auto it = to_.cbegin(); it != to_.cend(); ++it)
        it.key()->move(it.value());
    from_.clear();
    to_.clear();
    for (CommandCell* cell : std::as_const(cells_))
        cell->setPresence(1);
    for (CommandCell* cell : std::as_const(leaving_)) {
        cell->hide();
        cell->deleteLater();
    }
    leaving_.clear();
}

void NotepadCommandContent::paintEvent(QPaintEvent*)
{
    if (!showsHint_)
        return;
    // Drawn rather than a label, so screen readers skip it.
    QPainter painter(this);
    painter.setFont(PaperFonts::interface(9.5, QFont::Medium));
    painter.setPen(PaperColors::ink(0.5));
    painter.drawText(QRect(leadingInset, searchTop, columnWidth, searchHeight - 4),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, choicesHint());
}

} // namespace pindle
