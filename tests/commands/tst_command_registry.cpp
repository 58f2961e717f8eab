/*
 * Exercises command ranking, search and registration without a display. The two data-driven tests
 * call matchRank and search as static functions on plain descriptors, so they need no registry.
 * The remaining tests each build a fresh registry, fill it through the small helpers above the
 * class, and read the result back through descriptors, choices, run outcomes and signal counts. An
 * ID ties these together: it decides what a registration replaces and what run finds.
 */
#include "commands/command_registry.h"

#include <QtTest>

using namespace pindle;

namespace {

// Leaves subtitle and label unset; the matchRank test fills them in itself.
CommandDescriptor describe(const QString& id, const QString& title, QStringList keywords = {})
{
    CommandDescriptor d;
    d.id = CommandID(id);
    d.title = title;
    d.keywords = std::move(keywords);
    return d;
}

// The action holds its own copy of the outcome and ignores how it was invoked, so it stays valid
// after this call and answers alike on every run.
Command command(const QString& id, const QString& title, CommandOutcome outcome = CommandOutcome::closeNotepad())
{
    return Command{describe(id, title), [outcome](CommandInvocation) { return outcome; }};
}

// Keeps the given order, so a single comparison checks both which entries are present and how they
// are sorted.
QStringList titles(const QList<CommandDescriptor>& descriptors)
{
    QStringList result;
    for (const CommandDescriptor& d : descriptors)
        result << d.title;
    return result;
}

} // namespace

class CommandRegistryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchRank_data();
    void matchRank();
    void searchOrdersByRankThenGivenOrder_data();
    void searchOrdersByRankThenGivenOrder();
    void reRegisteringReplacesInPlace();
    void emptyChoicesWithdrawTheEntry();
    void runFindsChoicesButDescriptorDoesNot();
    void runPassesTheInvocationAndUnknownIdsGiveNothing();
    void aCommandMayReRegisterItselfWhileRunning();
};

void CommandRegistryTest::matchRank_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("rank"); // -1: no match

    // Neither keyword shares the queried text with the titles, so a hit on one can only give rank
    // 3.
    const QStringList notes{"scratchpad", "jot"};
    QTest::newRow("title prefix, any case") << "Quick Notes" << notes << "QUICK" << 0;
    QTest::newRow("a word begins with it") << "Quick Notes" << notes << "note" << 1;
    QTest::newRow("inside the title") << "Quick Notes" << notes << "otes" << 2;
    QTest::newRow("only a keyword") << "Quick Notes" << notes << "jot" << 3;
    QTest::newRow("inside a keyword") << "Quick Notes" << notes << "atch" << 3;
    QTest::newRow("nothing") << "Quick Notes" << notes << "zebra" << -1;
    QTest::newRow("inner space reaches the title prefix") << "Quick Notes" << notes << "quick n" << 0;
    // Words are compared one at a time: "quick n" begins neither "Big", "Quick" nor "Notes", but
    // it lies inside the whole title, hence 2 and not 1.
    QTest::newRow("inner space never a word") << "Big Quick Notes" << notes << "quick n" << 2;
    // The no-break space leaves "Copy" and "Text" as one word, so the query is found inside it and
    // not at a word's start.
    QTest::newRow("words split at plain spaces only") << "Copy\u00A0Text" << QStringList() << "text" << 2;
    QTest::newRow("accent in the query") << "Pick Colour" << QStringList() << "cólour" << 1;
    QTest::newRow("accent in the title") << "Pick Cólour" << QStringList() << "colour" << 1;
    QTest::newRow("full-width query") << "Timer" << QStringList() << "ＴＩＭ" << 0;
    QTest::newRow("subtitle is never searched") << "Timer" << QStringList() << "countdown" << -1;
}

void CommandRegistryTest::matchRank()
{
    QFETCH(QString, title);
    QFETCH(QStringList, keywords);
    QFETCH(QString, query);
    QFETCH(int, rank);

    CommandDescriptor d = describe("x", title, keywords);
    // Every row carries "countdown" in both subtitle and label, so the last row would get a rank
    // if either field were searched.
    d.subtitle = "A countdown in the notch";
    d.label = "countdown";
    const auto result = CommandRegistry::matchRank(d, query);
    // No match is an empty optional. Real ranks start at 0, so -1 can stand for it in the integer
    // column without a clash.
    QCOMPARE(result.value_or(-1), rank);
}

void CommandRegistryTest::searchOrdersByRankThenGivenOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // Given order: Screenshot, Color Picker, Quick Notes, Notebook, Pick Colour
    QTest::newRow("only spaces and newlines keep everything")
        << " \n\t " << QStringList{"Screenshot", "Color Picker", "Quick Notes", "Notebook", "Pick Colour"};
    // "Notebook" begins with the query and gets 0; "Quick Notes" only has a word that does and
    // gets 1, so the fourth entry overtakes the third.
    QTest::newRow("rank 0 later in the list precedes rank 1 earlier")
        << "note" << QStringList{"Notebook", "Quick Notes"};
    // "Pick Colour" gets 0 and "Color Picker" gets 1 through its second word. Untrimmed, the
    // newline and spaces would count as part of the query and match no title.
    QTest::newRow("trimmed, then ranked; non-matches dropped") << "\n  pick " << QStringList{"Pick Colour", "Color Picker"};
    // "ck" sits inside "Picker", "Quick" and "Pick" but begins no word, so all three get 2 and the
    // sort has to be stable.
    QTest::newRow("equal ranks keep the given order")
        << "ck" << QStringList{"Color Picker", "Quick Notes", "Pick Colour"};
    // "Color Picker" drops out because it is spelled without the u, not because of the accent.
    QTest::newRow("accents ignored either way") << "cólour" << QStringList{"Pick Colour"};
}

void CommandRegistryTest::searchOrdersByRankThenGivenOrder()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    // The order matters to the rows: "Notebook" must follow "Quick Notes", and "Pick Colour" must
    // follow "Color Picker", for ranking to visibly reorder them.
    const QList<CommandDescriptor> given{describe("screenshot", "Screenshot"), describe("picker", "Color Picker"),
                                         describe("quick-notes", "Quick Notes", {"jot"}),
                                         describe("notebook", "Notebook"), describe("pick-colour", "Pick Colour")};
    QCOMPARE(titles(CommandRegistry::search(query, given)), expected);
}

// The second "timer" takes over the old position, the middle of three, instead of being appended.
void CommandRegistryTest::reRegisteringReplacesInPlace()
{
    CommandRegistry registry;
    // Attached before the first registration, so the count of 4 is three additions plus one
    // replacement, which signals as well.
    QSignalSpy commandsChanged(&registry, &CommandRegistry::commandsChanged);
    registry.registerCommand(command("clipboard-history", "Clipboard History"));
    registry.registerCommand(command("timer", "Timer"));
    registry.registerCommand(command("screenshot", "Screenshot"));
    registry.registerCommand(command("timer", "Cancel Timer"));

    QCOMPARE(titles(registry.descriptors()), (QStringList{"Clipboard History", "Cancel Timer", "Screenshot"}));
    QCOMPARE(registry.descriptor(CommandID("timer"))->title, QStringLiteral("Cancel Timer"));
    QCOMPARE(commandsChanged.count(), 4);
}

// Choices belong to the latest registration of an ID, so registering again without them drops the
// earlier ones.
void CommandRegistryTest::emptyChoicesWithdrawTheEntry()
{
    CommandRegistry registry;
    registry.registerCommand(command("timer", "Timer", CommandOutcome::showChoices()),
                             {command("timer-5", "5 minutes"), command("timer-10", "10 minutes")});
    QCOMPARE(titles(registry.choiceDescriptors(CommandID("timer"))), (QStringList{"5 minutes", "10 minutes"}));

    // Attached once the choices are in place, so it counts their withdrawal and not their arrival.
    QSignalSpy choicesChanged(&registry, &CommandRegistry::choicesChanged);
    registry.registerCommand(command("timer", "Cancel Timer"));
    QVERIFY(registry.choiceDescriptors(CommandID("timer")).isEmpty());
    QVERIFY(!registry.hasChoices(CommandID("timer")));
    QCOMPARE(choicesChanged.count(), 1);
    // Withdrawing choices that are not there changes nothing.
    registry.registerCommand(command("timer", "Cancel Timer"));
    QCOMPARE(choicesChanged.count(), 1);
}

// run looks among choices as well as commands, while descriptor knows only the commands
// themselves. The parent keeps its own action, which asks for the choices to be shown.
void CommandRegistryTest::runFindsChoicesButDescriptorDoesNot()
{
    CommandRegistry registry;
    registry.registerCommand(command("timer", "Timer", CommandOutcome::showChoices()),
                             {command("timer-10", "10 minutes", CommandOutcome::showNote("Timer set for 10 minutes."))});
    QCOMPARE(registry.run(CommandID("timer-10"), CommandInvocation::notepad),
             std::optional(CommandOutcome::showNote("Timer set for 10 minutes.")));
    QVERIFY(!registry.descriptor(CommandID("timer-10")).has_value());
    QCOMPARE(registry.run(CommandID("timer"), CommandInvocation::notepad), std::optional(CommandOutcome::showChoices()));
}

void CommandRegistryTest::runPassesTheInvocationAndUnknownIdsGiveNothing()
{
    CommandRegistry registry;
    QList<CommandInvocation> seen;
    registry.registerCommand(Command{describe("clipboard-history", "Clipboard History"), [&](CommandInvocation how) {
                                         seen << how;
                                         return CommandOutcome::showPaper(PaperMode::clipboard);
                                     }});
    QCOMPARE(registry.run(CommandID("clipboard-history"), CommandInvocation::directShortcut),
             std::optional(CommandOutcome::showPaper(PaperMode::clipboard)));
    // A single element shows that the action ran once and received the very invocation given to
    // run.
    QCOMPARE(seen, QList<CommandInvocation>{CommandInvocation::directShortcut});
    // The empty optional tells an unknown ID apart from a command that ran and returned an
    // outcome.
    QVERIFY(!registry.run(CommandID("nothing-here"), CommandInvocation::notepad).has_value());

    // Outcomes compare by kind and payload.
    QVERIFY(CommandOutcome::showNote("a") != CommandOutcome::showNote("b"));
    QVERIFY(CommandOutcome::showPaper(PaperMode::fileShelf) != CommandOutcome::showPaper(PaperMode::quickNotes));
    QVERIFY(CommandOutcome::closeNotepad() != CommandOutcome::showChoices());
}

void CommandRegistryTest::aCommandMayReRegisterItselfWhileRunning()
{
    // Stateful commands (the timer) register themselves again from their own
    // action; the running closure must survive being replaced.
    CommandRegistry registry;
    int runs = 0;
    // Declared ahead of its lambda because the action inside calls it again by reference. This
    // variable, runs and registry must all outlive the stored action.
    std::function<void()> registerTimer;
    registerTimer = [&] {
        registry.registerCommand(Command{describe("timer", QStringLiteral("Timer %1").arg(runs)),
                                         [&, marker = std::make_shared<int>(runs)](CommandInvocation) {
                                             // The order is the point of the test: runs becomes 1,
                                             // the stored command is replaced while this action is
                                             // still executing, and only then is marker read. As
                                             // marker lives in the closure, destroying the closure
                                             // on replacement would leave that read on freed
                                             // memory.
                                             ++runs;
                                             registerTimer();
                                             return CommandOutcome::showNote(QString::number(*marker));
                                         }});
    };
    registerTimer();
    // "0" comes from the replaced closure's marker, while the title "Timer 1" shows that the new
    // registration took effect.
    QCOMPARE(registry.run(CommandID("timer"), CommandInvocation::notepad), std::optional(CommandOutcome::showNote("0")));
    QCOMPARE(registry.descriptor(CommandID("timer"))->title, QStringLiteral("Timer 1"));
}

QTEST_GUILESS_MAIN(CommandRegistryTest)
#include "tst_command_registry.moc"
