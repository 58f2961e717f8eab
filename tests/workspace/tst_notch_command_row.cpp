/*
 * Table-driven check of which rows NotchCommandRow::makeRows returns and in what order. Each data
 * row supplies a query, the commands, the mode flag and an encoded choice list; the test decodes
 * the choices, builds the rows and compares just their ids. Together the cases fix the precedence:
 * a choice list comes first, then the chooser, then the search.
 */
#include "workspace/notch_command_row.h"

#include <QtTest>

using namespace pindle;

namespace {

CommandDescriptor descriptor(const QString& id, const QString& title)
{
    CommandDescriptor d;
    d.id = CommandID(id);
    d.title = title;
    return d;
}

const QList<CommandDescriptor> commands{
    descriptor("clipboard-history", "Clipboard History"), descriptor("screenshot", "Screenshot"),
    descriptor("timer", "Timer"),       descriptor("quick-notes", "Quick Notes"),
    descriptor("file-shelf", "File Shelf"), descriptor("prompter", "Prompter"),
    descriptor("keep-awake", "Keep Awake"),
};

} // namespace

class NotchCommandRowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
};

void NotchCommandRowTest::rows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<CommandDescriptor>>("commands");
    QTest::addColumn<bool>("choosingMode");
    QTest::addColumn<QStringList>("choices"); // "-" alone: no choice list
    QTest::addColumn<QStringList>("rows");

    // The lone "-" keeps "no choice list" apart from an empty QStringList, which stands for a list
    // that was given but holds nothing.
    const QStringList none{"-"};
    QTest::newRow("blank: every command but those with tabs")
        << " \n" << commands << false << none << QStringList{"screenshot", "timer", "keep-awake"};
    // Four of the seven titles contain an s. Screenshot starts with it, File Shelf has a later
    // word that does, and Clipboard History and Quick Notes hold it inside or at the end of a
    // word; the expected order follows that ranking.
    QTest::newRow("a search finds tab commands too, ranked")
        << "s" << commands << false << none
        << QStringList{"screenshot", "file-shelf", "clipboard-history", "quick-notes"};
    QTest::newRow("choices win over the chooser and the query")
        << "zzz" << commands << true << QStringList{"timer-5", "timer-10"} << QStringList{"timer-5", "timer-10"};
    QTest::newRow("an empty choice list is an empty tab") << "" << commands << false << QStringList() << QStringList();
    QTest::newRow("the capture chooser, whatever the query")
        << "zzz" << commands << true << none
        << QStringList{"screenshot.area", "screenshot.window", "screenshot.display", "screenshot.text"};
    QTest::newRow("no screenshot command, no chooser")
        << "" << QList<CommandDescriptor>{descriptor("timer", "Timer")} << true << none << QStringList();
}

void NotchCommandRowTest::rows()
{
    QFETCH(QString, query);
    QFETCH(QList<CommandDescriptor>, commands);
    QFETCH(bool, choosingMode);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, rows);

    std::optional<QList<CommandDescriptor>> choiceList;
    if (choices != QStringList{"-"}) {
        // Runs even when choices is empty, so an empty list reaches makeRows as a set optional and
        // not as nullopt.
        choiceList.emplace();
        for (const QString& id : choices)
            choiceList->append(descriptor(id, id));
    }
    QStringList ids;
    for (const NotchCommandRow& row : NotchCommandRow::makeRows(query, commands, choosingMode, choiceList))
        ids << row.id();
    QCOMPARE(ids, rows);
}

QTEST_GUILESS_MAIN(NotchCommandRowTest)
#include "tst_notch_command_row.moc"
