// The notes and prompter tabs by keyboard and screen reader on a real
// display, with keys pressed as the user presses them: Ctrl+N makes a note
// and Ctrl+Delete presses the delete button (twice deletes) from whichever
// field has the keyboard, while Ctrl+Backspace and a typed search keep
// their keys; Tab reaches the editor's buttons (Ctrl+Tab leaves the note's
// text) and Space presses them; the menu key and Shift+F10 open the current
// card's menu, not the text field's; and each action a reader finds on a
// card or a button does what the click does.

#include "platform/x11_key_poster.h"
#include "support/notch_tool_view_fixture.h"
#include "workspace/notch_notes_tool.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_view.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using Action = NotchWorkspaceAction;

// Gives the note a fresh random id, so two calls with the same text make two different notes.
// Tests that compare ids across views have to share one list instead of building it twice.
QuickNote makeNote(const QString& title, const QString& body, bool pinned = false)
{
    QuickNote out;
    out.id = QUuid::createUuid();
    out.title = title;
    out.body = body;
    out.isPinned = pinned;
    return out;
}

// Covers the cases the tests need: a titled note first, an untitled pinned one at index 1, and a
// titled unpinned one at index 2. The test rows refer to these positions, so reordering the list
// changes what they test.
QList<QuickNote> sampleNotes()
{
    return {makeNote("Groceries", "milk\neggs"), makeNote("", "Call Alice\nabout the tabs", true),
            makeNote("Plans", "Alice's party")};
}

// The tab on `tab` with three notes, the unpinned "Groceries" selected.
struct NotesView : NotchToolViewFixture
{
    Tab tab;
    QList<QuickNote> notes;

    // The notes go into the fixture's data before the tab opens, as scripts for the prompter and
    // as notes otherwise. The first note is then selected, and the tests rely on that when they
    // expect actions about notes[0].
    explicit NotesView(Tab shown = Tab::notes, QList<QuickNote> given = sampleNotes())
        : tab(shown), notes(std::move(given))
    {
        (tab == Tab::prompter ? data.scripts : data.notes) = notes;
        open(tab);
        model().selectItem(tab, notes[0].id);
        run(0.2);
    }
    // The cast gives null if the tab's tool is of another type, and the helpers below use the
    // result without checking it.
    NotchNotesTool* tool() const { return dynamic_cast<NotchNotesTool*>(view->tool(tab)); }
    // A name other than "title" or "search" gives the body field, so a misspelt name in a data row
    // would quietly test the note's text.
    QWidget* field(const QString& name) const
    {
        if (name == QLatin1String("title"))
            return tool()->titleField();
        if (name == QLatin1String("search"))
            return tool()->searchField();
        return tool()->bodyField();
    }
    // Has to succeed before a test gives a field the focus: Qt reports no focus widget while the
    // window is inactive, and hasFocus() would stay false.
    bool active()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // What a reader finds among the view's children by this name, showing.
    QAccessibleInterface* found(const QString& name) const
    {
        // Looks at direct children and takes the first that is showing with exactly this name. A
        // null result means there is none, so callers must check it. The interface belongs to Qt
        // and is not deleted here.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view.get());
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            if (child && !child->state().invisible && child->text(QAccessible::Name) == name)
                return child;
        }
        return nullptr;
    }
    // Builds the name a reader is expected to hear: the title and the body's first line, or the
    // body's first two lines when there is no title. Note 0 gives "Groceries, milk" and note 1
    // gives "Call Alice, about the tabs".
    QString cardName(int note) const
    {
        const QuickNote& card = notes[note];
        return (card.title.isEmpty() ? card.body.section('\n', 0, 0) : card.title) + ", "
               + card.body.section('\n', card.title.isEmpty() ? 1 : 0, card.title.isEmpty() ? 1 : 0);
    }
    // Right-clicks the card of `note` and chooses `item` from its menu.
    void chooseFromMenu(int note, const QString& item)
    {
        // `note` is an index into `notes`, while cardRect takes a place among the shown cards, and
        // the two orders need not agree. The card is therefore looked up by id, and it must be
        // among those shown.
        const int position = int(std::find_if(tool()->shown().cbegin(), tool()->shown().cend(),
                                              [&](const QuickNote& shown) { return shown.id == notes[note].id; })
                                 - tool()->shown().cbegin());
        // The local `at` hides the member function from its own initialiser onwards, hence
        // `this->`.
        const QPoint at = this->at(tool()->cardRect(position));
        // Queued before the event is sent, so it can still run if the menu holds its own event
        // loop inside sendEvent. `item` is captured by value because the lambda may outlive this
        // call.
        QTimer::singleShot(0, [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text() == item)
                    menu->setActiveAction(action);
            // Return triggers the entry made active in the loop above, so `item` must match an
            // entry's text exactly.
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view.get(), &event);
    }
};

// Presses a chord written as text. "Ctrl+Shift+Tab" splits into three parts: the first two become
// the left Control and Shift keysyms, and the last becomes XK_Tab. The chord must end in a
// non-empty key name.
bool post(X11KeyPoster& poster, const QString& chord)
{
    QList<uint32_t> modifiers;
    const QStringList parts = chord.split(QLatin1Char('+'));
    // Stops before the last part, which is the key itself, so "Menu" gets no modifiers. A modifier
    // other than "Ctrl" counts as Shift.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        modifiers << (parts[i] == QLatin1String("Ctrl") ? XK_Control_L : XK_Shift_L);
    const QString key = parts.last();
    // Names missing from this table fall back to their first character in lower case, since
    // Latin-1 keysyms equal their character codes: "g" gives 0x67. A longer name must be added
    // here first, or "Up" would press u.
    const uint32_t keysym = key == QLatin1String("N")           ? XK_n
                            : key == QLatin1String("Del")       ? XK_Delete
                            : key == QLatin1String("Backspace") ? XK_BackSpace
                            : key == QLatin1String("Menu")      ? XK_Menu
                            : key == QLatin1String("F10")       ? XK_F10
                            : key == QLatin1String("Down")      ? XK_Down
                            : key == QLatin1String("Return")    ? XK_Return
                            : key == QLatin1String("Tab")       ? XK_Tab
                            : key == QLatin1String("space")     ? XK_space
                                                                : uint32_t(key.at(0).toLower().unicode());
    return poster.postChord(modifiers, keysym);
}

// What a test step left: the actions sent, the tab's selection and the armed delete.
struct Outcome
{
    // Outcome is filled by position, and the two fields after this one have the same type, so
    // swapping them would still compile.
    QList<Action> performed;
    std::optional<QUuid> selected;
    std::optional<QUuid> armed;
};

} // namespace

// Lets a tab be a column of test data. The macro must stand outside a namespace, hence the full
// name.
Q_DECLARE_METATYPE(pindle::NotchWorkspaceTab)

class TestNotchNotesKeysX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Tells Qt that a reader is listening, before the first view is made.
    void initTestCase() { QAccessible::setActive(true); }
    void keysPressTheButtons_data();
    void keysPressTheButtons();
    void tabReachesTheButtons_data();
    void tabReachesTheButtons();
    void menuKeyOpensTheCardsMenu_data();
    void menuKeyOpensTheCardsMenu();
    void readersActionsDoWhatClicksDo_data();
    void readersActionsDoWhatClicksDo();
};

void TestNotchNotesKeysX11::keysPressTheButtons_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // into the field first
    QTest::addColumn<QStringList>("chords");
    // Picks the branch that checks the result. A word the test doesn't know ends up in the branch
    // that expects nothing to happen.
    QTest::addColumn<QString>("expected");
    QTest::newRow("Ctrl+N in the note") << "body" << "" << QStringList{"Ctrl+N"} << "new";
    QTest::newRow("Ctrl+N in the search") << "search" << "" << QStringList{"Ctrl+N"} << "new";
    QTest::newRow("Ctrl+Del in the note arms") << "body" << "" << QStringList{"Ctrl+Del"} << "armed";
    QTest::newRow("Ctrl+Del in the title arms") << "title" << "" << QStringList{"Ctrl+Del"} << "armed";
    QTest::newRow("Ctrl+Del twice deletes") << "body" << "" << QStringList{"Ctrl+Del", "Ctrl+Del"} << "deleted";
    QTest::newRow("Ctrl+Backspace stays the note's") << "body" << "" << QStringList{"Ctrl+Backspace"} << "edited";
    QTest::newRow("Ctrl+Del in a typed search stays the search's") << "search" << "gro" << QStringList{"Ctrl+Del"}
                                                                   << "nothing";
}

void TestNotchNotesKeysX11::keysPressTheButtons()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, chords);
    QFETCH(QString, expected);
    NotesView f;
    QVERIFY(f.active());
    X11KeyPoster poster;
    QVERIFY(poster.isAvailable());
    QWidget* target = f.field(field);
    // Posted keys go to whichever widget has the keyboard, so the test waits for the focus to
    // arrive before pressing one.
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // With the cursor at the end, Ctrl+Backspace has a word to remove: "milk\neggs" becomes
    // "milk\n".
    if (auto* body = qobject_cast<QPlainTextEdit*>(target))
        body->moveCursor(QTextCursor::End);
    for (const QChar letter : typed)
        QVERIFY(post(poster, letter));
    // Waits until the typed letters have arrived, so that clearing the actions below leaves those
    // of the chords alone. Rows that type nothing pass at once, as the search is empty.
    QTRY_COMPARE(f.tool()->searchField()->text(), typed);
    f.performed.clear();
    for (const QString& chord : std::as_const(chords)) {
        QVERIFY(post(poster, chord));
        // Lets the first Ctrl+Del arm the delete before the second one comes to confirm it.
        QTest::qWait(50);
    }
    const QUuid groceries = f.notes[0].id;
    if (expected == QLatin1String("new")) {
        QTRY_COMPARE(f.performed, QList<Action>{Action::of(Action::Kind::newNote)});
    } else if (expected == QLatin1String("armed")) {
        // The first press arms the delete and must send no action yet.
        QTRY_COMPARE(f.tool()->pendingDeletion(), std::optional(groceries));
        QVERIFY(f.performed.isEmpty());
    } else if (expected == QLatin1String("deleted")) {
        // Comparing the whole list shows that two presses sent a single delete.
        QTRY_COMPARE(f.performed, QList<Action>{Action::about(Action::Kind::deleteNote, groceries)});
    } else if (expected == QLatin1String("edited")) {
        QTRY_COMPARE(f.performed, QList<Action>{Action::noteText(Action::Kind::editNote, groceries, "milk\n")});
        QCOMPARE(f.tool()->pendingDeletion(), std::nullopt);
    } else {
        // There is no event to wait for when nothing should happen, so a fixed wait gives a stray
        // action time to show up.
        QTest::qWait(100);
        QVERIFY(f.performed.isEmpty());
        QCOMPARE(f.tool()->pendingDeletion(), std::nullopt);
    }
}

void TestNotchNotesKeysX11::tabReachesTheButtons_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("chords");
    QTest::addColumn<QString>("reached"); // its name to readers
    QTest::addColumn<QString>("expected"); // once Space pressed it
    QTest::newRow("Tab from the title to the pin") << "title" << QStringList{"Tab"} << "Pin note" << "pinned";
    QTest::newRow("on to delete") << "title" << QStringList{"Tab", "Tab"} << "Delete note" << "armed";
    QTest::newRow("Ctrl+Shift+Tab out of the note to New") << "body" << QStringList{"Ctrl+Shift+Tab"} << "New note"
                                                         << "new";
}

void TestNotchNotesKeysX11::tabReachesTheButtons()
{
    QFETCH(QString, field);
    QFETCH(QStringList, chords);
    QFETCH(QString, reached);
    QFETCH(QString, expected);
    NotesView f;
    QVERIFY(f.active());
    X11KeyPoster poster;
    QWidget* target = f.field(field);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    f.performed.clear();
    for (const QString& chord : std::as_const(chords))
        QVERIFY(post(poster, chord));
    // The focus widget can be null while the focus moves, which reads as an empty name and is
    // tried again.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString(), reached);
    // Posted after the button has the focus. Sent sooner, the space would be typed into the field
    // instead of pressing the button.
    QVERIFY(post(poster, "space"));
    const QUuid groceries = f.notes[0].id;
    if (expected == QLatin1String("pinned"))
        QTRY_COMPARE(f.performed, QList<Action>{Action::about(Action::Kind::toggleNotePin, groceries)});
    else if (expected == QLatin1String("armed"))
        QTRY_COMPARE(f.tool()->pendingDeletion(), std::optional(groceries));
    else
        QTRY_COMPARE(f.performed, QList<Action>{Action::of(Action::Kind::newNote)});
}

void TestNotchNotesKeysX11::menuKeyOpensTheCardsMenu_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("chord");
    QTest::newRow("the menu key in the note") << "body" << "Menu";
    QTest::newRow("Shift+F10 in the note") << "body" << "Shift+F10";
    QTest::newRow("the menu key in the title") << "title" << "Menu";
    QTest::newRow("Shift+F10 in the search") << "search" << "Shift+F10";
}

void TestNotchNotesKeysX11::menuKeyOpensTheCardsMenu()
{
    QFETCH(QString, field);
    QFETCH(QString, chord);
    NotesView f;
    QVERIFY(f.active());
    X11KeyPoster poster;
    QWidget* target = f.field(field);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    f.performed.clear();
    // Whatever menu comes up is read, then its first item chosen by keys.
    QStringList titles;
    QTimer look;
    look.setInterval(20);
    // Polling finds the menu even if it runs its own event loop and holds up the code below. The
    // lambda refers to the poster and the titles, which are declared before the timer and so
    // outlive it.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the keys are posted, so a later tick can't read the menu again and press
        // them twice.
        look.stop();
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                titles << action->text();
        // Down highlights the first entry and Return chooses it; the last check expects that entry
        // to toggle the pin.
        QVERIFY(post(poster, "Down"));
        QVERIFY(post(poster, "Return"));
    });
    look.start();
    QVERIFY(post(poster, chord));
    QTRY_VERIFY(!titles.isEmpty());
    // The pattern drops empty titles, to match the separators skipped above. The text field's own
    // menu would fail this comparison.
    QCOMPARE(titles, NotchNotesTool::menuTitles(Tab::notes, false).filter(QRegularExpression(".")));
    QTRY_COMPARE(f.performed, QList<Action>{Action::about(Action::Kind::toggleNotePin, f.notes[0].id)});
}

void TestNotchNotesKeysX11::readersActionsDoWhatClicksDo_data()
{
    QTest::addColumn<Tab>("tab");
    // N counts in sampleNotes(), not in the order the cards are shown.
    QTest::addColumn<QString>("element"); // "card:N" or a button of the editor
    QTest::addColumn<QString>("name");    // a button's name to readers
    QTest::addColumn<QString>("action");  // the reader's action
    QTest::addColumn<QString>("click");   // "left", or a menu item of the card
    // Card 2 is pressed because note 0 is already selected: pressing that one would leave the
    // selection as it was, and the wait for a change could run out.
    QTest::newRow("a card's press") << Tab::notes << "card:2" << "" << "Press" << "left";
    QTest::newRow("a card's Pin") << Tab::notes << "card:2" << "" << "Pin" << "Pin";
    QTest::newRow("a pinned card's Unpin") << Tab::notes << "card:1" << "" << "Unpin" << "Unpin";
    QTest::newRow("a card's Delete Note") << Tab::notes << "card:2" << "" << "Delete Note" << "Delete Note";
    QTest::newRow("a script's Read at the Camera")
        << Tab::prompter << "card:2" << "" << "Read at the Camera" << "Read at the Camera";
    QTest::newRow("a script's Delete Script")
        << Tab::prompter << "card:0" << "" << "Delete Script" << "Delete Script";
    QTest::newRow("New note") << Tab::notes << "new" << "New note" << "Press" << "left";
    QTest::newRow("Delete note") << Tab::notes << "delete" << "Delete note" << "Press" << "left";
    QTest::newRow("Pin note") << Tab::notes << "pin" << "Pin note" << "Press" << "left";
    QTest::newRow("Read this script at the camera")
        << Tab::prompter << "play" << "Read this script at the camera" << "Press" << "left";
}

void TestNotchNotesKeysX11::readersActionsDoWhatClicksDo()
{
    QFETCH(Tab, tab);
    QFETCH(QString, element);
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QString, click);
    const auto outcome = [&](NotesView& f) {
        return Outcome{f.performed, f.model().selection().value(tab), f.tool()->pendingDeletion()};
    };
    // A button pressed by a reader clicks a moment later, as it shows the press.
    const auto acted = [&](NotesView& f) {
        // Each view starts with no actions recorded, nothing armed and note 0 selected, so a
        // difference in one of the three means that the press has taken effect.
        const Outcome now = outcome(f);
        return !now.performed.isEmpty() || now.armed || now.selected != f.notes[0].id;
    };
    const bool card = element.startsWith(QLatin1String("card:"));
    // "card:2" gives 2 once its five leading characters are dropped. Buttons get -1, which isn't
    // used.
    const int note = card ? element.mid(5).toInt() : -1;

    // Both views share this one list. Built separately, the notes would have different ids, and
    // the outcomes compared at the end could not match.
    const QList<QuickNote> notes = sampleNotes();
    NotesView read(tab, notes);
    read.performed.clear();
    QAccessibleInterface* found = read.found(card ? read.cardName(note) : name);
    QVERIFY(found);
    QAccessibleActionInterface* actions = found->actionInterface();
    QVERIFY(actions);
    // "Press" in the table stands for Qt's standard press action, while other names are used as
    // written.
    const QString named = action == QLatin1String("Press") ? QAccessibleActionInterface::pressAction() : action;
    QVERIFY2(actions->actionNames().contains(named), qPrintable(actions->actionNames().join(", ")));
    actions->doAction(named);
    QTRY_VERIFY(acted(read));

    // A second view from the same starting point takes the click, so the reader's action has no
    // influence on it.
    NotesView clicked(tab, notes);
    clicked.performed.clear();
    if (!card) {
        QTest::mouseClick(clicked.view.get(), Qt::LeftButton, {}, clicked.at(clicked.tool()->buttonRect(element)));
    } else if (click == QLatin1String("left")) {
        const QList<QuickNote>& shown = clicked.tool()->shown();
        const auto position = std::find_if(shown.cbegin(), shown.cend(),
                                           [&](const QuickNote& each) { return each.id == clicked.notes[note].id; })
                              - shown.cbegin();
        QTest::mouseClick(clicked.view.get(), Qt::LeftButton, {}, clicked.at(clicked.tool()->cardRect(position)));
    } else {
        clicked.chooseFromMenu(note, click);
    }
    QTRY_VERIFY(acted(clicked));
    // The wait above ends at the first sign of a change; this gives the rest of the click's
    // effects time to arrive before the outcomes are taken.
    QTest::qWait(50);

    const Outcome byReader = outcome(read);
    const Outcome byClick = outcome(clicked);
    QCOMPARE(byReader.performed, byClick.performed);
    QCOMPARE(byReader.selected, byClick.selected);
    QCOMPARE(byReader.armed, byClick.armed);
}

// The tests need a QApplication, which this main function creates. The include below it is
// required because a Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestNotchNotesKeysX11)
#include "tst_notch_notes_keys_x11.moc"
