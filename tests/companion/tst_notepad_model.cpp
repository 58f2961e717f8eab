/*
 * Checks how NotepadModel turns a query into an ordered command list and moves a selection through
 * it as a grid, without any widget. Each test fills a registry with sample commands, hands it to a
 * fresh model, drives the model through its setters, moves or handleKey, and compares the results,
 * the selected index and the signals sent. Signal spies are attached after the starting state is
 * set, so the setup is not counted.
 */
#include "clipboard/overlay_key_command.h"
#include "commands/command_registry.h"
#include "companion/notepad_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

// The second member of the Command stays empty: the tests here compare descriptors and outcomes,
// and none of them runs a command.
Command command(const QString& id, const QString& title, const QStringList& keywords = {})
{
    CommandDescriptor descriptor;
    descriptor.id = CommandID(id);
    descriptor.title = title;
    descriptor.keywords = keywords;
    return {descriptor, {}};
}

// Commands "c0" … titled "Command 0" …, for the grid cases.
void registerNumbered(CommandRegistry& registry, int count)
{
    // The number doubles as the index: with an empty query c7 is expected at index 7, which lets
    // the tables name results by position. A count of zero registers nothing and gives the model
    // an empty list.
    for (int i = 0; i < count; ++i)
        registry.registerCommand(command(QStringLiteral("c%1").arg(i), QStringLiteral("Command %1").arg(i)));
}

// A registry like the real one in small: a timer with choices, a command
// hidden until searched, and titles that rank differently.
void registerSample(CommandRegistry& registry)
{
    // The order of these calls matters. It is the order of the list for an empty query, and it
    // settles ties between equally good matches, so moving a line changes expected indexes such as
    // the timer's 1.
    registry.registerCommand(command("clipboard-history", "Clipboard History", {"paste", "copy"}));
    registry.registerCommand(command("speed-test", "Speed Test", {"network", "internet"}));
    // The second argument holds the choices. They are not listed beside the timer; they replace
    // the list once presentCommand enters them, and then have indexes 0 to 2 of their own.
    registry.registerCommand(command("timer", "Timer", {"countdown"}),
                             {command("timer-5", "5 min"), command("timer-10", "10 min"),
                              command("timer-25", "25 min")});
    registry.registerCommand(command("screenshot", "Screenshot", {"capture"}));
    registry.registerCommand(command("quick-notes", "Quick Notes", {"text"}));
}

// Keeps the order of the descriptors, so one comparison checks both which commands were found and
// how they rank.
QStringList ids(const QList<CommandDescriptor>& descriptors)
{
    QStringList out;
    for (const CommandDescriptor& descriptor : descriptors)
        out << descriptor.id.rawValue;
    return out;
}

// Both ends are included: range(4, 8) gives c4 to c8, five ids. With from above to, the loop does
// not run and the list is empty.
QStringList range(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("c%1").arg(i);
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data is not run as a
// test of its own; it is called first to fill the table for its namesake, which then runs once per
// row.
class NotepadModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void results_data();
    void results();
    void columnCount_data();
    void columnCount();
    void moves_data();
    void moves();
    void visibleResults_data();
    void visibleResults();
    void typingResetsSelectionAndNoteOnlyOnChange();
    void choicesIgnoreTyping();
    void presentCommandAndLeaveChoices();
    void noResultsSelectNothing();
    void keys_data();
    void keys();
};

void NotepadModelTest::results_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    const QStringList allButHidden{"clipboard-history", "timer", "screenshot", "quick-notes"};
    QTest::newRow("empty: all but the speed test") << "" << allButHidden;
    QTest::newRow("only spaces count as empty") << "  \n " << allButHidden;
    QTest::newRow("the speed test once searched") << "spe" << QStringList{"speed-test"};
    // The title Speed Test does not contain this text, so the match has to come from the keyword.
    QTest::newRow("by a keyword") << "internet" << QStringList{"speed-test"};
    // Speed Test and Screenshot begin with the letter and come first. Clipboard History and Quick
    // Notes have it further inside and follow. Within each pair registration order holds. Timer
    // has no "s" in its title or keyword and is left out.
    QTest::newRow("title prefix before a word prefix")
        << "s" << QStringList{"speed-test", "screenshot", "clipboard-history", "quick-notes"};
    QTest::newRow("word prefix") << "notes" << QStringList{"quick-notes"};
    QTest::newRow("nothing matches") << "zebra" << QStringList{};
}

void NotepadModelTest::results()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    model.setQuery(query);
    QCOMPARE(ids(model.results()), expected);
}

void NotepadModelTest::columnCount_data()
{
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("columns");

    // Up to four results sit in one row. Five and six take three columns, giving rows of 3+2 and
    // 3+3 instead of 4+1 and 4+2. From seven the table expects four, so 20 results make five rows.
    // An empty list still counts one column, not zero.
    const QList<std::pair<int, int>> table{{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4},  {5, 3},
                                           {6, 3}, {7, 4}, {8, 4}, {9, 4}, {20, 4}};
    for (const auto& [results, columns] : table)
        QTest::addRow("%d results", results) << results << columns;
}

void NotepadModelTest::columnCount()
{
    QFETCH(int, results);
    QFETCH(int, columns);
    QCOMPARE(NotepadModel::columnCount(results), columns);
}

void NotepadModelTest::moves_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("to");

    // Seven results lie in rows 0 to 3 and 4 to 6. Down from 3 aims at column 3 of a row with
    // three cells, so it ends on the last one, 6.
    QTest::newRow("7: down into a short row") << 7 << 3 << "down" << 6;
    QTest::newRow("7: up from the second row") << 7 << 5 << "up" << 1;
    QTest::newRow("7: down from the last row wraps") << 7 << 5 << "down" << 1;
    // Nine results fill rows 0 to 3 and 4 to 7 and leave 8 alone in a third. Up from 1 wraps to
    // that row, which has no column 1, and is held at 8.
    QTest::newRow("9: up from the first row wraps to a short row") << 9 << 1 << "up" << 8;
    QTest::newRow("9: down from the last row wraps") << 9 << 8 << "down" << 0;
    // Five results use three columns, so index 4 is column 1 of the second row and wraps to 1.
    // Counted in four columns it would be column 0.
    QTest::newRow("5: down from the short row") << 5 << 4 << "down" << 1;
    QTest::newRow("1: down stays") << 1 << 0 << "down" << 0;
    QTest::newRow("right from the last wraps to the first") << 3 << 2 << "right" << 0;
    QTest::newRow("left from the first wraps to the last") << 3 << 0 << "left" << 2;
    // The setter accepts an index past the end; the next step brings it back into range.
    QTest::newRow("right from beyond the end") << 3 << 5 << "right" << 0;
    QTest::newRow("no results: right") << 0 << 0 << "right" << 0;
    // With nothing listed a move leaves the index as it is, even a 2 that points at nothing.
    QTest::newRow("no results: down") << 0 << 2 << "down" << 2;
}

void NotepadModelTest::moves()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(QString, move);
    QFETCH(int, to);

    CommandRegistry registry;
    registerNumbered(registry, count);
    NotepadModel model(registry);
    model.setSelectedIndex(from);
    QSignalSpy changed(&model, &NotepadModel::selectedIndexChanged);

    if (move == QLatin1String("right"))
        model.moveSelection(1);
    else if (move == QLatin1String("left"))
        model.moveSelection(-1);
    else if (move == QLatin1String("down"))
        model.moveSelectionByRow(1);
    else
        model.moveSelectionByRow(-1);

    QCOMPARE(model.selectedIndex(), to);
    // A move that ends where it began stays silent: down with one result goes from 0 to 0 and
    // sends no signal, while 3 to 6 among seven results sends exactly one.
    QCOMPARE(changed.count(), from == to ? 0 : 1);
}

void NotepadModelTest::visibleResults_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("shown");

    // In four columns the first two rows hold indexes 0 to 7, so moving among them does not
    // scroll.
    for (int selected = 0; selected <= 7; ++selected)
        QTest::addRow("9, %d selected", selected) << 9 << selected << 2 << range(0, 7);
    // Index 8 is in the third row. The two-row window moves down just far enough to include it and
    // starts at 4, the beginning of a row.
    QTest::newRow("9, 8 selected scrolls one row") << 9 << 8 << 2 << range(4, 8);
    QTest::newRow("12, last selected") << 12 << 11 << 2 << range(4, 11);
    QTest::newRow("fewer than the rows") << 3 << 2 << 2 << range(0, 2);
    QTest::newRow("selection beyond the end shows the last rows") << 9 << 20 << 2 << range(4, 8);
    QTest::newRow("no results") << 0 << 0 << 2 << QStringList{};
}

void NotepadModelTest::visibleResults()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, rows);
    QFETCH(QStringList, shown);

    CommandRegistry registry;
    registerNumbered(registry, count);
    NotepadModel model(registry);
    model.setSelectedIndex(selected);
    QCOMPARE(ids(model.visibleResults(rows)), shown);
}

void NotepadModelTest::typingResetsSelectionAndNoteOnlyOnChange()
{
    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    // Starts away from 0; otherwise the reset to 0 would be no change and the index spy would have
    // nothing to count.
    model.setSelectedIndex(3);
    model.setNote(QStringLiteral("Timer set for 5 minutes."));

    QSignalSpy query(&model, &NotepadModel::queryChanged);
    QSignalSpy index(&model, &NotepadModel::selectedIndexChanged);
    QSignalSpy note(&model, &NotepadModel::noteChanged);
    QSignalSpy results(&model, &NotepadModel::resultsChanged);

    model.setQuery(QStringLiteral("s"));
    QCOMPARE(model.selectedIndex(), 0);
    QCOMPARE(model.note(), std::nullopt);
    QCOMPARE(model.selectedCommand()->id, CommandID("speed-test")); // the best match
    QCOMPARE(query.count(), 1);
    QCOMPARE(index.count(), 1);
    QCOMPARE(note.count(), 1);
    QCOMPARE(results.count(), 1);

    // The same text again changes nothing, even with another selection.
    model.setSelectedIndex(2);
    model.setNote(QStringLiteral("kept"));
    // Selecting 2 and setting the note have just been signalled, so these two spies start again.
    // The query spy keeps running: its count of 1 below shows that the repeated text added
    // nothing.
    index.clear();
    note.clear();
    model.setQuery(QStringLiteral("s"));
    QCOMPARE(model.selectedIndex(), 2);
    QCOMPARE(model.note(), std::optional<QString>(QStringLiteral("kept")));
    QCOMPARE(query.count(), 1);
    QCOMPARE(index.count(), 0);
    QCOMPARE(note.count(), 0);

    // Setters notify only on change; a choosing descriptor counts as changed
    // when any of its fields does.
    QSignalSpy choosing(&model, &NotepadModel::choosingChanged);
    // The dereference relies on registerSample having added the timer.
    CommandDescriptor timer = *registry.descriptor(CommandID("timer"));
    model.setChoosing(timer);
    model.setChoosing(timer);
    QCOMPARE(choosing.count(), 1);
    // The id stays the same, so the comparison must look past it. The counts go to 1 for entering,
    // 2 for the new glyph and 3 for leaving, and the repeated calls add none.
    timer.glyph = QStringLiteral("5");
    model.setChoosing(timer);
    QCOMPARE(choosing.count(), 2);
    model.setChoosing(std::nullopt);
    model.setChoosing(std::nullopt);
    QCOMPARE(choosing.count(), 3);
}

void NotepadModelTest::choicesIgnoreTyping()
{
    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    QVERIFY(model.presentCommand(CommandID("timer")));
    model.setSelectedIndex(2);
    model.setNote(QStringLiteral("Pick a length."));
    QSignalSpy results(&model, &NotepadModel::resultsChanged);

    // In the list this text would find Clipboard History. While choices are shown the results do
    // not follow the query, so the selection and note that typing otherwise resets are left alone.
    model.setQuery(QStringLiteral("clip"));
    QCOMPARE(ids(model.results()), (QStringList{"timer-5", "timer-10", "timer-25"}));
    QCOMPARE(model.selectedIndex(), 2);
    QCOMPARE(model.note(), std::optional<QString>(QStringLiteral("Pick a length.")));
    QCOMPARE(results.count(), 0);
}

void NotepadModelTest::presentCommandAndLeaveChoices()
{
    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    model.setQuery(QStringLiteral("quick"));
    model.setNote(QStringLiteral("old note"));

    // A command with choices shows them, the first selected; the query stays.
    QVERIFY(model.presentCommand(CommandID("timer")));
    QCOMPARE(model.choosing()->id, CommandID("timer"));
    QCOMPARE(model.selectedCommand()->id, CommandID("timer-5"));
    QCOMPARE(model.note(), std::nullopt);
    QCOMPARE(model.query(), QStringLiteral("quick"));
    // The result tells whether the call changed anything. The timer's choices are already up, so
    // it is false.
    QVERIFY(!model.presentCommand(CommandID("timer")));

    // Back: the full list with the timer selected.
    model.leaveChoices();
    QCOMPARE(model.choosing(), std::nullopt);
    // Leaving clears the query because "quick" does not match Timer: with the text kept, the timer
    // would not be in the list to be selected.
    QCOMPARE(model.query(), QString());
    QCOMPARE(model.selectedCommand()->id, CommandID("timer"));
    model.leaveChoices(); // nothing to leave
    QCOMPARE(model.selectedCommand()->id, CommandID("timer"));

    // A command without choices: selected in the full list, once.
    model.setQuery(QStringLiteral("scr"));
    QVERIFY(model.presentCommand(CommandID("quick-notes")));
    QCOMPARE(model.query(), QString());
    QCOMPARE(model.selectedCommand()->id, CommandID("quick-notes"));
    QVERIFY(!model.presentCommand(CommandID("quick-notes")));

    // From the choices, a command without them leaves the choices.
    QVERIFY(model.presentCommand(CommandID("timer")));
    QVERIFY(model.presentCommand(CommandID("screenshot")));
    QCOMPARE(model.choosing(), std::nullopt);
    QCOMPARE(model.selectedCommand()->id, CommandID("screenshot"));

    // One hidden from the empty list is not found: the first stays selected.
    model.setQuery(QStringLiteral("timer"));
    // The call returns true although the command ends up unlisted: the query "timer" is gone and
    // the list has changed.
    QVERIFY(model.presentCommand(CommandID("speed-test")));
    QCOMPARE(model.selectedIndex(), 0);
    QCOMPARE(model.selectedCommand()->id, CommandID("clipboard-history"));
}

void NotepadModelTest::noResultsSelectNothing()
{
    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    model.setQuery(QStringLiteral("zebra"));
    QCOMPARE(model.selectedCommand(), std::nullopt);
    model.moveSelection(1);
    model.moveSelectionByRow(1);
    QCOMPARE(model.selectedIndex(), 0);
    QCOMPARE(model.visibleResults(2), QList<CommandDescriptor>{});

    // A registry that gains a command tells the paper to look again.
    QSignalSpy results(&model, &NotepadModel::resultsChanged);
    registry.registerCommand(command("zebra", "Zebra"));
    QCOMPARE(results.count(), 1);
    // The query is still "zebra", so the new command matches at once, and the index that stayed at
    // 0 through both moves now points at it.
    QCOMPARE(model.selectedCommand()->id, CommandID("zebra"));
}

void NotepadModelTest::keys_data()
{
    using Kind = OverlayKeyCommand::Kind;
    using Outcome = NotepadModel::KeyOutcome;
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("choices"); // the timer's
    QTest::addColumn<Kind>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("stillChoosing");

    // The empty list is one row of four: clipboard-history, timer,
    // screenshot, quick-notes.
    QTest::newRow("down within one row") << "" << false << Kind::moveDown << 1 << Outcome::handled << 1 << false;
    QTest::newRow("right, empty query") << "" << false << Kind::moveRight << 1 << Outcome::handled << 2 << false;
    QTest::newRow("left, empty query") << "" << false << Kind::moveLeft << 0 << Outcome::handled << 3 << false;
    QTest::newRow("left with a query moves the caret")
        << "t" << false << Kind::moveLeft << 0 << Outcome::notHandled << 0 << false;
    QTest::newRow("right among choices despite a query")
        << "t" << true << Kind::moveRight << 0 << Outcome::handled << 1 << true;
    QTest::newRow("left among choices wraps") << "" << true << Kind::moveLeft << 0 << Outcome::handled << 2 << true;
    // The 1 is the timer's place in the full list, not a step up from choice 2.
    QTest::newRow("Esc leaves the choices, the timer selected")
        << "" << true << Kind::escape << 2 << Outcome::handled << 1 << false;
    QTest::newRow("Esc on the list closes") << "" << false << Kind::escape << 2 << Outcome::closePaper << 2 << false;
    QTest::newRow("Return runs the selection") << "" << false << Kind::confirm << 2 << Outcome::runSelected << 2 << false;
    QTest::newRow("Return runs a choice") << "" << true << Kind::confirm << 1 << Outcome::runSelected << 1 << true;
    // Return is used up even with no command to run, so runSelected is not reported without a
    // selection.
    QTest::newRow("Return with nothing selected")
        << "zebra" << false << Kind::confirm << 0 << Outcome::handled << 0 << false;
    QTest::newRow("Shift+Return is not for this paper")
        << "" << false << Kind::confirmKeepingOpen << 0 << Outcome::notHandled << 0 << false;
    QTest::newRow("Ctrl+C is not for this paper") << "" << false << Kind::copy << 0 << Outcome::notHandled << 0 << false;
    QTest::newRow("Ctrl+1 is not for this paper")
        << "" << false << Kind::selectFilter << 0 << Outcome::notHandled << 0 << false;
}

void NotepadModelTest::keys()
{
    QFETCH(QString, query);
    QFETCH(bool, choices);
    QFETCH(OverlayKeyCommand::Kind, key);
    QFETCH(int, from);
    QFETCH(NotepadModel::KeyOutcome, outcome);
    QFETCH(int, to);
    QFETCH(bool, stillChoosing);

    CommandRegistry registry;
    registerSample(registry);
    NotepadModel model(registry);
    // The order counts: setQuery and presentCommand each reset the selection, so the starting
    // index is set last. presentCommand keeps the query, which is how a row can have both "t" and
    // the choices.
    model.setQuery(query);
    if (choices)
        QVERIFY(model.presentCommand(CommandID("timer")));
    model.setSelectedIndex(from);

    OverlayKeyCommand command;
    command.kind = key;
    QCOMPARE(model.handleKey(command), outcome);
    QCOMPARE(model.selectedIndex(), to);
    QCOMPARE(model.choosing().has_value(), stillChoosing);
}

// This main creates a QCoreApplication, which is enough as no widget is made. The moc output is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(NotepadModelTest)
#include "tst_notepad_model.moc"
