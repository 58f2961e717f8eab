/*
 * Builds the notes paper as one column of widgets and keeps it in step with the model and its
 * service. Input goes out first: a click or an edit calls the model or the service, which changes
 * its state and signals. The signals come back to the refresh methods, which read that state again
 * and rewrite the widgets. Writing the title and body raises their own change signals, so
 * updatingFields_ marks those writes, and shownID_ names the note the fields hold. The constructor
 * connects signals once the widgets exist and ends with a first refresh.
 */
#include "quicknotes/quick_notes_paper_view.h"

#include "paper/hex_swatch_marks.h"
#include "paper/paper_button.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_label.h"
#include "paper/paper_search_field.h"
#include "paper/paper_symbol_button.h"
#include "paper/symbol_icons.h"
#include "quicknotes/quick_note_list_view.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pindle {

namespace {

// Gives a text field the paper's look. The Base colour is cleared and auto-fill turned off
// together, because either one would paint a block over the sheet the host lays underneath.
void paintInk(QWidget* field, const QFont& font)
{
    field->setFont(font);
    QPalette colors = field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, PaperColors::ink());
    colors.setColor(QPalette::PlaceholderText, PaperColors::ink(0.45));
    colors.setColor(QPalette::Highlight, PaperColors::highlight(0.45));
    colors.setColor(QPalette::HighlightedText, PaperColors::ink());
    field->setPalette(colors);
    field->setAutoFillBackground(false);
}

// A small symbol drawn in ink, hidden from screen readers.
class SymbolLabel : public QWidget
{
public:
    SymbolLabel(QString symbol, qreal size, QColor color, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color))
    {
        // The box is 4 larger than the symbol, so size 11 gives a 15 by 15 widget with 2 to spare
        // on each side.
        setFixedSize(int(size + 4), int(size + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, symbol_, rect(), size_, color_);
    }

private:
    QString symbol_;
    qreal size_;
    QColor color_;
};

// The ruled divider under the list.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The rule starts 26 from the left and stops 10 short of the right edge: in a width of 400
        // it is 364 long, from 26 to 390.
        painter.fillRect(QRect(26, 0, width() - 26 - 10, 1), PaperColors::ink(0.25));
    }
};

// Return in a one-line field hands the keyboard on.
class ReturnWatcher : public QObject
{
public:
    // The parent only owns the watcher. It sees no keys until it is also installed as an event
    // filter on a field.
    ReturnWatcher(QObject* parent, std::function<void()> onReturn) : QObject(parent), onReturn_(std::move(onReturn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Key_Return is the main key and Key_Enter the keypad's. With Shift held, the press
            // goes on to the field as usual.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & Qt::ShiftModifier)) {
                onReturn_();
                // True stops the event here, so the field never handles this Return itself.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onReturn_;
};

} // namespace

// Text only: the hints bind no keys, so a changed shortcut has to be changed here too.
const QString QuickNotesPaperView::footerText = QStringLiteral("Ctrl+P pin   Esc back   saved on this computer");

// The model is held by reference and must outlive the view. Widgets are made first, then the tab
// order, then the connections, since the later steps use pointers that the earlier ones set.
QuickNotesPaperView::QuickNotesPaperView(QuickNotesPaperModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    // Comes before the first label asks PaperFonts for a font.
    PaperFonts::ensureLoaded();
    setAccessibleName(QStringLiteral("Quick notes"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* headerRow = new QWidget(this);
    // Fixed rows here, in the search and in the footer leave the spare height to the stretching
    // parts below.
    headerRow->setFixedHeight(42);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(4, 0, 14, 0);
    header->setSpacing(8);
    back_ = new PaperSymbolButton(QStringLiteral("chevron.left"), 11, QSizeF(20, 20), 0.7, headerRow);
    back_->setAccessibleName(QStringLiteral("Back to commands"));
    back_->setToolTip(QStringLiteral("Back to commands (Esc)"));
    // Back takes no focus by click or Tab, so pressing it doesn't pull the keyboard out of a
    // field.
    back_->setFocusPolicy(Qt::NoFocus);
    header->addWidget(back_, 0, Qt::AlignBottom);
    auto* heading = makePaperLabel(PaperFonts::handwriting(18, QFont::Bold), PaperColors::ink(), headerRow);
    heading->setText(QStringLiteral("Quick Notes"));
    heading->setAccessibleName(QStringLiteral("Quick Notes"));
    header->addWidget(heading, 0, Qt::AlignBottom);
    header->addStretch(1);
    header->addSpacing(4);
    newButton_ = new PaperButton(QStringLiteral("New"), headerRow);
    newButton_->setAccessibleName(QStringLiteral("New note"));
    newButton_->setToolTip(QStringLiteral("Start a new note (Ctrl+N)"));
    newButton_->setShortcutHint(QStringLiteral("Ctrl+N"));
    // Reached by Tab, not taken by a click: a click leaves the keyboard in the note.
    newButton_->setFocusPolicy(Qt::TabFocus);
    header->addWidget(newButton_, 0, Qt::AlignBottom);
    column->addWidget(headerRow);
    column->addSpacing(4);

    // Banner.
    banner_ = makePaperLabel(PaperFonts::handwriting(13), PaperColors::ink(0.85), this);
    banner_->setWordWrap(true);
    banner_->setContentsMargins(36, 3, 14, 3);
    // Caps the banner at two lines of text. The 6 is its top and bottom margins of 3 each: with a
    // line spacing of 18 the limit is 42.
    banner_->setMaximumHeight(2 * QFontMetrics(banner_->font()).lineSpacing() + 6);
    column->addWidget(banner_);

    // Not ready yet, or never.
    notReady_ = makePaperLabel(PaperFonts::handwriting(14), PaperColors::ink(0.85), this);
    notReady_->setWordWrap(true);
    notReady_->setContentsMargins(36, 8, 14, 0);
    notReady_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This label and ready_ both stretch, but refresh() shows just one of them, and a hidden
    // widget takes no room in the layout. The one shown fills the space under the header.
    column->addWidget(notReady_, 1);

    ready_ = new QWidget(this);
    auto* readyColumn = new QVBoxLayout(ready_);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(0);
    column->addWidget(ready_, 1);

    // Search.
    auto* searchRow = new QWidget(ready_);
    searchRow->setFixedHeight(26);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(36, 0, 14, 0);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), 11, PaperColors::ink(0.55), searchRow),
                            0, Qt::AlignBottom);
    search_ = new PaperSearchField(QStringLiteral("Search notes"), QStringLiteral("Search notes…"), searchRow);
    search_->setFont(PaperFonts::handwriting(15));
    searchLayout->addWidget(search_, 1, Qt::AlignBottom);
    readyColumn->addWidget(searchRow);

    // List.
    emptyList_ = makePaperLabel(PaperFonts::handwriting(14), PaperColors::ink(0.7), ready_);
    emptyList_->setFixedHeight(26);
    emptyList_->setContentsMargins(36, 0, 0, 0);
    readyColumn->addWidget(emptyList_);
    scroller_ = new QScrollArea(ready_);
    scroller_->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the scroll area, which is why no horizontal scroll bar is
    // needed.
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the paper itself.
    QPalette clear = scroller_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroller_->setPalette(clear);
    scroller_->setAutoFillBackground(false);
    // The viewport is a widget of its own that covers the scroll area, so it has to be made clear
    // as well.
    scroller_->viewport()->setPalette(clear);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->setFocusPolicy(Qt::NoFocus);
    list_ = new QuickNoteListView(scroller_);
    list_->setAutoFillBackground(false);
    // setWidget hands the list to the scroll area, which owns it from here on.
    scroller_->setWidget(list_);
    readyColumn->addWidget(scroller_);
    readyColumn->addWidget(new Divider(ready_));

    // Editor.
    auto* editorHost = new QWidget(ready_);
    auto* editorStack = new QVBoxLayout(editorHost);
    editorStack->setContentsMargins(0, 0, 0, 0);
    editorStack->setSpacing(0);
    noSelection_ = makePaperLabel(PaperFonts::handwriting(14), PaperColors::ink(0.7), editorHost);
    noSelection_->setText(QStringLiteral("Pick a note, or start a new one."));
    noSelection_->setContentsMargins(36, 8, 0, 0);
    noSelection_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shares its place with editor_ in the same way as notReady_ and ready_ do: refreshEditor()
    // shows one and hides the other.
    editorStack->addWidget(noSelection_, 1);
    editor_ = new QWidget(editorHost);
    auto* editorColumn = new QVBoxLayout(editor_);
    editorColumn->setContentsMargins(31, 6, 12, 0);
    editorColumn->setSpacing(2);
    title_ = new QLineEdit(editor_);
    title_->setFrame(false);
    title_->setAccessibleName(QStringLiteral("Note title"));
    paintInk(title_, PaperFonts::handwriting(16, QFont::Bold));
    editorColumn->addWidget(title_);
    body_ = new QPlainTextEdit(editor_);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setAccessibleName(QStringLiteral("Note text"));
    body_->setPlaceholderText(QStringLiteral("Write something…"));
    // The text is drawn on the viewport, and paintInk below turns off auto-fill only for the outer
    // widget.
    body_->viewport()->setAutoFillBackground(false);
    body_->setTabChangesFocus(false);
    paintInk(body_, PaperFonts::interface(13));
    new HexSwatchMarks(body_);
    editorColumn->addWidget(body_, 1);
    editorStack->addWidget(editor_, 1);
    readyColumn->addWidget(editorHost, 1);

    // Footer.
    auto* footer = makePaperLabel(PaperFonts::handwriting(11), PaperColors::ink(0.5), ready_);
    footer->setText(footerText);
    // 22 for the line and 4 for the bottom margin set next, 26 in all.
    footer->setFixedHeight(22 + 4);
    footer->setContentsMargins(36, 0, 0, 4);
    footer->setAccessibleName(QString());
    readyColumn->addWidget(footer);

    // Tab goes down the paper: New, the search, the chosen note's pin and
    // delete, its title, its text (where Tab is typed).
    const QList<QWidget*> tabOrder{newButton_, search_, list_->pinButton(), list_->deleteButton(), title_, body_};
    // Links neighbours in pairs, so the order of the list above is the order of the Tab key. The
    // list's two buttons must exist by now.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // --- Controls to the model.
    QuickNotesService& service = model_.service();
    connect(back_, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, so setActions may be called after construction; until then the
        // button does nothing.
        if (actions_.back)
            actions_.back();
    });
    connect(newButton_, &QAbstractButton::clicked, this, [this] { model_.createNote(); });
    // A new note is written in at once, whichever way it was asked for
    // (the button, Ctrl+N), even from the search.
    connect(&model_, &QuickNotesPaperModel::noteCreated, this, [this] {
        // Notes can also be made while the paper is hidden, and then the keyboard stays where it
        // is. On screen this is what moves it out of the search, as the selection handler below
        // leaves a focused search alone.
        if (isVisible())
            focus(Field::body);
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text); });
    // Return picks the first match and moves on to its text. If no note ends up selected the body
    // is hidden, and focus() leaves the keyboard in the search.
    search_->installEventFilter(new ReturnWatcher(this, [this] {
        model_.selectFirstMatch();
        focus(Field::body);
    }));
    title_->installEventFilter(new ReturnWatcher(this, [this] { focus(Field::body); }));
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only typing gets through. Without the flag, refreshEditor() filling the field would be
        // sent back as an edit. The text goes to shownID_ and not to the service's selection,
        // since the selection can already have changed while the field still holds the earlier
        // note.
        if (!updatingFields_ && shownID_)
            model_.service().setTitle(*shownID_, text);
    });
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        // The same two guards as for the title. They matter as much here, because the body is
        // blanked when no note is selected, and that must not be stored as the note's text.
        if (!updatingFields_ && shownID_)
            model_.service().setBody(*shownID_, body_->toPlainText());
    });
    connect(list_, &QuickNoteListView::selectRequested, this, [this](const QUuid& id) { model_.select(id); });
    connect(list_, &QuickNoteListView::pinRequested, this, [this](const QUuid& id) { model_.togglePin(id); });
    connect(list_, &QuickNoteListView::deleteRequested, this, [this](const QUuid& id) { model_.requestDelete(id); });

    // --- What the paper reads.
    connect(&model_, &QuickNotesPaperModel::queryChanged, this, [this] {
        // When the query came from typing, the field already holds it. Setting it again would move
        // the cursor to the end, which would disturb typing in the middle of a word.
        if (search_->text() != model_.query())
            search_->setText(model_.query());
        refreshList();
    });
    // An armed delete changes only how a row looks, so the editor is left alone.
    connect(&model_, &QuickNotesPaperModel::pendingDeleteIDChanged, this, &QuickNotesPaperView::refreshList);
    connect(&service, &QuickNotesService::notesChanged, this, [this] {
        refreshList();
        refreshEditor();
    });
    // The editor is refreshed before the focus moves, because focus() refuses a body that is still
    // hidden.
    connect(&service, &QuickNotesService::selectedIDChanged, this, [this] {
        refreshList();
        refreshEditor();
        // The chosen note's text takes the keyboard, unless the search has it.
        if (model_.service().selectedID() && !search_->hasFocus())
            focus(Field::body);
    });
    // These three change which large parts are visible, so they take the full refresh.
    for (auto signal : {&QuickNotesService::isReadyChanged, &QuickNotesService::storageProblemChanged,
                        &QuickNotesService::noticeChanged})
        connect(&service, signal, this, &QuickNotesPaperView::refresh);
    // Signals sent before this view was made were missed, so the first state is read here.
    refresh();
}

QuickNotesPaperView::~QuickNotesPaperView() = default;

void QuickNotesPaperView::refresh()
{
    const QuickNotesService& service = model_.service();
    // A notice wins over a storage problem when both are set; the problem shows once the notice is
    // gone.
    const std::optional<QString> banner = service.notice() ? service.notice() : service.storageProblem();
    banner_->setText(banner.value_or(QString()));
    banner_->setAccessibleName(banner.value_or(QString()));
    banner_->setVisible(banner.has_value());
    newButton_->setVisible(service.isReady());
    ready_->setVisible(service.isReady());
    notReady_->setVisible(!service.isReady());
    // A problem before the notes are ready means the load failed. With none, the load is still
    // under way or hasn't begun.
    notReady_->setText(service.storageProblem().value_or(QStringLiteral("Opening your notes…")));
    refreshList();
    refreshEditor();
}

void QuickNotesPaperView::refreshList()
{
    // Hands the list one snapshot of notes, selection and armed delete, so the three always come
    // from the same moment.
    const QuickNotesService& service = model_.service();
    QuickNoteListView::Snapshot snapshot{model_.visibleNotes(), service.selectedID(), model_.pendingDeleteID()};
    const qsizetype count = snapshot.notes.size();
    emptyList_->setText(model_.query().isEmpty() ? QStringLiteral("No notes yet.") : QStringLiteral("No notes match."));
    emptyList_->setVisible(count == 0);
    scroller_->setVisible(count > 0);
    // Grows with the list up to four rows: 2 notes give two row heights, 7 give four and the rest
    // scroll.
    scroller_->setFixedHeight(int(std::min<qsizetype>(count, 4)) * QuickNoteListView::rowHeight);
    qsizetype selectedRow = -1;
    for (qsizetype i = 0; i < count; ++i) {
        // With no selection the comparison is false for each note, and selectedRow stays at -1.
        // The same happens when the search hides the selected note.
        if (snapshot.notes.at(i).id == service.selectedID())
            selectedRow = i;
    }
    // The snapshot is moved away here, so the count and the selected row have to be taken above.
    list_->setSnapshot(std::move(snapshot));
    if (selectedRow >= 0) {
        // Just far enough to show the chosen row, once the list has its new size.
        const int middle = int(selectedRow) * QuickNoteListView::rowHeight + QuickNoteListView::rowHeight / 2;
        // For row 5 the middle is five and a half row heights down, and the margin of half a row
        // above and below takes in the whole row. Queued with this view as context, the call is
        // dropped if the view goes first.
        QMetaObject::invokeMethod(
            this, [this, middle] { scroller_->ensureVisible(0, middle, 0, QuickNoteListView::rowHeight / 2); },
            Qt::QueuedConnection);
    }
}

void QuickNotesPaperView::refreshEditor()
{
    // The note can be missing while an id is still set, because the service announces a removed
    // note before it clears the selection. The fields are then blanked, and the next signal hides
    // them.
    const std::optional<QuickNote> note = model_.service().selectedNote();
    const std::optional<QUuid> id = model_.service().selectedID();
    editor_->setVisible(id.has_value());
    noSelection_->setVisible(!id.has_value());
    // Stays set until the last field is written. An early return added in between would leave it
    // on, and typing would no longer reach the service.
    updatingFields_ = true;
    const QString title = note ? note->title : QString();
    const QString body = note ? note->body : QString();
    if (id != shownID_) {
        // Another note: fresh fields, with their own undo history.
        shownID_ = id;
        title_->setText(title);
        body_->setPlainText(body);
        putCaretAtTheEnd();
    } else {
        // The same note: updated in place, so the cursor stays.
        if (title_->text() != title)
            title_->setText(title);
        // Each typed character comes back here through the service's notesChanged. The texts are
        // equal then and nothing is set; setPlainText would throw the cursor to the start and
        // clear the undo history.
        if (body_->toPlainText() != body)
            body_->setPlainText(body);
    }
    // An untitled note shows its display title as a faint hint, which is never stored as the
    // title.
    title_->setPlaceholderText(note ? note->displayTitle() : QString());
    updatingFields_ = false;
}

// The refresh comes first, because focus() needs the editor to be visible already.
void QuickNotesPaperView::presented()
{
    refresh();
    putCaretAtTheEnd();
    focus(Field::body);
}

void QuickNotesPaperView::putCaretAtTheEnd()
{
    // What is typed into a note the paper opens on follows its text, as a
    // quick jot under the last one; it never lands in front of it.
    body_->moveCursor(QTextCursor::End);
}

void QuickNotesPaperView::focus(Field field)
{
    QWidget* target = field == Field::search ? static_cast<QWidget*>(search_)
                      : field == Field::title ? static_cast<QWidget*>(title_)
                                              : static_cast<QWidget*>(body_);
    // isVisibleTo looks only at widgets inside this view, so a field can be given focus before the
    // window itself is on screen. Title and body are skipped while no note is selected or the
    // notes aren't ready.
    if (!target->isVisibleTo(this) && field != Field::search)
        return;
    target->setFocus(Qt::OtherFocusReason);
}

std::optional<QuickNotesPaperView::Field> QuickNotesPaperView::focusedField() const
{
    if (search_->hasFocus())
        return Field::search;
    if (title_->hasFocus())
        return Field::title;
    if (body_->hasFocus())
        return Field::body;
    // Focus may still be inside the paper, on the New button or on a row's pin or delete.
    return std::nullopt;
}

QString QuickNotesPaperView::bannerText() const
{
    // Visibility is asked relative to the view, so the answer is the same whether or not the
    // window is shown.
    return banner_->isVisibleTo(this) ? banner_->text() : QString();
}

QString QuickNotesPaperView::emptyListText() const
{
    // Measured against ready_, so it doesn't matter here whether ready_ itself is hidden.
    return emptyList_->isVisibleTo(ready_) ? emptyList_->text() : QString();
}

QString QuickNotesPaperView::mainText() const
{
    // Has to be asked first: noSelection_ is measured against ready_ and can count as visible even
    // while ready_ is hidden.
    if (notReady_->isVisibleTo(this))
        return notReady_->text();
    if (noSelection_->isVisibleTo(ready_))
        return noSelection_->text();
    return {};
}

} // namespace pindle
