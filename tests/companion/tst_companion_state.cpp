/*
 * Checks the companion's state machine in two ways. The table test asks a fresh machine, for each
 * pairing of event and starting state, where it would go, and compares the answer with a text row.
 * The walk test keeps one machine and feeds it a chain of events, so each step starts from the
 * state the previous one left. Both treat an empty optional as "event ignored".
 */
#include "companion/companion_state.h"

#include <QtTest>

using namespace pindle;

using Event = CompanionStateMachine::Event;

class CompanionStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with transitionTable() through the _data suffix and runs that test once
    // for each row added here.
    void transitionTable_data();
    void transitionTable();
    void takeMovesOnlyWhenAccepted();
};

// One row per event; the cells are the next state from sleeping, waking, idle,
// working, notepad, dragging and returningToSleep, "-" where it is ignored.
void CompanionStateTest::transitionTable_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("row");

    const QList<std::pair<const char*, const char*>> table{
        {"wake", "waking - - - - - waking"},
        {"wakeFinished", "- idle - - - - -"},
        {"beginWork", "- - working - - - -"},
        {"workFinished", "- - - idle - - -"},
        {"openNotepad", "- - notepad - - - -"},
        {"openPaperDirectly", "notepad notepad notepad - - - notepad"},
        {"closeNotepad", "- - - - idle - -"},
        {"beginDrag", "- - dragging - dragging - -"},
        {"endDrag", "- - - - - idle -"},
        {"goToSleep", "- returningToSleep returningToSleep returningToSleep returningToSleep returningToSleep -"},
        {"sleepFinished", "- - - - - - sleeping"},
        {"sleepNow", "- sleeping sleeping sleeping sleeping sleeping sleeping"},
    };
    // Ties the table to the enum: an event added to Event without a row here fails the count.
    QCOMPARE(table.size(), qsizetype(caseCount<Event>()));
    for (const auto& [event, row] : table)
        QTest::newRow(event) << QString::fromLatin1(event) << QString::fromLatin1(row);
}

void CompanionStateTest::transitionTable()
{
    QFETCH(QString, event);
    QFETCH(QString, row);

    const std::optional<Event> parsed = caseNamed<Event>(event);
    QVERIFY(parsed.has_value());
    const QStringList cells = row.split(QLatin1Char(' '));
    QCOMPARE(cells.size(), qsizetype(caseCount<CompanionState>()));

    for (const CompanionState from : allCases<CompanionState>()) {
        // The enum value is the column index, so the cells must follow the declaration order of
        // CompanionState. In the beginDrag row, idle is cell 2 and gives "dragging".
        const QString& cell = cells.at(qsizetype(from));
        const std::optional<CompanionState> expected =
            cell == QLatin1String("-") ? std::nullopt : caseNamed<CompanionState>(cell);
        // A misspelt state name also parses to nullopt and would pass for an ignored event, so
        // only "-" may leave expected empty.
        QVERIFY2(cell == QLatin1String("-") || expected, qPrintable(cell));

        const CompanionStateMachine machine{from};
        const std::optional<CompanionState> next = machine.next(*parsed);
        QVERIFY2(next == expected, qPrintable(caseName(from) + QLatin1String(" -> ")
                                              + (next ? caseName(*next) : QStringLiteral("nothing"))));
        // Asking does not move the machine, and no event leads a state to itself.
        QCOMPARE(machine.state, from);
        // Holds for ignored events too, since an empty optional never equals a state.
        QVERIFY(next != from);
    }
}

void CompanionStateTest::takeMovesOnlyWhenAccepted()
{
    CompanionStateMachine machine;
    QCOMPARE(machine.state, CompanionState::sleeping);

    struct Step
    {
        Event event;
        std::optional<CompanionStateMachine::Transition> expected;
    };
    using S = CompanionState;
    using T = CompanionStateMachine::Transition;
    // Wake, take out the paper, drag it (the paper is gone after the drag),
    // then fall asleep and wake again halfway.
    const QList<Step> steps{
        {Event::closeNotepad, std::nullopt},
        {Event::wake, T{S::sleeping, S::waking}},
        {Event::wake, std::nullopt},
        {Event::wakeFinished, T{S::waking, S::idle}},
        {Event::openNotepad, T{S::idle, S::notepad}},
        {Event::openPaperDirectly, std::nullopt},
        {Event::beginDrag, T{S::notepad, S::dragging}},
        {Event::endDrag, T{S::dragging, S::idle}},
        {Event::goToSleep, T{S::idle, S::returningToSleep}},
        {Event::goToSleep, std::nullopt},
        {Event::wake, T{S::returningToSleep, S::waking}},
        {Event::sleepNow, T{S::waking, S::sleeping}},
        {Event::sleepNow, std::nullopt},
    };
    // Order matters: the second wake is refused only because the first already left the machine in
    // waking.
    for (const Step& step : steps) {
        const S before = machine.state;
        const auto taken = machine.take(step.event);
        QVERIFY2(taken == step.expected, qPrintable(caseName(step.event)));
        // A refused event must leave the state as it was, and an accepted one must land on the
        // reported target.
        QCOMPARE(machine.state, taken ? taken->to : before);
    }
}

// Runs without a GUI application, so no display is needed. The moc include has to follow because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(CompanionStateTest)
#include "tst_companion_state.moc"
