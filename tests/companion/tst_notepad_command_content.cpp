/*
 * Exercises the grid of command cells that a paper shows for a model: which cells appear and
 * where, what they read out to assistive technology, and how they move when the list changes. The
 * tests build a CommandRegistry, put a NotepadModel on it, then a NotepadCommandContent on the
 * model, and declare them in that order because each is constructed from the one before. Input
 * goes in either through widgets, with typed keys and clicks, or by calling the model directly;
 * the results are read back from the other side. Runs are observed through the onRun callback.
 * Cells replaced by a change are deleted later, so tests that depend on their deletion flush the
 * deferred deletes first.
 */
#include "commands/command_registry.h"
#include "companion/notepad_command_content.h"
#include "paper/paper_painter.h"
#include "companion/notepad_model.h"
#include "paper/paper_search_field.h"
#include "support/screen_reader_ear.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QVariantAnimation>
#include <QtTest>

using namespace pindle;

namespace {

// The second member of the returned Command stays empty, so a test learns that a command ran from
// onRun and not from the command itself.
Command command(const QString& id, const QString& title, const QString& subtitle = {})
{
    CommandDescriptor descriptor;
    descriptor.id = CommandID(id);
    descriptor.title = title;
    descriptor.subtitle = subtitle;
    descriptor.systemImage = QStringLiteral("paperclip");
    return {descriptor, {}};
}

// Position, id and title share one number: index 8 is id "c8" with title "Command 8". The tests
// rely on this when they turn a selected index into an expected id, or search for a digit in the
// titles.
void registerNumbered(CommandRegistry& registry, int count)
{
    for (int i = 0; i < count; ++i)
        registry.registerCommand(command(QStringLiteral("c%1").arg(i), QStringLiteral("Command %1").arg(i)));
}

// Reads cells() in its own order, so comparing the result checks order as well as membership.
// Cells that are still shrinking away are not in cells() and so are not listed here.
QStringList shownIds(const NotepadCommandContent& content)
{
    QStringList out;
    for (const CommandCell* cell : content.cells())
        out << cell->command().id.rawValue;
    return out;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and calls a slot named like a test
// plus "_data" first to fill the rows that test fetches. A test left out of this list is never
// run.
class NotepadCommandContentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grid_data();
    void grid();
    void choicesShowTitleBackAndHint();
    void typingAndNotes();
    void clickSelectsThenRuns();
    void spokenHints();
    void keyMovesAreHeard_data();
    void keyMovesAreHeard();
    void swashOutline();
    void cellsReflowWhenTheListChanges_data();
    void cellsReflowWhenTheListChanges();
};

void NotepadCommandContentTest::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("rowLengths"); // cells per shown row, top to bottom
    QTest::addColumn<QString>("first");

    // Five cells do not fit one row, and they are split 3 and 2, not 4 and 1.
    QTest::newRow("5: rows of 3 and 2") << 5 << 0 << QList<int>{3, 2} << "c0";
    QTest::newRow("12: two rows of 4") << 12 << 0 << QList<int>{4, 4} << "c0";
    // With four columns, index 8 opens the third row. Two rows are shown at a time, so the grid
    // has to start at the second one, whose first cell is c4.
    QTest::newRow("12, index 8: scrolled a row") << 12 << 8 << QList<int>{4, 4} << "c4";
    QTest::newRow("1: one cell") << 1 << 0 << QList<int>{1} << "c0";
}

void NotepadCommandContentTest::grid()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(QList<int>, rowLengths);
    QFETCH(QString, first);

    CommandRegistry registry;
    registerNumbered(registry, count);
    NotepadModel model(registry);
    // The selection is set before the content exists, so the constructor itself must pick the rows
    // that bring the selected cell into view.
    model.setSelectedIndex(selected);
    NotepadCommandContent content(model);

    const QList<CommandCell*> cells = content.cells();
    QCOMPARE(cells.first()->command().id.rawValue, first);
    QList<int> rows;
    // No cell can sit at -1, since each must be at 76 or lower, so the first cell always opens a
    // row. Counting by change of y relies on cells() running row by row.
    int lastY = -1;
    for (const CommandCell* cell : cells) {
        if (cell->y() != lastY) {
            rows << 0;
            lastY = cell->y();
        }
        ++rows.last();
        // Inside the paper, below the search row.
        QVERIFY(content.rect().contains(cell->geometry()));
        QVERIFY(cell->y() >= 76);
    }
    QCOMPARE(rows, rowLengths);
    // Rows are centred on the same middle.
    const int middle = (cells.first()->geometry().left() + cells.at(rowLengths.first() - 1)->geometry().right()) / 2;
    // The last row starts at size minus its length: for 5 cells in rows of 3 and 2 that is index
    // 3. The tolerance of one pixel absorbs the integer halving when rows differ in width.
    const int lastMiddle = (cells.at(cells.size() - rowLengths.last())->geometry().left() + cells.last()->geometry().right()) / 2;
    QVERIFY(std::abs(middle - lastMiddle) <= 1);
    // Only the selected cell carries the marker.
    for (const CommandCell* cell : cells)
        QCOMPARE(cell->isSelected(), cell->command().id.rawValue == QStringLiteral("c%1").arg(selected));
}

void NotepadCommandContentTest::choicesShowTitleBackAndHint()
{
    CommandRegistry registry;
    registry.registerCommand(command("timer", "Timer"), {command("timer-5", "5 min"), command("timer-10", "10 min")});
    registry.registerCommand(command("notes", "Quick Notes"));
    NotepadModel model(registry);
    NotepadCommandContent content(model);

    QCOMPARE(content.header()->text(), QStringLiteral("What do you need?"));
    // The content is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the child would appear if the content did.
    QVERIFY(!content.backButton()->isVisibleTo(&content));
    QVERIFY(content.searchField()->isVisibleTo(&content));
    QVERIFY(!content.showsHint());

    // Presenting a command that has choices replaces the grid with those choices. The header takes
    // the command's title, and the search field gives way to the back button.
    QVERIFY(model.presentCommand(CommandID("timer")));
    QCOMPARE(content.header()->text(), QStringLiteral("Timer"));
    QVERIFY(content.backButton()->isVisibleTo(&content));
    QCOMPARE(content.backButton()->accessibleName(), QStringLiteral("Back to commands"));
    QVERIFY(!content.searchField()->isVisibleTo(&content));
    QVERIFY(content.showsHint());
    QCOMPARE(shownIds(content), (QStringList{"timer-5", "timer-10"}));

    content.backButton()->click();
    QCOMPARE(model.choosing(), std::nullopt);
    // Going back also puts the selection on the command whose choices were open.
    QCOMPARE(model.selectedCommand()->id, CommandID("timer"));
    QCOMPARE(shownIds(content), (QStringList{"timer", "notes"}));
}

void NotepadCommandContentTest::typingAndNotes()
{
    CommandRegistry registry;
    registry.registerCommand(command("timer", "Timer"));
    registry.registerCommand(command("notes", "Quick Notes"));
    NotepadModel model(registry);
    NotepadCommandContent content(model);
    QCOMPARE(content.searchField()->accessibleName(), QStringLiteral("Search commands"));

    QTest::keyClicks(content.searchField(), QStringLiteral("quick"));
    QCOMPARE(model.query(), QStringLiteral("quick"));
    QCOMPARE(shownIds(content), QStringList{"notes"});

    // These keys are added to what is already typed, so the query becomes "quickzz", which matches
    // no title.
    QTest::keyClicks(content.searchField(), QStringLiteral("zz"));
    QVERIFY(content.cells().isEmpty());
    QVERIFY(content.empty()->isVisibleTo(&content));
    QCOMPARE(content.empty()->text(), QStringLiteral("Hmm, nothing by that name."));

    // The controller clears the query: the field follows.
    model.setQuery(QString());
    QCOMPARE(content.searchField()->text(), QString());
    QVERIFY(!content.empty()->isVisibleTo(&content));

    // A note takes the grid's place until the query changes.
    model.setNote(QStringLiteral("Timer set for 5 minutes."));
    QVERIFY(content.note()->isVisibleTo(&content));
    // There are no cells here and none after a failed search either; what tells the two states
    // apart is which label is visible, the note or the empty text.
    QVERIFY(content.cells().isEmpty());
    QVERIFY(!content.empty()->isVisibleTo(&content));
    QVERIFY(!content.detailsButton()->isVisibleTo(&content));

    // A note with details behind it offers them, one click away.
    model.setNote(QStringLiteral("There's no internet connection."));
    // The details are set after the note they belong to. Until then the button stays hidden, as
    // the check on the previous note shows.
    model.setNoteDetails(QStringLiteral("speedtest-cli said: Cannot retrieve speedtest configuration"));
    QVERIFY(content.detailsButton()->isVisibleTo(&content));
    QCOMPARE(content.detailsButton()->text(), QStringLiteral("Details"));
    QTest::mouseClick(content.detailsButton(), Qt::LeftButton);
    // The click swaps the note's text for the details in the same label, and the button goes since
    // nothing more is left to reveal.
    QCOMPARE(content.note()->text(), QStringLiteral("speedtest-cli said: Cannot retrieve speedtest configuration"));
    QVERIFY(!content.detailsButton()->isVisibleTo(&content));
    QTest::keyClicks(content.searchField(), QStringLiteral("ti"));
    QVERIFY(!content.note()->isVisibleTo(&content));
    QCOMPARE(shownIds(content), QStringList{"timer"});
}

void NotepadCommandContentTest::clickSelectsThenRuns()
{
    CommandRegistry registry;
    registerNumbered(registry, 12);
    NotepadModel model(registry);
    model.setSelectedIndex(9); // rows two and three shown
    NotepadCommandContent content(model);
    QStringList ran;
    // Recorded inside the callback, because a check after the click could not tell whether the
    // selection moved before the command ran or after it. The -1 is no valid index, so it also
    // shows up a callback that was never called.
    int selectedWhenRun = -1;
    content.onRun = [&](const CommandID& id) {
        ran << id.rawValue;
        selectedWhenRun = model.selectedIndex();
    };

    // A click in the upper shown row scrolls the grid back up: the cells
    // change under the click, which must still finish.
    CommandCell* cell = content.cells().at(1);
    // Index 9 lies in the third row, so rows two and three are shown, c4 to c11, and the second
    // cell is c5.
    QCOMPARE(cell->command().id, CommandID("c5"));
    QTest::mouseClick(cell, Qt::LeftButton);
    QCOMPARE(ran, QStringList{"c5"});
    QCOMPARE(selectedWhenRun, 5);
    // Index 5 is in the second row, and the grid now starts at c0, so the selected row is the
    // lower of the two shown.
    QCOMPARE(shownIds(content).first(), QStringLiteral("c0"));
    // Deferred deletes wait for the event loop, which does not run here. Sending them now destroys
    // any cells the click replaced while the test can still notice a crash.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void NotepadCommandContentTest::spokenHints()
{
    CommandDescriptor descriptor;
    descriptor.title = QStringLiteral("Clipboard History");
    descriptor.subtitle = QStringLiteral("Your recent copies");
    // Without a shortcut the hint is the subtitle alone, with no trailing separator.
    QCOMPARE(CommandCell::spokenHint(descriptor, std::nullopt), QStringLiteral("Your recent copies"));
    QCOMPARE(CommandCell::spokenHint(descriptor, QStringLiteral("Super+Shift+V")),
             QStringLiteral("Your recent copies. Shortcut Super+Shift+V"));

    CommandRegistry registry;
    registry.registerCommand(command("clipboard-history", "Clipboard History", "Your recent copies"));
    NotepadModel model(registry);
    NotepadCommandContent content(model);
    content.setShortcutHints({{CommandID("clipboard-history"), QStringLiteral("Super+Shift+V")}});
    // Taken after the hints are set, so the test does not depend on whether setting them replaces
    // cells. value(0) yields null for an empty list, where at(0) would assert, and the next check
    // then fails cleanly.
    CommandCell* cell = content.cells().value(0);
    QVERIFY(cell);
    QCOMPARE(cell->accessibleName(), QStringLiteral("Clipboard History"));
    QCOMPARE(cell->accessibleDescription(), QStringLiteral("Your recent copies. Shortcut Super+Shift+V"));
    // Read as a button, selected while it is; pressing it runs it.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(cell);
    QVERIFY(spoken);
    QCOMPARE(spoken->role(), QAccessible::Button);
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Clipboard History"));
    QCOMPARE(spoken->text(QAccessible::Description), QStringLiteral("Your recent copies. Shortcut Super+Shift+V"));
    QCOMPARE(bool(spoken->state().selected), cell->isSelected());
    // Toggled on the cell and not through the model: the same accessible interface must report the
    // new state, so it has to read the cell at the time of asking.
    cell->setSelected(!cell->isSelected());
    QCOMPARE(bool(spoken->state().selected), cell->isSelected());
    QStringList ran;
    content.onRun = [&](const CommandID& id) { ran << id.rawValue; };
    QVERIFY(spoken->actionInterface());
    // A screen reader's press arrives without any mouse event, yet must end in the same onRun
    // callback as a click.
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(ran, QStringList{"clipboard-history"});
    QCOMPARE(cell->tile().shortcut, std::optional<QString>(QStringLiteral("Super+Shift+V")));
    QCOMPARE(cell->tile().label, QStringLiteral("Clipboard History")); // no label of its own: the title
}

void NotepadCommandContentTest::keyMovesAreHeard_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("byRow");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("typed"); // typed into the search instead of a move
    QTest::addColumn<QStringList>("focused");

    // From index 0 a step of 1 lands on "Command 1", while -1 wraps round to index 4 of the five.
    QTest::newRow("right") << 5 << 0 << false << 1 << true << QString() << QStringList{"Command 1"};
    QTest::newRow("left wraps to the last") << 5 << 0 << false << -1 << true << QString() << QStringList{"Command 4"};
    // Twelve commands stand in four columns, so one row down adds four: index 1 becomes 5, and in
    // the next case 6 becomes 10, which lies in the third row.
    QTest::newRow("down a row") << 12 << 1 << true << 1 << true << QString() << QStringList{"Command 5"};
    // The grid scrolls a row: the cell told of is the one made for it.
    QTest::newRow("down into a scrolled row") << 12 << 6 << true << 1 << true << QString()
                                              << QStringList{"Command 10"};
    QTest::newRow("paper not shown: nothing told") << 5 << 0 << false << 1 << false << QString() << QStringList{};
    // Typing puts the selection on the first match: the field keeps the reader.
    QTest::newRow("typing a search") << 5 << 3 << false << 0 << true << QStringLiteral("Com") << QStringList{};
}

void NotepadCommandContentTest::keyMovesAreHeard()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(bool, byRow);
    QFETCH(int, step);
    QFETCH(bool, shown);
    QFETCH(QString, typed);
    QFETCH(QStringList, focused);

    CommandRegistry registry;
    registerNumbered(registry, count);
    NotepadModel model(registry);
    model.setSelectedIndex(start);
    NotepadCommandContent content(model);
    if (shown)
        content.show();
    // Created after the content is built and shown, so it holds only what the move or the typing
    // announces.
    ScreenReaderEar ear;
    // Typed text takes precedence, and the step of that data row goes unused.
    if (!typed.isEmpty())
        QTest::keyClicks(content.searchField(), typed);
    else if (byRow)
        model.moveSelectionByRow(step);
    else
        model.moveSelection(step);
    QCOMPARE(ear.focused(), focused);
    // The reader hears it as the selected one, and so it reads.
    const QList<CommandCell*> cells = content.cells();
    // Rows that expect silence have an empty list and skip this loop; the comparison above is
    // their whole check.
    for (const QString& name : focused) {
        QVERIFY(ear.heard.contains((ScreenReaderEar::Heard{QAccessible::Selection, name})));
        const auto cell = std::find_if(cells.cbegin(), cells.cend(),
                                       [&](const CommandCell* c) { return c->accessibleName() == name; });
        QVERIFY(cell != cells.cend());
        QVERIFY(QAccessible::queryAccessibleInterface(*cell)->state().selected);
    }
}

void NotepadCommandContentTest::swashOutline()
{
    const QRectF r(2, 2, 52, 60);
    const QPainterPath path = PaperPainter::highlighterSwash(r);
    // The outline starts 2 right of and 3 below the rectangle's top left corner: (2 + 2, 2 + 3) is
    // (4, 5).
    QCOMPARE(path.elementAt(0).x, 4.0);
    QCOMPARE(path.elementAt(0).y, 5.0);
    QCOMPARE(path.currentPosition(), QPointF(4, 5)); // closed where it began
    // A loose stroke: it stays within a couple of points of the rectangle.
    QVERIFY(r.adjusted(-2, -2, 2, 2).contains(path.boundingRect()));
    QVERIFY(path.contains(r.center()));
}

void NotepadCommandContentTest::cellsReflowWhenTheListChanges_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

void NotepadCommandContentTest::cellsReflowWhenTheListChanges()
{
    QFETCH(bool, reduceMotion);
    CommandRegistry registry;
    registerNumbered(registry, 12);
    NotepadModel model(registry);
    NotepadCommandContent content(model);
    content.setReduceMotion(reduceMotion);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // Looks only among the current cells, so a cell on its way out is not found. It returns null
    // for an unknown id, and the callers use the result without checking.
    auto cell = [&](const char* id) -> CommandCell* {
        for (CommandCell* c : content.cells())
            if (c->command().id.rawValue == QLatin1String(id))
                return c;
        return nullptr;
    };
    CommandCell* staying = cell("c1");
    const QPoint before = staying->pos();

    model.setQuery(QStringLiteral("1")); // Command 1, 10 and 11, in three columns
    QCOMPARE(shownIds(content), (QStringList{"c1", "c10", "c11"}));
    if (!reduceMotion)
        QCOMPARE(cell("c1"), staying); // the same cell, moving on
    // Where the cells end up: as a paper built for this list lays them out.
    NotepadCommandContent settled(model);
    const QPoint after = settled.cells().first()->pos();
    QVERIFY(after != before);

    // Found by type alone, so another QVariantAnimation placed under the content could be picked
    // up instead. The pointer is used again after the second query, which needs the content to
    // keep one animation object for every reflow.
    auto* reflow = content.findChild<QVariantAnimation*>();
    QVERIFY(reflow);
    QCOMPARE(content.isReflowing(), !reduceMotion);
    if (reduceMotion) {
        QCOMPARE(cell("c1")->pos(), after);
        QCOMPARE(cell("c10")->presence(), 1.0);
        // With reduced motion the cells are in place at once, but replaced ones still await
        // deletion. After the flush only the three matches may remain as children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(content.findChildren<CommandCell*>().size(), 3);
        return;
    }
    // On its way: between its places, the new cells growing in, the others
    // shrinking away without taking clicks.
    reflow->pause();
    // Pausing stops the clock, so the state at 60 ms is the same on a slow machine. The value must
    // stay below the animation's duration, or the checks for a halfway state fail.
    reflow->setCurrentTime(60);
    QVERIFY(staying->pos() != before && staying->pos() != after);
    QVERIFY(cell("c10")->presence() > 0 && cell("c10")->presence() < 1);
    int leaving = 0;
    for (CommandCell* c : content.findChildren<CommandCell*>())
        if (!content.cells().contains(c)) {
            ++leaving;
            QVERIFY(c->testAttribute(Qt::WA_TransparentForMouseEvents));
            QVERIFY(c->presence() < 1);
        }
    // Eight cells were shown at first, c0 to c7. Only c1 matches the query, which leaves seven to
    // go, while c10 and c11 come in new.
    QCOMPARE(leaving, 7);

    // A change in the middle sets out from where the cells are drawn now.
    CommandCell* last = cell("c11");
    const QPoint midway = last->pos();
    model.setQuery(QStringLiteral("11"));
    QCOMPARE(shownIds(content), QStringList{"c11"});
    QVERIFY(content.isReflowing());
    QCOMPARE(cell("c11"), last);
    // The position must not jump when the target changes: c11 was still on its way to the
    // three-column layout and starts the next move from that point.
    QCOMPARE(last->pos(), midway);
    // Setting the time to the full duration ends the animation at once, so the end state is
    // checked without waiting.
    reflow->setCurrentTime(reflow->duration());
    QVERIFY(!content.isReflowing());
    QCOMPARE(cell("c11")->pos(), NotepadCommandContent(model).cells().first()->pos());
    QCOMPARE(cell("c11")->presence(), 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cells left over from both changes must be gone, including those whose way out was
    // interrupted by the second query.
    QCOMPARE(content.findChildren<CommandCell*>().size(), 1);
}

// Provides main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(NotepadCommandContentTest)
#include "tst_notepad_command_content.moc"
