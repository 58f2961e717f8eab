// Quitting: the screenshot editors may keep the application running, and
// pending notes and scripts are written before it ends, also when the
// system asks and nobody answers.

#include "agents/agent_center.h"
#include "agents/agent_hook_installer.h"
#include "annotation/editor/annotation_editor_coordinator.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/clipboard_store.h"
#include "clipboard/sqlite_database.h"
#include "support/await_completion.h"
#include "app/app_delegate.h"
#include "coordinator_fixture.h"
#include "quicknotes/quick_notes_service.h"
#include "system/keep_awake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// Runs whole quits through an AppDelegate and checks what happened and in which order. A Quitting
// object builds a coordinator from the fixture, logs the signals of its services as strings in
// events, then hands the coordinator to the delegate. A test asks the delegate to terminate,
// answers the message box or advances the fixture's scheduler where needed, and compares the log.
// One test needs a process that really ends, so it starts this same executable again and main
// sends that child down its own path.
struct Quitting
{
    CoordinatorFixture fixture;
    // The shared log. Entries are appended in the order things happen, so comparing the whole list
    // checks the order as well as the set.
    QStringList events;
    // Declared last so that it is destroyed first: the lambdas made in the constructor write to
    // events through this, and events must outlive whatever calls them. For the same reason a
    // Quitting must stay at its address.
    std::unique_ptr<AppDelegate> delegate;

    explicit Quitting(CoordinatorFixture::Options options = {}) : fixture(options)
    {
        // Taken before the coordinator moves into the delegate below. After that move
        // fixture.coordinator must not be used, and tests go through coordinator() instead.
        AppCoordinator& coordinator = *fixture.coordinator;
        QObject::connect(&coordinator.quickNotes(), &QuickNotesService::pendingChangesWritten,
                         [this] { events << "notes written"; });
        QObject::connect(&coordinator.scripts(), &QuickNotesService::pendingChangesWritten,
                         [this] { events << "scripts written"; });
        QObject::connect(&coordinator.annotations(), &AnnotationEditorCoordinator::closed,
                         [this] { events << "editor closed"; });
        // The terminate callback only adds to the log, so the test process lives on after a quit
        // and can check the result.
        delegate = std::make_unique<AppDelegate>(std::move(fixture.coordinator), [this] { events << "terminate"; });
    }

    AppCoordinator& coordinator() { return delegate->coordinator(); }

    void markUnexported() { openUnexportedEdit(coordinator().annotations()); }

    // A closed editor is null and counts as having no unexported edits.
    bool hasUnexportedEdits() { return coordinator().annotations().editor() &&
                                       coordinator().annotations().editor()->hasUnexportedChanges(); }

    // The discard question on the screen, if one is up.
    QMessageBox* question()
    {
        // The box is found among all widgets of the application, and a hidden one is passed over
        // because it may still exist after it was answered.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Logs the question when this is called, not when the box appears, so it belongs right after
    // the request. With no box up nothing is logged, and the comparison of events then fails.
    void noteQuestion()
    {
        if (question())
            events << "asked";
    }

    void answer(bool discard)
    {
        // A failing QVERIFY or QCOMPARE here returns from this helper only. The test is marked as
        // failed, but its next lines still run.
        QMessageBox* box = question();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Quit and discard your screenshot edits?"));
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == (discard ? QStringLiteral("Discard and Quit") : QStringLiteral("Keep Editing")))
                button->click();
        }
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. The tests share no state: those that use a Quitting build their own, so the
// log starts empty for every row.
class AppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitWritesNotesThenScripts();
    void editsAskFirst_data();
    void editsAskFirst();
    void systemQuitIsBoundedInTime();
    void aSecondUserRequestWaitsForTheFirst();
    void willTerminateLetsTheComputerSleep();
    void agentsAreTurnedAwayFirst();
    void storeWorkQueuedBeforeQuitSurvivesTheProcessExit();
    void notesThatCannotBeSavedAreKeptAndTold_data();
    void notesThatCannotBeSavedAreKeptAndTold();
};

void AppDelegateTest::quitWritesNotesThenScripts()
{
    Quitting q;
    q.delegate->applicationShouldTerminate();
    // Without unexported edits the quit is finished when the call returns, so no waiting is
    // needed. The editor reports closed although this test opened none.
    QCOMPARE(q.events, (QStringList{"editor closed", "notes written", "scripts written", "terminate"}));
    QVERIFY(!q.delegate->isQuitPending());
}

void AppDelegateTest::editsAskFirst_data()
{
    QTest::addColumn<bool>("discard");
    QTest::addColumn<QStringList>("events");
    // Refusing stops the quit before its first step: nothing is closed or written, so "asked"
    // stays the only entry.
    QTest::newRow("keep editing") << false << QStringList{"asked"};
    QTest::newRow("discard and quit")
        << true << QStringList{"asked", "editor closed", "notes written", "scripts written", "terminate"};
}

void AppDelegateTest::editsAskFirst()
{
    QFETCH(bool, discard);
    QFETCH(QStringList, events);

    Quitting q;
    q.markUnexported();
    // The spy has to exist before the request, or it could miss the decision.
    QSignalSpy decided(q.delegate.get(), &AppDelegate::terminationDecided);
    q.delegate->applicationShouldTerminate();
    q.noteQuestion();
    // The request has returned while the box is still open: asking does not block, and the quit
    // stays pending until there is an answer.
    QVERIFY(q.coordinator().annotations().isConfirming());
    QVERIFY(q.delegate->isQuitPending());
    q.answer(discard);
    QCOMPARE(q.events, events);
    QCOMPARE(decided.count(), 1);
    // The signal's argument is true when the application goes on to terminate, which here is the
    // same as the answer to discard.
    QCOMPARE(decided.at(0).at(0).toBool(), discard);
    QVERIFY(!q.delegate->isQuitPending());
    // Kept edits stay as they were, and a later quit asks again.
    QCOMPARE(q.hasUnexportedEdits(), !discard);
}

void AppDelegateTest::systemQuitIsBoundedInTime()
{
    Quitting q;
    q.markUnexported();
    q.delegate->applicationShouldTerminate(AppDelegate::QuitRequest::system);
    q.noteQuestion();
    QCOMPARE(q.events, QStringList{"asked"});
    // Time is moved by hand, so the test needs no real waiting. One millisecond short of the bound
    // the question still stands, and the next step of 1 ms lands exactly on the bound and ends the
    // quit without an answer.
    q.fixture.scheduler->advance(AppDelegate::systemQuitBound - 1ms);
    QCOMPARE(q.events, QStringList{"asked"});
    q.fixture.scheduler->advance(1ms);
    QCOMPARE(q.events, (QStringList{"asked", "editor closed", "notes written", "scripts written", "terminate"}));
    // The question went with the editor: nothing is left to answer late.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions were carried out just above, since no event loop runs here to do it. A
    // box still visible now would be one that nobody closed.
    QVERIFY(!q.question());
    QCOMPARE(q.events.size(), 5);
}

void AppDelegateTest::aSecondUserRequestWaitsForTheFirst()
{
    Quitting q;
    q.markUnexported();
    q.delegate->applicationShouldTerminate();
    q.noteQuestion();
    // A request during a pending quit neither ends it nor skips the question.
    q.delegate->applicationShouldTerminate();
    QCOMPARE(q.events, QStringList{"asked"});
    // A user's quit waits as long as they like, until the system asks too.
    q.fixture.scheduler->advance(1h);
    QCOMPARE(q.events, QStringList{"asked"});
    // The system's request puts the time bound on the quit that is already pending, so the
    // question opened for the user gives way as well.
    q.delegate->applicationShouldTerminate(AppDelegate::QuitRequest::system);
    q.fixture.scheduler->advance(AppDelegate::systemQuitBound);
    QCOMPARE(q.events.last(), "terminate");
}

void AppDelegateTest::willTerminateLetsTheComputerSleep()
{
    Quitting q;
    q.coordinator().setKeepAwake(true, true);
    // Checked first so that the released lid below is known to come from the quit and not from a
    // hold that never began.
    QVERIFY(q.fixture.inhibitor->lidHeld);
    q.delegate->applicationWillTerminate();
    QVERIFY(!q.coordinator().keepAwake().isOn());
    QVERIFY(!q.fixture.inhibitor->lidHeld);
}

void AppDelegateTest::agentsAreTurnedAwayFirst()
{
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(".claude")));
    // Hooks go into a temporary home, away from the real one. The result of install converts to
    // true on failure, hence the negation.
    QVERIFY(!AgentHookInstaller::install(AgentKind::claude, home.path(), QStringLiteral("/usr/bin/pindle")));
    CoordinatorFixture::Options options;
    options.homeFolder = home.path();
    Quitting q(options);
    AgentCenter& agents = q.coordinator().agents();
    agents.refresh();
    QTRY_VERIFY(agents.isListening());
    // Connected only once the agents are listening, so opening the socket leaves no entry and the
    // first one logged is the turning away.
    QObject::connect(&agents, &AgentCenter::listeningChanged, [&] {
        q.events << (agents.isListening() ? "agents heard" : "agents turned away");
    });

    q.delegate->applicationShouldTerminate();
    QCOMPARE(q.events,
             (QStringList{"agents turned away", "editor closed", "notes written", "scripts written", "terminate"}));
    QVERIFY(!QFileInfo::exists(agents.socketPath()));
    // A refresh while the process ends (a finished agent asks for one) does
    // not open the socket again.
    QSignalSpy refreshed(&agents, &AgentCenter::refreshed);
    agents.refresh();
    QVERIFY(refreshed.wait(10000));
    // The refresh has finished by now. Had it opened the socket again, "agents heard" would be a
    // sixth entry.
    QCOMPARE(q.events.size(), 5);
}

namespace {

// Does two jobs: being set makes main run the child, and its value is the data folder that parent
// and child share.
const char* const quittingChildVariable = "PINDLE_TEST_QUITTING_CHILD";
constexpr int queuedCopies = 20;

// The child process: records one clip and waits for it, then queues twenty
// more copies and the deletion of the first, and quits at once, as a user
// does who deletes a clip and logs out. The process then really ends.
int runQuittingChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    CoordinatorFixture::Options options;
    // The same folder is opened by the parent afterwards, which is how it sees what the child left
    // on disk.
    options.dataFolder = qEnvironmentVariable(quittingChildVariable);
    CoordinatorFixture fixture(options);
    ClipboardService& clipboard = fixture->clipboardService();
    // start reports without a value, so its callback is wrapped to give awaitCompletion the bool
    // it waits for.
    awaitCompletion<bool>([&](QObject*, std::function<void(bool)> done) { clipboard.start([done] { done(true); }); });
    const auto now = QDateTime::currentDateTimeUtc();
    const bool recorded = awaitCompletion<bool>([&](QObject* context, std::function<void(bool)> done) {
        clipboard.record(CapturedClip{ClipPayload::text(QStringLiteral("doomed")), std::nullopt, now}, context, done);
    });
    const auto page = awaitCompletion<ClipboardStore::Result<QList<ClipEntry>>>(
        [&](QObject* context, auto done) { clipboard.entries({}, ClipboardFilter::all, context, done); });
    // The rest needs exactly one stored clip, whose id is used for the deletion. The exit code 2
    // tells the parent, which expects 0, that the preparation failed.
    if (!recorded || !page || page->size() != 1)
        return 2;

    // No context and no callback: nothing here waits for these copies, so the quit begins with
    // work still queued.
    for (int i = 0; i < queuedCopies; ++i)
        clipboard.record(CapturedClip{ClipPayload::text(QStringLiteral("copy %1").arg(i)), std::nullopt, now}, nullptr,
                         {});
    // Queued behind all the copies, so it is lost first if the queue is cut short.
    clipboard.deleteEntry(page->first().id, nullptr, {});

    // Unlike in the other tests, this callback really ends the event loop. The quit is started by
    // a timer because QCoreApplication::quit() has no effect before exec() runs.
    AppDelegate delegate(std::move(fixture.coordinator), [] { QCoreApplication::quit(); });
    // As a SIGTERM does, from the running event loop.
    QTimer::singleShot(0, &delegate,
                       [&delegate] { delegate.applicationShouldTerminate(AppDelegate::QuitRequest::system); });
    return QApplication::exec();
}

} // namespace

void AppDelegateTest::notesThatCannotBeSavedAreKeptAndTold_data()
{
    QTest::addColumn<bool>("system");    // the system asked, not the user
    QTest::addColumn<bool>("nowhere");   // no folder takes the notes' text either
    QTest::addColumn<QString>("button"); // what the user answers; "" when not asked
    QTest::addColumn<bool>("quits");
    // The rows differ in what is left to fall back on. When the text can be kept, the box offers
    // "Quit" and the application ends; when it cannot, the user may still choose to stay open.
    QTest::newRow("kept, and the user is told") << false << false << "Quit" << true;
    QTest::newRow("nowhere to keep them: stay open") << false << true << "Keep Pindle Open" << false;
    QTest::newRow("nowhere to keep them: quit anyway") << false << true << "Quit Anyway" << true;
    QTest::newRow("the system's quit asks nobody") << true << false << "" << true;
}

// A full disk: the last save of the notes fails as Pindle quits. Their text
// is not lost without a word.
void AppDelegateTest::notesThatCannotBeSavedAreKeptAndTold()
{
    QFETCH(bool, system);
    QFETCH(bool, nowhere);
    QFETCH(QString, button);
    QFETCH(bool, quits);

    Quitting q;
    QuickNotesService& notes = q.coordinator().quickNotes();
    awaitCompletion<bool>([&](QObject*, auto done) { notes.load([done] { done(true); }); });
    // A second connection to the same database file. The trigger made through it is stored in that
    // file, so it also stops inserts made by the service's own connection.
    auto database = SQLiteDatabase::open(notes.store().databasePath());
    QVERIFY(database);
    // Has to be in place before the note is created, as it refuses inserts only and would not stop
    // updates of a row already saved.
    database->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON notes BEGIN "
                                     "SELECT RAISE(ABORT, 'refused'); END;"));
    const QString folder = QDir(q.coordinator().dataFolder()).filePath("Unsaved notes");
    if (nowhere) {
        // A plain file with the folder's name makes it impossible to create the folder, on any
        // platform and without changing permissions.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
    }
    const std::optional<QuickNote> note = notes.newNote();
    QVERIFY(note);
    notes.setTitle(note->id, "Groceries");
    notes.setBody(note->id, "oat milk, lemons");

    QSignalSpy decided(q.delegate.get(), &AppDelegate::terminationDecided);
    q.delegate->applicationShouldTerminate(system ? AppDelegate::QuitRequest::system
                                                  : AppDelegate::QuitRequest::user);
    // The failed save is reported later, from the event loop. Either outcome ends the wait: a
    // decision when nobody is asked, or a visible box.
    QTRY_VERIFY(decided.size() == 1 || q.question());
    if (button.isEmpty()) {
        QVERIFY(!q.question());
    } else {
        QMessageBox* box = q.question();
        QVERIFY(box);
        QVERIFY(box->text().startsWith("Your notes couldn't be saved"));
        // Nothing may be decided while the question is open.
        QCOMPARE(decided.size(), 0);
        for (QAbstractButton* shown : box->buttons()) {
            if (shown->text() == button)
                shown->click();
        }
    }
    QTRY_COMPARE(decided.size(), 1);
    QCOMPARE(decided.at(0).at(0).toBool(), quits);
    QCOMPARE(q.events.contains("terminate"), quits);

    const QStringList kept = QDir(folder).entryList({"*.txt"}, QDir::Files);
    if (nowhere) {
        QVERIFY(kept.isEmpty());
        // Still there to copy while Pindle stays open.
        QCOMPARE(notes.unsavedNotes().size(), 1);
        // Both rows without a folder end here, whether or not the application quit, since there is
        // no file to look into.
        return;
    }
    QCOMPARE(kept.size(), 1);
    QFile file(QDir(folder).filePath(kept.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The title, an empty line, the body and a final line break: "Groceries" and "oat milk,
    // lemons" give exactly these bytes.
    QCOMPARE(file.readAll(), QByteArray("Groceries\n\noat milk, lemons\n"));
    // Masking leaves just the read bits of group and others, and both must be off: notes are
    // private even in this fallback file.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    if (!system)
        QVERIFY(q.events.contains("terminate"));
}

void AppDelegateTest::storeWorkQueuedBeforeQuitSurvivesTheProcessExit()
{
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the current environment, so the child keeps whatever else it needs to
    // start.
    environment.insert(quittingChildVariable, folder.path());
    child.setProcessEnvironment(environment);
    // The child's output goes straight to this test's output, where its messages can be read if it
    // fails.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    // A crash is told apart from an orderly exit first, because the exit code means nothing after
    // a crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // A fresh store, opened after the child has ended, so it can see only what reached the disk.
    ClipboardStore store(folder.filePath(QStringLiteral("Clipboard")));
    QVERIFY(awaitCompletion<ClipboardStore::Result<bool>>([&](QObject* context, auto done) { store.open(context, done); }));
    const auto entries = awaitCompletion<ClipboardStore::Result<QList<ClipEntry>>>(
        [&](QObject* context, auto done) { store.page({}, std::nullopt, false, 100, context, done); });
    QVERIFY(entries);
    // 21 clips were recorded and one was deleted, which leaves 20. A lost copy makes the count
    // smaller, and a lost deletion makes it 21.
    QCOMPARE(entries->size(), queuedCopies);
    // The count alone is not enough: with one copy and the deletion both lost it would still be
    // 20.
    for (const ClipEntry& entry : *entries)
        QVERIFY2(entry.preview != QStringLiteral("doomed"), "a clip deleted before quitting came back");
}

int main(int argc, char** argv)
{
    // Decided before any QApplication is made, because the child creates its own and a process may
    // have only one at a time.
    if (qEnvironmentVariableIsSet(quittingChildVariable))
        return runQuittingChild(argc, argv);
    QApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    AppDelegateTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app_delegate.moc"
