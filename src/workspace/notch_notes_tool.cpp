/*
 * Draws a tab of notes, or of scripts when it is the prompter's, as a searchable list of paper
 * cards with an editor for the selected one. update() takes a data snapshot and works out from it
 * the filtered list, the rectangles, the buttons and the contents of the real text fields laid
 * over the drawing. Painting, hit testing and screen reader elements then read those stored
 * results, so they depend on an update() having run first. What the user does goes out as host
 * actions or as selection and query changes in the model, and shows once a later update() brings
 * it back. When the listed ids change, update() also starts card motions, which tick() advances
 * and paint() draws.
 */
#include "workspace/notch_notes_tool.h"

#include "clipboard/overlay_key_command.h"
#include "paper/gaussian_blur.h"
#include "paper/hex_swatch_marks.h"
#include "paper/paper_colors.h"
#include "paper/paper_painter.h"
#include "paper/search_reflow.h"
#include "paper/swatched_text.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_model.h"
#include "workspace/notes_pinned_first.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace pindle {

namespace {

constexpr qreal listWidth = 186;
constexpr qreal stripHeight = 76;
constexpr qreal columnSpacing = 12;
constexpr qreal buttonSide = 22;
// Left free under the content: update() takes it off the height before it lays anything out.
constexpr qreal below = 10;
// Room around a kept sheet for its shadow.
constexpr qreal sheetMargin = 3;
// Room on each side of the kept editor sheet for its shadow. paint() enlarges the picture by it
// and draws the picture that much up and to the left, so both places must use the same value.
constexpr qreal editorMargin = 16;

// Room around a card's blurred picture: its pin clip above, the shift of
// the selected card, and the blur's spread.
constexpr qreal blurRoom = 12 + 1.5 * NotchCardGridTool::blurRadius;

// A card's place with the grid unscrolled.
QRectF restingPlace(const NotchCardGrid& grid, qsizetype position)
{
    // Works on a copy, so the caller's grid keeps its scroll. With the scroll out of the way,
    // places from an old and a new grid can be subtracted from each other.
    NotchCardGrid resting = grid;
    resting.scroll = 0;
    return resting.cardRect(position);
}

// Two lists give equal results when they hold the same notes in the same order. update() compares
// them to decide whether cards must move, so an edit that changes a text but not the order starts
// no motion.
QList<QUuid> idsOf(const QList<QuickNote>& notes)
{
    QList<QUuid> out;
    out.reserve(notes.size());
    for (const QuickNote& note : notes)
        out << note.id;
    return out;
}

// Changes the first letter and no other, so "script" gives "Script". The test for empty matters
// because text[0] needs a character to write to.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Where the keyboard stands on one of the editor's drawn buttons: Tab
// reaches it and Space presses it. It draws nothing (the tool draws the
// button and, while this has the keyboard, a ring around it), lets the
// pointer through to the drawing, and is what screen readers find.
class KeyButton final : public QAbstractButton
{
public:
    KeyButton(std::function<void()> focusChanged, QWidget* parent)
        : QAbstractButton(parent), focusChanged_(std::move(focusChanged))
    {
        // Reached by Tab and not by a click, so pressing the drawn button with the pointer does
        // not take the caret out of the field being written in.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusInEvent(event);
        focusChanged_();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusOutEvent(event);
        focusChanged_();
    }

private:
    // Called both when the keyboard arrives and when it leaves, so the ring is drawn in one case
    // and wiped in the other.
    std::function<void()> focusChanged_;
};

// The fields are real widgets lying over a painted sheet; with Base and Window transparent the
// sheet shows through. Selected words keep the ink colour on the highlight. The palette is changed
// as a copy, so the caller has to set the result back on the field.
QPalette paperPalette(QPalette colours)
{
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, PaperColors::ink());
    colours.setColor(QPalette::PlaceholderText, PaperColors::ink(0.45));
    colours.setColor(QPalette::Highlight, PaperColors::highlight(0.45));
    colours.setColor(QPalette::HighlightedText, PaperColors::ink());
    return colours;
}

} // namespace

// The prompts, titles, help and menu words below are built from this one. A tab other than the
// prompter counts as notes here, as it does in notesOf() and query().
QString NotchNotesTool::noun(NotchWorkspaceTab tab)
{
    return tab == NotchWorkspaceTab::prompter ? QStringLiteral("script") : QStringLiteral("note");
}

// The plural is made by adding a plain "s", here and in the two texts below, so a new noun has to
// be one that takes it: "script" gives "Search scripts".
QString NotchNotesTool::searchPrompt(NotchWorkspaceTab tab)
{
    return QStringLiteral("Search ") + noun(tab) + QLatin1Char('s');
}

QString NotchNotesTool::noMatchText(NotchWorkspaceTab tab)
{
    return QStringLiteral("No matching ") + noun(tab) + QLatin1Char('s');
}

QString NotchNotesTool::nothingYetText(NotchWorkspaceTab tab)
{
    return QStringLiteral("No ") + noun(tab) + QStringLiteral("s yet");
}

QString NotchNotesTool::newTitle(NotchWorkspaceTab tab)
{
    return QStringLiteral("New ") + capitalised(noun(tab));
}

// At least 680 and at least 160 more than the notch, but 32 less than the screen unless the notch
// itself is wider. With a notch of 200, a screen of 1440 gives 680 and a screen of 600 gives 568.
// A notch of 590 on that smaller screen gives 590, so the result is not narrower than the notch.
double NotchNotesTool::layoutWidth(const NotchWorkspaceLayout& layout)
{
    const double notch = layout.notchSize.width();
    return std::min(std::max(notch + 160, 680.0), std::max(notch, layout.screenWidth - 32));
}

QString NotchNotesTool::pinHelp(NotchWorkspaceTab tab, bool pinned)
{
    return (pinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + noun(tab) + QStringLiteral(" (Ctrl+P)");
}

// The empty string stands for a separator: contextMenu() turns it into one and
// accessibleElements() skips it. performMenuItem() tells the items apart by how they begin, so a
// new wording must keep "Read" and "Delete" in front. A pinned script gives "Read at the Camera",
// "Unpin", the separator and "Delete Script".
QStringList NotchNotesTool::menuTitles(NotchWorkspaceTab tab, bool pinned)
{
    QStringList out;
    if (tab == NotchWorkspaceTab::prompter)
        out << QStringLiteral("Read at the Camera");
    out << (pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin")) << QString()
        << QStringLiteral("Delete ") + capitalised(noun(tab));
    return out;
}

// The fields and key buttons made here are children of the host's widget, start hidden and are
// handed over with adoptField(); placeFields() later shows and places them. Each connection has
// the sending widget as its context, so it ends with that widget, but the handlers also use this
// tool and need it alive.
NotchNotesTool::NotchNotesTool(NotchToolHost& host, NotchWorkspaceTab tab)
    : NotchSearchToolTab(host, searchPrompt(tab)), tab_(tab)
{
    QWidget* view = host.widget();
    QObject::connect(search_, &QLineEdit::textEdited, search_, [this](const QString& text) { setQuery(text); });
    // Typing a script's name selects it; Enter then reads it at the camera,
    // as its play button does.
    if (tab == NotchWorkspaceTab::prompter)
        QObject::connect(search_, &QLineEdit::returnPressed, search_, [this] { pressButton(QStringLiteral("play")); });

    title_ = new QLineEdit(view);
    title_->setFrame(false);
    title_->setFont(PaperFonts::interface(13, QFont::DemiBold));
    title_->setPalette(paperPalette(title_->palette()));
    title_->setAttribute(Qt::WA_TranslucentBackground);
    title_->setAccessibleName(QStringLiteral("Title"));
    // textEdited comes from the user's typing and not from setText(), so update() can put in
    // another note's title without renaming anything. The body's textChanged makes no such
    // difference, which is why that handler needs replacing_.
    QObject::connect(title_, &QLineEdit::textEdited, title_, [this](const QString& text) {
        if (editing_)
            host_.perform(NotchWorkspaceAction::noteText(NotchWorkspaceAction::Kind::renameNote, *editing_, text));
    });

    body_ = new QPlainTextEdit(view);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setFont(PaperFonts::interface(13));
    body_->setPalette(paperPalette(body_->palette()));
    body_->viewport()->setAutoFillBackground(false);
    body_->setAttribute(Qt::WA_TranslucentBackground);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setAccessibleName(capitalised(noun(tab)));
    new HexSwatchMarks(body_);
    QObject::connect(body_, &QPlainTextEdit::textChanged, body_, [this] {
        // Only what the user changed: a text put in for another note is no edit.
        if (editing_ && !replacing_) {
            host_.perform(
                NotchWorkspaceAction::noteText(NotchWorkspaceAction::Kind::editNote, *editing_, body_->toPlainText()));
        }
    });
    for (QWidget* field : {static_cast<QWidget*>(title_), static_cast<QWidget*>(body_)}) {
        field->hide();
        host.adoptField(field);
    }
    // The editor's buttons by keyboard, in the order they stand: Tab goes
    // search, play, title, pin, delete, new, then the text.
    QWidget* previous = search_;
    QStringList names{QStringLiteral("pin"), QStringLiteral("delete"), QStringLiteral("new")};
    if (tab == NotchWorkspaceTab::prompter)
        names.prepend(QStringLiteral("play"));
    for (const QString& name : names) {
        // The repaint reaches 4 beyond the button to take in the focus ring. paint() draws the
        // ring 2 outside a header button, or 3 outside the button of the empty sheet, with a pen
        // 1.5 wide, so it ends at most 3.75 out.
        auto* button =
            new KeyButton([this, name] { host_.repaintTool(keyButtonRect(name).adjusted(-4, -4, 4, 4)); }, view);
        QObject::connect(button, &QAbstractButton::clicked, button, [this, name] { pressButton(name); });
        button->hide();
        host.adoptField(button);
        // The title is a field and not in names, so it is slotted in just before the pin. For a
        // script the chain grows as search, play, title, pin, delete, new; for a note the title
        // follows the search directly.
        if (name == QLatin1String("pin")) {
            QWidget::setTabOrder(previous, title_);
            previous = title_;
        }
        QWidget::setTabOrder(previous, button);
        previous = button;
        // Keyed by the same names as buttons_, so keyButtonRect(), buttonHelp() and pressButton()
        // can be asked with the key. A button added to one list needs its name in the other to be
        // reachable by Tab.
        keyButtons_.insert(name, button);
    }
    QWidget::setTabOrder(previous, body_);
}

// The reference points into the snapshot passed in and is good only as long as that snapshot is.
const QList<QuickNote>& NotchNotesTool::notesOf(const NotchWorkspaceData& data) const
{
    return tab_ == NotchWorkspaceTab::prompter ? data.scripts : data.notes;
}

QString NotchNotesTool::query() const
{
    const NotchWorkspaceModel& model = host_.model();
    return tab_ == NotchWorkspaceTab::prompter ? model.scriptQuery() : model.noteQuery();
}

void NotchNotesTool::setQuery(const QString& text)
{
    NotchWorkspaceModel& model = host_.model();
    // A search jumps the editor to its best match (pinned first); a blank one
    // leaves the editor where it is.
    const QList<QuickNote> matches = notesPinnedFirst(notesOf(data_), text);
    // A text of nothing but spaces counts as blank. The matches come from the new text directly,
    // because query() still answers with the old one until the model is told below.
    if (!text.trimmed().isEmpty() && !matches.isEmpty())
        model.selectItem(tab_, matches.first().id);
    if (tab_ == NotchWorkspaceTab::prompter)
        model.setScriptQuery(text);
    else
        model.setNoteQuery(text);
}

QString NotchNotesTool::titleOf(const QuickNote& note) const
{
    // An untitled script is listed under the prompter's own words.
    return note.displayTitle(newTitle(tab_));
}

// Looks through all_ and not shown_, so the editor keeps its note while a search hides that note's
// card. The result is a copy and stays good when a later update() replaces the list.
std::optional<QuickNote> NotchNotesTool::selectedNote() const
{
    if (!selected_)
        return std::nullopt;
    for (const QuickNote& note : all_)
        if (note.id == *selected_)
            return note;
    return std::nullopt;
}

// Gathers what the drawing depends on beyond the texts of the cards. update() takes one before and
// one after its work and, if they are equal, limits the repaint to changed cards. New state that
// alters the picture elsewhere has to be added here, or its change may go unpainted.
NotchNotesTool::Frame NotchNotesTool::frame() const
{
    const std::optional<QuickNote> note = selectedNote();
    return {nothingYet_, searchRect_, emptyRect_, editorRect_, newRect_, buttons_, grid_, selected_, editing_,
            note && note->isPinned, editing_ && pendingDeletion_ == editing_, host_.model().reduceMotion()};
}

// The card with what it draws outside its own rectangle: the pin clip above, the shadow around it
// and the shift of a selected card. To the right that is 4 for the shift and 3 for the sheet's
// margin, 7 in all, which fits in the 8 given.
QRectF NotchNotesTool::cardPaintRect(qsizetype position) const
{
    return grid_.cardRect(position).adjusted(-2, -12, 8, 4);
}

// Compares old and new by position, which works because update() calls it only when both lists
// hold the same ids in the same order. Cards scrolled out of view are left out. A position past
// the end of the old list counts as changed.
QList<QRectF> NotchNotesTool::changedCards(const QList<QuickNote>& before) const
{
    QList<QRectF> out;
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype i = first; i < end; ++i) {
        const QuickNote& now = shown_[i];
        if (i < before.size()) {
            const QuickNote& was = before[i];
            if (was == now)
                continue;
            // Typing deep in a body leaves its card as it reads.
            if (was.id == now.id && was.isPinned == now.isPinned && was.displayTitle() == now.displayTitle()
                && was.previewLine() == now.previewLine())
                continue;
        }
        out << cardPaintRect(i);
    }
    return out;
}

// The order of steps matters. The old frame, list and size are saved first, as they later tell
// what changed; the grid is laid out before motions are measured against it; and editing_ is set
// before the fields are filled and placed, since placeFields() shows the editor only for a note.
void NotchNotesTool::update(const NotchWorkspaceData& data, const QSizeF& size)
{
    const NotchWorkspaceModel& model = host_.model();
    const Frame before = frame();
    const QList<QuickNote> shownBefore = shown_;
    // pressButton() passes data_ itself in to lay the tool out again, so `data` may be this very
    // member. Clearing data_ before reading from `data` would lose the notes.
    data_ = data;
    const QSizeF sizeBefore = std::exchange(size_, size);
    // all_ holds the tab's notes whatever the search says, and shown_ what the query leaves of
    // them. The selection and the editor go by all_, the cards by shown_. A selected note can
    // therefore be open in the editor without having a card.
    all_ = notesPinnedFirst(notesOf(data), QString());
    shown_ = notesPinnedFirst(notesOf(data), query());
    QList<QUuid> ids;
    ids.reserve(all_.size());
    for (const QuickNote& note : all_)
        ids << note.id;
    selected_ = model.selectedItem(tab_, ids);
    nothingYet_ = all_.isEmpty();

    const qreal height = std::max<qreal>(0, size.height() - below);
    const bool stacked = isStacked(model.layout());
    const QSizeF room(size.width(), height);
    if (nothingYet_) {
        searchRect_ = QRectF();
        editorRect_ = QRectF(QPointF(), room);
        // The button is as wide as its words plus 24 and stands in the middle, starting 6 below
        // the centre so that the line of text drawn over it has room.
        const qreal w = QFontMetricsF(PaperFonts::interface(12, QFont::DemiBold)).horizontalAdvance(newTitle(tab_)) + 24;
        newRect_ = QRectF(room.width() / 2 - w / 2, room.height() / 2 + 6, w, 26);
    } else if (stacked) {
        // From the top: the search field, a gap of 10, the strip of cards 76 high, another gap of
        // 10, and the editor in whatever is left, down to a height of 0.
        searchRect_ = QRectF(0, 0, room.width(), NotchChrome::searchFieldHeight);
        grid_.area = QRectF(0, searchRect_.bottom() + 10, room.width(), stripHeight);
        grid_.strip = true;
        grid_.card = QSizeF(stripCardWidth, cardHeight);
        editorRect_ = QRectF(0, grid_.area.bottom() + 10, room.width(),
                             std::max<qreal>(0, room.height() - grid_.area.bottom() - 10));
    } else {
        // Side by side: the list takes 186 and the gap 12, so the editor starts at 198. In a room
        // 680 wide that leaves it 482.
        searchRect_ = QRectF(0, 0, listWidth, NotchChrome::searchFieldHeight);
        grid_.area = QRectF(0, searchRect_.bottom() + 8, listWidth,
                            std::max<qreal>(0, room.height() - searchRect_.bottom() - 8));
        grid_.strip = false;
        grid_.card = QSizeF(listCardWidth, cardHeight);
        editorRect_ = QRectF(listWidth + columnSpacing, 0, std::max<qreal>(0, room.width() - listWidth - columnSpacing),
                             room.height());
    }
    grid_.spacing = 8;
    grid_.columns = 1;
    grid_.centred = true;
    grid_.inset = grid_.strip ? 2 : 5;
    // In the strip this centres the cards in its height, so stripHeight and cardHeight can change
    // without touching it. In the list it is the fixed gap above the first card.
    grid_.top = grid_.strip ? (stripHeight - cardHeight) / 2 : 6;
    grid_.count = nothingYet_ ? 0 : shown_.size();
    // Texts are kept only for the notes still listed.
    for (auto texts = cardTexts_.begin(); texts != cardTexts_.end();) {
        const bool listed = std::any_of(shown_.cbegin(), shown_.cend(),
                                        [&](const QuickNote& note) { return note.id == texts.key(); });
        // erase() already returns the entry after the removed one, so the loop itself must not
        // advance as well.
        texts = listed ? std::next(texts) : cardTexts_.erase(texts);
    }
    grid_.setScroll(grid_.scroll);
    // Serves as the sign of a search without matches as well as the place of its message. It is
    // null both when cards are listed and when there are no notes at all, and painting, hit
    // testing and the menus ask it in that sense.
    emptyRect_ = !nothingYet_ && shown_.isEmpty() ? grid_.area : QRectF();
    const bool reflows = idsOf(shown_) != idsOf(shownBefore);
    // before.grid is a copy from before this layout, with the old area and card size, and the
    // motions need it to know where the cards stood.
    if (reflows)
        startMotions(before.grid, shownBefore);

    // The editor: a header row of title and buttons over the body.
    buttons_.clear();
    if (!nothingYet_) {
        const QRectF inner = editorRect_.adjusted(32, 8, -8, -8);
        QStringList names{QStringLiteral("pin"), QStringLiteral("delete"), QStringLiteral("new")};
        qreal x = inner.right();
        // Laid from the right edge inwards and prepended, so buttons_ ends up in reading order.
        // With an editor ending at 680, x starts at 672: new takes 650 to 672, delete 622 to 644
        // and pin 594 to 616. x is then 588, where the title has to end. An armed "Delete?" has
        // its own width, which moves the pin and the end of the title.
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            // selected_ is asked for a value first because two empty optionals compare equal, and
            // without it an unarmed button would be measured as armed when nothing is selected.
            const qreal w = *it == QLatin1String("delete") && selected_ && pendingDeletion_ == selected_
                                ? QFontMetricsF(PaperFonts::interface(11, QFont::DemiBold)).horizontalAdvance(
                                      QStringLiteral("Delete?"))
                                      + 8
                                : buttonSide;
            x -= w;
            buttons_.prepend({*it, QRectF(x, inner.top(), w, buttonSide)});
            x -= 6;
        }
        qreal left = inner.left() + 4;
        if (tab_ == NotchWorkspaceTab::prompter) {
            buttons_.prepend({QStringLiteral("play"), QRectF(left, inner.top(), buttonSide, buttonSide)});
            left += buttonSide + 6;
        }
        // The title gets what the buttons leave. In the same example it runs from 234 to 588 for a
        // note, and from 262 for a script because the play button and its gap take 28.
        titleRect_ = QRectF(left, inner.top(), std::max<qreal>(0, x - left), buttonSide);
        bodyRect_ = QRectF(inner.left(), inner.top() + buttonSide + 2, inner.width(),
                           std::max<qreal>(0, inner.height() - buttonSide - 2));
    }

    // The list scrolls to a selection once, when it changes. Without followed_ each update would
    // pull the list back to the selected card after the user had scrolled away. While the tab is
    // hidden the selection is just recorded.
    if (shownNow_ && selected_ != followed_) {
        followed_ = selected_;
        const auto found = std::find_if(shown_.cbegin(), shown_.cend(),
                                        [&](const QuickNote& note) { return selected_ && note.id == *selected_; });
        if (found != shown_.cend())
            grid_.reveal(found - shown_.cbegin(), 2);
    } else if (!shownNow_) {
        followed_ = selected_;
    }

    // The fields: another note replaces their texts; the same note's echo
    // changes them only when they differ and the user is not in them.
    search_->setTextInPlace(query());
    const std::optional<QuickNote> note = selectedNote();
    const std::optional<QUuid> noteID = note ? std::optional(note->id) : std::nullopt;
    // Two empty optionals are equal, so going from no note to no note does not count as another
    // one.
    const bool another = noteID != editing_;
    editing_ = noteID;
    if (note) {
        title_->setPlaceholderText(titleOf(*note));
        if (another || (note->title != title_->text() && !title_->hasFocus()))
            title_->setText(note->title);
        if (another || (note->body != body_->toPlainText() && !body_->hasFocus())) {
            // setPlainText() emits textChanged before it returns, so raising the flag around this
            // one call keeps the handler from sending the text back as an edit. The call also
            // resets the caret and the undo history, so it should not run for a text that has not
            // changed.
            replacing_ = true;
            body_->setPlainText(note->body);
            replacing_ = false;
        }
    }
    if (shownNow_)
        placeFields();
    // With the same frame, size and order, updated_ lists just the changed cards, and that list
    // may be empty. Having no value means something else: more than cards changed.
    if (frame() == before && size == sizeBefore && !reflows)
        updated_ = changedCards(shownBefore);
    else
        updated_.reset();
    // The note the new-note button asked for is written in at once.
    if (another && focusesNewNote_) {
        // The request is used up by the first change of note, whether or not it leads to focus.
        // The test for an empty title and body keeps the caret out of an older note that got
        // selected instead. This runs after placeFields(), because a body still hidden would fail
        // the test for visible.
        focusesNewNote_ = false;
        if (note && note->title.isEmpty() && note->body.isEmpty() && body_->isVisible())
            body_->setFocus(Qt::OtherFocusReason);
    }
}

void NotchNotesTool::placeFields()
{
    // The rectangles are in the tool's own coordinates while the widgets sit in the host's, so
    // each one is moved by this origin. renderFields() takes it off again.
    const QPointF origin = host_.toolOrigin();
    const bool editor = shownNow_ && !nothingYet_ && editing_;
    search_->setVisible(shownNow_ && !nothingYet_);
    title_->setVisible(editor);
    body_->setVisible(editor);
    if (!searchRect_.isNull())
        search_->setGeometry(NotchChrome::searchTextRect(searchRect_).translated(origin).toAlignedRect());
    if (editor) {
        title_->setGeometry(titleRect_.translated(origin).toAlignedRect());
        body_->setGeometry(bodyRect_.translated(origin).toAlignedRect());
    }
    for (auto it = keyButtons_.cbegin(); it != keyButtons_.cend(); ++it) {
        const QRectF rect = keyButtonRect(it.key());
        // Without notes there is no editor, yet the new button stands on the empty sheet. The
        // other names have a null rectangle then and stay hidden.
        const bool shown = shownNow_ && !rect.isNull() && (editor || nothingYet_);
        if (shown) {
            QAbstractButton* button = it.value();
            button->setGeometry(rect.translated(origin).toAlignedRect());
            // Readers are told of every change: only of real ones, the help
            // first, so a new name is read with its own.
            const QString help = buttonHelp(it.key());
            if (button->accessibleDescription() != help)
                button->setAccessibleDescription(help);
            // On the empty sheet the button is read by the words drawn on it, "New Note"; in the
            // header, where it is just an icon, by buttonName().
            const QString name = nothingYet_ ? newTitle(tab_) : buttonName(it.key());
            if (button->accessibleName() != name)
                button->setAccessibleName(name);
        }
        it.value()->setVisible(shown);
    }
}

// Compares the old list and grid with the new ones and gives cards one of three motions: arriving,
// moving to another place, or leaving. Cards out of view both before and after get none. When the
// tab is hidden or motion is reduced, running motions are dropped and the cards stand in their new
// places at once.
void NotchNotesTool::startMotions(const NotchCardGrid& before, const QList<QuickNote>& was)
{
    if (!shownNow_ || host_.model().reduceMotion()) {
        motions_.clear();
        return;
    }
    const double now = host_.now();
    // motion() reads now_, so it is set before the running motions are sampled below.
    now_ = now;
    // A change during a motion starts from where the cards are drawn now.
    QHash<QUuid, QPointF> drawnShift;
    QHash<QUuid, Motion> leaving;
    for (auto it = motions_.cbegin(); it != motions_.cend(); ++it) {
        if (!it->leaving)
            drawnShift.insert(it.key(), motion(it.key()).shift);
        else
            leaving.insert(it.key(), *it);
    }
    // Only leaving cards carry on with the motion they had. Moves and arrivals are built anew
    // below, with moves starting from the shift just sampled.
    motions_ = std::move(leaving);
    // The cards the tab drew before (none while it showed no list).
    NotchCardGrid old = before;
    old.count = was.size();
    const auto [oldFirst, oldEnd] = old.area.isEmpty() ? std::pair<qsizetype, qsizetype>{0, 0} : old.visibleRange();
    const auto [newFirst, newEnd] = grid_.visibleRange();
    QHash<QUuid, qsizetype> wasAt;
    for (qsizetype i = 0; i < was.size(); ++i)
        wasAt.insert(was[i].id, i);
    QSet<QUuid> staying;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        const QUuid& id = shown_[i].id;
        staying.insert(id);
        // A card listed again while it was still leaving gives up that motion; otherwise it would
        // be drawn twice.
        motions_.remove(id);
        const bool seenNow = i >= newFirst && i < newEnd;
        const auto found = wasAt.constFind(id);
        const bool seenBefore = found != wasAt.cend() && *found >= oldFirst && *found < oldEnd;
        // A card that was not in view before does not travel in from far off: it rises into its
        // place if it is in view now, and gets no motion if it is not.
        if (!seenBefore) {
            if (!seenNow)
                continue;
            Motion arrival;
            arrival.start = now;
            arrival.arriving = true;
            // Only the first blurLimit places of the list blur, since each blurred card costs a
            // picture of its own.
            arrival.blurs = i < blurLimit;
            motions_.insert(id, arrival);
            continue;
        }
        // The offset that puts the card, now belonging to its new place, back where it was drawn.
        // A card going from y 130 to y 6 starts with a shift of 124. If it was itself still 20
        // below its old place, it starts with 144, so it does not jump.
        const QPointF from =
            restingPlace(old, *found).topLeft() - restingPlace(grid_, i).topLeft() + drawnShift.value(id);
        if (from.manhattanLength() < 0.5)
            continue;
        Motion move;
        move.start = now;
        move.from = from;
        motions_.insert(id, move);
    }
    for (qsizetype i = oldFirst; i < oldEnd && i < was.size(); ++i) {
        const QUuid& id = was[i].id;
        if (staying.contains(id))
            continue;
        Motion leave;
        leave.start = now;
        leave.leaving = true;
        leave.blurs = i < blurLimit;
        // Kept unscrolled, because paint() applies the scroll of the moment. The note is copied
        // along with it, as the list no longer holds it.
        leave.place = restingPlace(old, i);
        leave.note = was[i];
        motions_.insert(id, leave);
    }
    if (!motions_.isEmpty())
        host_.animateTool();
}

// Gives the look of a card at now_, the time of the last tick; a card without a motion gets the
// default values.
NotchNotesTool::CardMotion NotchNotesTool::motion(const QUuid& id) const
{
    const auto found = motions_.constFind(id);
    if (found == motions_.cend())
        return {};
    const double t = now_ - found->start;
    // Past motionTime the progress is exactly 1, so the card is at rest even if tick() has not yet
    // removed its motion. Opacity and blur use the clamped value because they must stay between 0
    // and 1. A move uses p as it is, so a value above 1 would carry the card beyond its place.
    const qreal p = t >= NotchCardGridTool::motionTime ? 1.0 : SearchReflow::springProgress(std::max(0.0, t));
    const qreal shown = std::clamp<qreal>(p, 0, 1);
    CardMotion out;
    if (found->arriving || found->leaving) {
        // Both rise: a card comes up into its place and leaves upwards.
        const qreal along = found->arriving ? 1 - shown : shown;
        // With shown at 0.25, an arriving card has opacity 0.25 and stands three quarters of
        // riseDistance below its place. A leaving one has opacity 0.75 and stands a quarter above
        // it.
        out.opacity = found->arriving ? shown : 1 - shown;
        out.shift = QPointF(0, (found->arriving ? 1 : -1) * NotchCardGridTool::riseDistance * along);
        out.blur = found->blurs ? along : 0;
        out.leaving = found->leaving;
    } else {
        out.shift = found->from * (1 - p);
    }
    return out;
}

// Finished motions go before the area is marked for repainting, so the last frame draws the cards
// at rest and the departed ones not at all. ticked_ is set for that frame too, although the result
// is then false.
bool NotchNotesTool::tick(double now)
{
    now_ = now;
    for (auto it = motions_.begin(); it != motions_.end();) {
        if (now - it->start >= NotchCardGridTool::motionTime)
            it = motions_.erase(it);
        else
            ++it;
    }
    // Cards move only within the list's area, which the paint clips to.
    ticked_ = QList<QRectF>{cardsClip()};
    return !motions_.isEmpty();
}

// Draws a card at rest directly. A moving one is a cross-fade of its sharp drawing and a blurred
// picture, both at the shifted place and both inside the opacity the painter already had.
void NotchNotesTool::paintMovingCard(QPainter& painter, const QuickNote& note, const QRectF& rect,
                                     const Motion* moving) const
{
    if (!moving) {
        paintCard(painter, note, rect);
        return;
    }
    const CardMotion now = motion(note.id);
    if (now.opacity <= 0.001)
        return;
    const QRectF at = rect.translated(now.shift);
    const qreal base = painter.opacity() * now.opacity;
    painter.save();
    // The sharp drawing gets the part of the opacity that the blur leaves. At opacity 0.25 and
    // blur 0.75 it is drawn at 0.0625 and the blurred picture at 0.1875.
    painter.setOpacity(base * (1 - now.blur));
    paintCard(painter, note, at);
    if (now.blur > 0.001) {
        // The picture is kept in the motion and made again only for another pixel ratio. A text or
        // selection that changes meanwhile shows in the sharp drawing but not in the blurred one.
        const qreal ratio = PaperPainter::pixelsPerPoint(painter);
        if (moving->blurred.isNull() || moving->blurred.devicePixelRatio() != ratio) {
            // Drawn once per motion, sharp, then blurred: the frames only fade it.
            QImage picture = NotchCaptureStackView::clearPicture(
                rect.size() + QSizeF(2 * blurRoom, 2 * blurRoom), ratio);
            QPainter into(&picture);
            into.setRenderHints(painter.renderHints());
            paintCard(into, note, QRectF(QPointF(blurRoom, blurRoom), rect.size()));
            into.end();
            GaussianBlur::blur(picture, NotchCardGridTool::blurRadius, ratio);
            moving->blurred = std::move(picture);
            // The card lies blurRoom inside the picture, so the picture is drawn that much up and
            // to the left for the two to coincide.
            moving->blurredAt = QPointF(-blurRoom, -blurRoom);
        }
        painter.setOpacity(base * now.blur);
        painter.drawImage(at.topLeft() + moving->blurredAt, moving->blurred);
    }
    painter.restore();
}

// Hiding drops the motions and lets placeFields() hide the widgets.
void NotchNotesTool::setShown(bool shown)
{
    shownNow_ = shown;
    if (!shown) {
        motions_.clear();
        placeFields();
        return;
    }
    // Brought to the front afresh: no delete stays armed, the list starts at its top.
    pendingDeletion_.reset();
    grid_.scroll = 0;
    // Marks the selection as already followed, so that the next update() does not scroll the list
    // away from its top.
    followed_ = selected_;
    placeFields();
    // With no notes the search field is hidden and the keyboard is left where it is.
    if (search_->isVisible())
        search_->setFocus(Qt::OtherFocusReason);
}

void NotchNotesTool::setSettled(bool settled)
{
    settled_ = settled;
    NotchSearchToolTab::setSettled(settled);
}

void NotchNotesTool::renderFields(QPainter& painter) const
{
    NotchSearchToolTab::renderFields(painter);
    const QPointF origin = host_.toolOrigin();
    // Widget positions are in the host's coordinates, so taking off the origin brings them back to
    // the painter's. DrawChildren without DrawWindowBackground leaves out the fields' own
    // background, and the paper already painted stays visible.
    for (QWidget* field : {static_cast<QWidget*>(title_), static_cast<QWidget*>(body_)})
        if (field->isVisible())
            field->render(&painter, (QPointF(field->geometry().topLeft()) - origin).toPoint(), QRegion(),
                          QWidget::DrawChildren);
}

bool NotchNotesTool::isEditingText() const
{
    return NotchSearchToolTab::isEditingText() || title_->hasFocus() || body_->hasFocus();
}

// A field can keep its selection after it loses the keyboard, so the title's and the body's count
// only while the field has focus.
bool NotchNotesTool::hasSelectedText() const
{
    return NotchSearchToolTab::hasSelectedText() || (title_->hasFocus() && title_->hasSelectedText())
           || (body_->hasFocus() && body_->textCursor().hasSelection());
}

// Gives a null rectangle for a button that is not laid out, such as "play" in the notes tab. Such
// a rectangle contains no point, and placeFields() reads it as a button to hide.
QRectF NotchNotesTool::buttonRect(const QString& name) const
{
    for (const Button& button : buttons_)
        if (button.name == name)
            return button.rect;
    return {};
}

// One picture is kept for the selected look and one for the other. Asking for a different size or
// pixel ratio overwrites that look's picture, so the returned reference should be used before the
// next call.
const QImage& NotchNotesTool::cardSheet(const QSizeF& size, bool selected, qreal ratio) const
{
    // Every card of a size and look has the same paper: drawn once, then copied.
    Sheet& sheet = cardSheets_[selected ? 1 : 0];
    if (sheet.size == size && sheet.ratio == ratio && !sheet.picture.isNull())
        return sheet.picture;
    QImage picture = NotchCaptureStackView::clearPicture(size + QSizeF(2 * sheetMargin, 2 * sheetMargin), ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PaperPainter::wobblyPaperPath(QRectF(QPointF(sheetMargin, sheetMargin), size));
    painter.fillPath(shape.translated(0, 1), QColor::fromRgbF(0, 0, 0, selected ? 0.45f : 0.25f));
    painter.fillPath(shape, NotchPalette::withOpacity(PaperColors::sheet(), selected ? 1.0 : 0.82));
    painter.end();
    sheet = {size, ratio, picture};
    return sheet.picture;
}

const NotchNotesTool::CardTexts& NotchNotesTool::cardTexts(const QuickNote& note, qreal width) const
{
    // Laid out once per title, preview and width: a snapshot that changes one
    // note, or a scroll, lays out no other card again.
    const QString title = titleOf(note);
    const QString preview = note.previewLine().value_or(QStringLiteral(" "));
    CardTexts& texts = cardTexts_[note.id];
    // The lookup above makes an empty entry for a note it does not know, and the test for an empty
    // title catches that. A leaving card can put its entry back after update() removed it; the
    // next update() clears it out again.
    if (texts.title.isEmpty() || texts.titleText != title || texts.previewText != preview || texts.width != width) {
        texts = {title,
                 preview,
                 width,
                 PaperText(title, PaperFonts::interface(12, QFont::DemiBold), width, {.swatches = true}),
                 PaperText(preview, PaperFonts::interface(10), width, {.swatches = true})};
        ++cardsLaidOut_;
    }
    return texts;
}

void NotchNotesTool::paintCard(QPainter& painter, const QuickNote& note, const QRectF& rect) const
{
    const bool selected = selected_ == note.id;
    painter.save();
    // Moves the whole selected card 4 to the right. cardPaintRect() allows for this shift and must
    // grow with it.
    if (selected && !host_.model().reduceMotion())
        painter.translate(4, 0);
    const QImage& sheet = cardSheet(rect.size(), selected, PaperPainter::pixelsPerPoint(painter));
    painter.drawImage(rect.topLeft() - QPointF(sheetMargin, sheetMargin), sheet);
    // The 18 are 10 before the text, where it is drawn below, and 8 after it.
    const CardTexts& texts = cardTexts(note, rect.width() - 18);
    texts.title.draw(painter, rect.topLeft() + QPointF(10, 8), PaperColors::ink());
    texts.preview.draw(painter, rect.topLeft() + QPointF(10, 8 + texts.title.size().height() + 2),
                       PaperColors::ink(0.6));
    if (note.isPinned)
        NotchCaptureStackView::paintPinClip(painter, rect.topLeft() + QPointF(rect.width() - 22 + 7.5, -8 + 7.5));
    painter.restore();
}

void NotchNotesTool::paint(QPainter& painter, double) const
{
    // A repaint of a card or two paints only what meets it.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    // Without a clip the rectangle is null and everything is drawn.
    const auto meets = [&clip](const QRectF& rect) { return clip.isNull() || clip.intersects(rect); };
    if (nothingYet_) {
        PaperPainter::paintSheet(painter, editorRect_, 3);
        painter.setFont(PaperFonts::handwriting(15));
        painter.setPen(PaperColors::ink());
        painter.drawText(QRectF(editorRect_.left(), newRect_.top() - 30, editorRect_.width(), 24), Qt::AlignCenter,
                         nothingYetText(tab_));
        painter.fillPath(ContinuousShapes::roundedRect(newRect_, 6),
                         PaperColors::highlight(pressed_ == QLatin1String("newFirst") ? 1.0 : 0.85));
        painter.setFont(PaperFonts::interface(12, QFont::DemiBold));
        painter.drawText(newRect_, Qt::AlignCenter, newTitle(tab_));
        // On the empty sheet the key button "new" stands over newRect_, while a press by pointer
        // on the same place goes by the name "newFirst".
        if (const QAbstractButton* keys = keyButtons_.value(QStringLiteral("new")); keys && keys->hasFocus()) {
            painter.setPen(QPen(PaperColors::ink(0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ContinuousShapes::roundedRect(newRect_.adjusted(-3, -3, 3, 3), 8));
        }
        return;
    }
    if (meets(searchRect_))
        NotchChrome::paintSearchField(painter, searchRect_);
    if (!emptyRect_.isNull())
        NotchChrome::paintEmptyState(painter, emptyRect_, QStringLiteral("magnifyingglass"), noMatchText(tab_));
    // When a search has just lost its last match, the cards still leaving are drawn over the
    // message. The range below is empty then, as no listed card remains.
    if (emptyRect_.isNull() || !motions_.isEmpty()) {
        painter.save();
        painter.setClipRect(cardsClip(), Qt::IntersectClip);
        const auto [first, end] = emptyRect_.isNull() ? grid_.visibleRange() : std::pair<qsizetype, qsizetype>{0, 0};
        for (qsizetype i = first; i < end; ++i) {
            const auto moving = motions_.constFind(shown_[i].id);
            const Motion* motion = moving == motions_.cend() ? nullptr : &*moving;
            const QRectF place = cardPaintRect(i);
            // The shift can take a moving card outside its resting place, so it is tested against
            // the whole list area instead.
            if (meets(motion ? cardsClip() : place))
                paintMovingCard(painter, shown_[i], grid_.cardRect(i), motion);
        }
        // Cards that leave are drawn over the gaps they leave.
        const QPointF scrolled = grid_.strip ? QPointF(-grid_.scroll, 0) : QPointF(0, -grid_.scroll);
        // Arriving and moving cards were drawn with the list above; this pass picks out the
        // leaving ones. Their places are unscrolled, so in a list scrolled by 40 they are drawn 40
        // higher.
        for (auto it = motions_.cbegin(); it != motions_.cend(); ++it)
            if (it->leaving)
                paintMovingCard(painter, it->note, it->place.translated(scrolled), &*it);
        painter.restore();
    }
    if (!editing_ || !meets(editorRect_.adjusted(-8, -8, 8, 8)))
        return;
    // The editor's paper, with its shadow, is kept from one paint to the next.
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    // Made again when the editor's size or the pixel ratio changes; in between, a repaint costs
    // one image copy.
    if (editorSheet_.size != editorRect_.size() || editorSheet_.ratio != ratio || editorSheet_.picture.isNull()) {
        QImage picture = NotchCaptureStackView::clearPicture(
            editorRect_.size() + QSizeF(2 * editorMargin, 2 * editorMargin), ratio);
        QPainter paper(&picture);
        PaperPainter::paintSheet(paper, QRectF(QPointF(editorMargin, editorMargin), editorRect_.size()), 0);
        paper.end();
        editorSheet_ = {editorRect_.size(), ratio, picture};
    }
    painter.drawImage(editorRect_.topLeft() - QPointF(editorMargin, editorMargin), editorSheet_.picture);
    const std::optional<QuickNote> note = selectedNote();
    for (const Button& button : buttons_) {
        // editing_ has a value here, as paint() returned above otherwise, so two empty optionals
        // cannot pass for an armed button.
        const bool armed = button.name == QLatin1String("delete") && pendingDeletion_ == editing_;
        const QColor ink = armed ? PaperColors::red() : PaperColors::ink(pressed_ == button.name ? 0.5 : 1.0);
        if (armed) {
            painter.setFont(PaperFonts::interface(11, QFont::DemiBold));
            painter.setPen(ink);
            painter.drawText(button.rect, Qt::AlignCenter, QStringLiteral("Delete?"));
            continue;
        }
        // The pin's icon shows what a press will do and not the present state: a pinned note gets
        // the slashed pin.
        const QString symbol = button.name == QLatin1String("play")     ? QStringLiteral("play.fill")
                               : button.name == QLatin1String("pin")    ? (note && note->isPinned ? QStringLiteral("pin.slash")
                                                                                                   : QStringLiteral("pin"))
                               : button.name == QLatin1String("delete") ? QStringLiteral("trash")
                                                                        : QStringLiteral("square.and.pencil");
        SymbolIcons::paint(painter, symbol, button.rect, 13, ink);
    }
    // The button the keyboard stands on.
    for (const Button& button : buttons_) {
        // The rings come in a second pass so that no neighbouring icon is painted over them.
        const QAbstractButton* keys = keyButtons_.value(button.name);
        if (!keys || !keys->hasFocus())
            continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PaperColors::ink(0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(button.rect.adjusted(-2, -2, 2, 2), 5, 5);
        painter.restore();
    }
}

QRectF NotchNotesTool::keyButtonRect(const QString& name) const
{
    if (nothingYet_)
        return name == QLatin1String("new") ? newRect_ : QRectF();
    return buttonRect(name);
}

// The help up to its shortcut serves as the name: "New note (Ctrl+N)" gives "New note". Delete has
// its own words because its help turns into "Click again to delete" when armed, and the button's
// name should stay the same.
QString NotchNotesTool::buttonName(const QString& name) const
{
    return name == QLatin1String("delete") ? QStringLiteral("Delete ") + noun(tab_)
                                           : buttonHelp(name).section(QStringLiteral(" ("), 0, 0);
}

QString NotchNotesTool::buttonHelp(const QString& name) const
{
    const std::optional<QuickNote> note = selectedNote();
    if (name == QLatin1String("play"))
        return QStringLiteral("Read this script at the camera");
    if (name == QLatin1String("pin"))
        return pinHelp(tab_, note && note->isPinned);
    // pendingDeletion_ is asked for a value first, since with no note in the editor both optionals
    // are empty and would compare equal.
    if (name == QLatin1String("delete"))
        return pendingDeletion_ && pendingDeletion_ == editing_ ? QStringLiteral("Click again to delete (Ctrl+Del)")
                                                                : QStringLiteral("Delete ") + noun(tab_)
                                                                      + QStringLiteral(" (Ctrl+Del, twice)");
    if (name == QLatin1String("new"))
        return QStringLiteral("New ") + noun(tab_) + QStringLiteral(" (Ctrl+N)");
    return {};
}

// Mouse, key buttons, shortcuts and Enter in the script search meet here. Making a new note works
// without a note in the editor; the other buttons do nothing then.
void NotchNotesTool::pressButton(const QString& name)
{
    using Kind = NotchWorkspaceAction::Kind;
    if (name == QLatin1String("newFirst") || name == QLatin1String("new")) {
        // Set before perform(), so that an update() arriving during that call already finds it.
        focusesNewNote_ = true;
        host_.perform(NotchWorkspaceAction::of(Kind::newNote));
        return;
    }
    if (!editing_)
        return;
    // A copy, since an action can lead to an update() that changes editing_ while the id is still
    // in use.
    const QUuid id = *editing_;
    if (name == QLatin1String("play")) {
        host_.perform(NotchWorkspaceAction::about(Kind::playScript, id));
    } else if (name == QLatin1String("pin")) {
        host_.perform(NotchWorkspaceAction::about(Kind::toggleNotePin, id));
    } else if (name == QLatin1String("delete")) {
        // The second press on the same note deletes it; the first arms it.
        if (pendingDeletion_ == id) {
            host_.perform(NotchWorkspaceAction::about(Kind::deleteNote, id));
        } else {
            // Arming goes by id. With note A armed, a press on note B arms B in its place, and A
            // then needs two presses again.
            pendingDeletion_ = id;
            // The data is the same, but "Delete?" and the icon differ in width, so the header has
            // to be laid out again before the repaint.
            update(data_, size_);
            host_.repaintTool();
        }
    }
}

// A press just records what was hit and claims the event; mouseRelease() acts on it. Moving off
// before letting go therefore cancels.
bool NotchNotesTool::mousePress(QMouseEvent* event, const QPointF& at)
{
    if (event->button() != Qt::LeftButton)
        return false;
    if (nothingYet_ && newRect_.contains(at)) {
        pressed_ = QStringLiteral("newFirst");
        host_.repaintTool();
        return true;
    }
    for (const Button& button : buttons_)
        if (button.rect.contains(at)) {
            pressed_ = button.name;
            host_.repaintTool(button.rect);
            return true;
        }
    // Without notes or matches the grid is not asked, and -1 stands for no card.
    const qsizetype card = nothingYet_ || !emptyRect_.isNull() ? -1 : grid_.cardAt(at);
    if (card < 0)
        return false;
    pressedCard_ = card;
    return true;
}

void NotchNotesTool::mouseRelease(QMouseEvent* event, const QPointF& at)
{
    (void)event;
    // Both records are cleared before anything is acted on, so the repaint shows the button
    // released and no old press is left for the next release.
    const QString pressed = std::exchange(pressed_, QString());
    const std::optional<qsizetype> card = std::exchange(pressedCard_, std::nullopt);
    if (!pressed.isEmpty()) {
        host_.repaintTool();
        // The rectangle is looked up anew, as an update() between press and release may have moved
        // the button.
        const QRectF rect = pressed == QLatin1String("newFirst") ? newRect_ : buttonRect(pressed);
        if (rect.contains(at))
            pressButton(pressed);
        return;
    }
    // The list can shrink while the mouse is down, so the position is checked against its present
    // size.
    if (card && grid_.cardAt(at) == *card && *card < shown_.size())
        host_.model().selectItem(tab_, shown_[*card].id);
}

// Goes by the start of the title, and whatever begins with neither "Read" nor "Delete" toggles the
// pin. Delete acts at once from here, without the arming that the header button has.
void NotchNotesTool::performMenuItem(const QString& title, const QUuid& note)
{
    using Kind = NotchWorkspaceAction::Kind;
    const Kind kind = title.startsWith(QStringLiteral("Read"))     ? Kind::playScript
                      : title.startsWith(QStringLiteral("Delete")) ? Kind::deleteNote
                                                                   : Kind::toggleNotePin;
    host_.perform(NotchWorkspaceAction::about(kind, note));
}

bool NotchNotesTool::contextMenu(const QPointF& at, const QPoint& global)
{
    const qsizetype card = nothingYet_ || !emptyRect_.isNull() ? -1 : grid_.cardAt(at);
    if (card < 0 || card >= shown_.size())
        return false;
    // A copy and not a reference: exec() runs an event loop, and an update() during it can replace
    // shown_.
    const QuickNote note = shown_[card];
    QMenu menu(host_.widget());
    menu.setAccessibleName(titleOf(note));
    for (const QString& title : menuTitles(tab_, note.isPinned)) {
        if (title.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(title);
    }
    // exec() gives null when the menu is dismissed. The event still counts as handled, since the
    // menu was shown.
    if (QAction* chosen = menu.exec(global))
        performMenuItem(chosen->text(), note.id);
    return true;
}

std::optional<QPointF> NotchNotesTool::menuPlace() const
{
    // The selected card is the current one (a new selection scrolls it into
    // view); the menu opens over what shows of it.
    if (nothingYet_ || !emptyRect_.isNull() || !selected_)
        return std::nullopt;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        if (shown_[i].id != *selected_)
            continue;
        // Only the part inside the list's area counts. A card from y 300 to 352 in an area ending
        // at 320 gives y 310, and one scrolled out entirely gives no place.
        const QRectF seen = grid_.cardRect(i).intersected(grid_.area);
        if (seen.isEmpty())
            return std::nullopt;
        return seen.center();
    }
    return std::nullopt;
}

bool NotchNotesTool::keyCommand(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    if (command.kind == K::newItem) {
        pressButton(nothingYet_ ? QStringLiteral("newFirst") : QStringLiteral("new"));
        return true;
    }
    // Ctrl+Delete presses the delete button (twice deletes); Ctrl+Backspace
    // stays the text's, and so does Ctrl+Delete in a search being typed.
    if (command.kind == K::deleteEntry && command.forward && editing_) {
        if (search_->hasFocus() && !search_->text().isEmpty())
            return false;
        pressButton(QStringLiteral("delete"));
        return true;
    }
    return false;
}

bool NotchNotesTool::wheel(QWheelEvent* event, const QPointF& at)
{
    if (!grid_.area.contains(at))
        return false;
    // A device that reports pixels is followed exactly. A wheel reports 120 for a usual notch,
    // which becomes 30, so a turn upwards takes a scroll of 100 to 70.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // The larger of the two directions is used whichever way the list runs, so a plain vertical
    // wheel also moves the horizontal strip.
    const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    grid_.setScroll(grid_.scroll - along);
    host_.repaintTool(grid_.area.adjusted(-4, -10, 8, 4));
    return true;
}

QString NotchNotesTool::toolTip(const QPointF& at) const
{
    for (const Button& button : buttons_)
        if (button.rect.contains(at))
            return buttonHelp(button.name);
    return {};
}

// Describes what is drawn and has no widget of its own: the cards in view and the messages. The
// callbacks hold plain pointers to this tool and its host, so the elements must not be used after
// either is gone.
QList<NotchAccessibleElement> NotchNotesTool::accessibleElements() const
{
    QList<NotchAccessibleElement> out;
    NotchNotesTool* self = const_cast<NotchNotesTool*>(this);
    NotchToolHost* host = &host_;
    if (nothingYet_) {
        NotchAccessibleElement text;
        text.key = QStringLiteral("nothingYet");
        text.role = QAccessible::StaticText;
        text.name = nothingYetText(tab_);
        text.rect = editorRect_;
        out << text;
        // Its button is found as the widget Tab reaches.
        return out;
    }
    if (!emptyRect_.isNull()) {
        NotchAccessibleElement text;
        text.key = QStringLiteral("empty");
        text.role = QAccessible::StaticText;
        text.name = noMatchText(tab_);
        text.rect = emptyRect_;
        out << text;
    }
    const auto [first, end] = grid_.visibleRange();
    for (qsizetype i = first; i < end && emptyRect_.isNull(); ++i) {
        const QuickNote& note = shown_[i];
        NotchAccessibleElement card;
        // Built from the id and not the position, so a card keeps its key when the order changes.
        card.key = QStringLiteral("note.") + note.id.toString(QUuid::WithoutBraces);
        const std::optional<QString> preview = note.previewLine();
        card.name = titleOf(note) + (preview ? QStringLiteral(", ") + *preview : QString());
        card.description = note.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
        card.rect = grid_.cardRect(i).intersected(grid_.area);
        card.selectable = true;
        card.selected = selected_ == note.id;
        // The callbacks run later, when the reference `note` may point into a list already
        // replaced, so they take copies of the id and the tab.
        const QUuid id = note.id;
        const NotchWorkspaceTab tab = tab_;
        card.press = [host, tab, id] { host->model().selectItem(tab, id); };
        // The card menu's items, in its words.
        for (const QString& title : menuTitles(tab_, note.isPinned))
            if (!title.isEmpty())
                card.actions.append({title, [self, title, id] { self->performMenuItem(title, id); }});
        out << card;
    }
    // The editor's buttons are found as the widgets Tab reaches (keyButtons_).
    for (const Button& button : buttons_) {
        // The drawn "Delete?" is given as a text of its own, marked live, for as long as the note
        // in the editor is armed.
        if (button.name == QLatin1String("delete") && pendingDeletion_ && pendingDeletion_ == editing_) {
            NotchAccessibleElement armed;
            armed.key = QStringLiteral("deleteArmed");
            armed.role = QAccessible::StaticText;
            armed.name = QStringLiteral("Delete?");
            armed.description = buttonHelp(button.name);
            armed.rect = button.rect;
            armed.live = true;
            out << armed;
        }
    }
    return out;
}

} // namespace pindle
