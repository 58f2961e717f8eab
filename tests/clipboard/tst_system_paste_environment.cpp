// The paste checks in their order, the keys each app gets and the target
// that is taken, with fake apps and a fake key poster; process liveness
// against real processes.

#include "clipboard/system_paste_environment.h"
#include "support/fake_app_tracker.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace pindle;
using pindle::testing::FakeAppTracker;
using Chord = SystemPasteEnvironment::Chord;
using Failure = std::optional<PasteFailure>;
using Target = std::optional<PasteTarget>;

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(pindle::ActiveApplication)
Q_DECLARE_METATYPE(pindle::PasteKeys)

namespace {

class FakeKeys final : public SystemPasteEnvironment::KeyPosting
{
public:
    bool isAvailable() const override { return available; }
    bool post(PasteKeys keys) override
    {
        posted.append(keys);
        return succeeds;
    }

    bool available = true;
    bool succeeds = true;
    QList<Chord> posted;
};

qint32 endedProcess()
{
    QProcess process;
    process.start("true", {});
    process.waitForStarted();
    const qint32 id = qint32(process.processId());
    process.waitForFinished(); // ended and reaped
    return id;
}

const qint32 livePid = qint32(QCoreApplication::applicationPid());
const Chord ctrlV = PasteKeys::ctrlV;

} // namespace

class SystemPasteEnvironmentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksInOrderAndPostsOnlyWhenAllPass_data();
    void checksInOrderAndPostsOnlyWhenAllPass();
    void failedKeystrokeIsReported();
    void terminalsGetTheirOwnPasteKeys_data();
    void terminalsGetTheirOwnPasteKeys();
    void targetIsTheLastAppThatWasNotOurs();
    void endedButUnreapedProcessCountsAsClosed();
};

void SystemPasteEnvironmentTest::checksInOrderAndPostsOnlyWhenAllPass_data()
{
    QTest::addColumn<bool>("keysAvailable");
    QTest::addColumn<Target>("target");
    QTest::addColumn<ActiveApplication>("front");
    QTest::addColumn<Failure>("failure");

    const ActiveApplication editor = FakeAppTracker::app("org.gnome.TextEditor", "Text Editor", livePid);
    const PasteTarget editorTarget{livePid, "org.gnome.TextEditor", "Text Editor"};
    const ActiveApplication other = FakeAppTracker::app("firefox-esr", "Firefox", 1);
    const ActiveApplication ours = FakeAppTracker::app("pindle", "Pindle", 4242);
    const ActiveApplication anonymous = FakeAppTracker::app("XTerm", "XTerm", 0);

    QTest::newRow("no XTest, even without a target") << false << Target() << editor
                                                     << Failure(PasteFailure::needsAccessibility);
    QTest::newRow("no target") << true << Target() << editor << Failure(PasteFailure::noTarget);
    QTest::newRow("the target's process has ended")
        << true << Target(PasteTarget{endedProcess(), "org.gnome.TextEditor", {}}) << editor
        << Failure(PasteFailure::targetClosed);
    QTest::newRow("another app in front") << true << Target(editorTarget) << other
                                          << Failure(PasteFailure::otherAppInFront);
    QTest::newRow("our own window in front") << true << Target(editorTarget) << ours
                                             << Failure(PasteFailure::otherAppInFront);
    QTest::newRow("no window in front") << true << Target(editorTarget) << ActiveApplication()
                                        << Failure(PasteFailure::otherAppInFront);
    QTest::newRow("the target in front") << true << Target(editorTarget) << editor << Failure();
    QTest::newRow("window without a process id, same app")
        << true << Target(PasteTarget{0, "XTerm", "XTerm"}) << anonymous << Failure();
    QTest::newRow("window without a process id, another app")
        << true << Target(PasteTarget{0, "URxvt", "URxvt"}) << anonymous << Failure(PasteFailure::otherAppInFront);
}

void SystemPasteEnvironmentTest::checksInOrderAndPostsOnlyWhenAllPass()
{
    QFETCH(bool, keysAvailable);
    QFETCH(Target, target);
    QFETCH(ActiveApplication, front);
    QFETCH(Failure, failure);

    FakeAppTracker apps;
    apps.activate(front);
    auto keys = std::make_unique<FakeKeys>();
    keys->available = keysAvailable;
    FakeKeys& posted = *keys;
    SystemPasteEnvironment environment(apps, std::move(keys), apps.ownProcessId);

    QCOMPARE(environment.checkPaste(target), failure);
    QVERIFY(posted.posted.isEmpty());
    QCOMPARE(environment.paste(target), failure);
    QCOMPARE(posted.posted.size(), failure ? 0 : 1);
}

void SystemPasteEnvironmentTest::failedKeystrokeIsReported()
{
    FakeAppTracker apps;
    apps.activate(FakeAppTracker::app("org.gnome.TextEditor", "Text Editor", livePid));
    auto keys = std::make_unique<FakeKeys>();
    keys->succeeds = false;
    SystemPasteEnvironment environment(apps, std::move(keys), apps.ownProcessId);
    const Target target = environment.frontmostTarget();
    QCOMPARE(environment.checkPaste(target), Failure());
    QCOMPARE(environment.paste(target), Failure(PasteFailure::keystrokeFailed));
}

void SystemPasteEnvironmentTest::terminalsGetTheirOwnPasteKeys_data()
{
    QTest::addColumn<ActiveApplication>("app");
    QTest::addColumn<Chord>("chord");

    const Chord ctrlShiftV = PasteKeys::ctrlShiftV;
    const Chord ctrlAltV = PasteKeys::ctrlAltV;
    QTest::newRow("text editor") << FakeAppTracker::app("org.gnome.TextEditor", "", 9, "Gnome-text-editor") << ctrlV;
    QTest::newRow("GNOME Terminal by its desktop id")
        << FakeAppTracker::app("org.gnome.Terminal", "", 9, "Gnome-terminal", "gnome-terminal-server") << ctrlShiftV;
    QTest::newRow("kitty") << FakeAppTracker::app("kitty", "", 9, "kitty", "kitty") << ctrlShiftV;
    QTest::newRow("Alacritty") << FakeAppTracker::app("Alacritty", "", 9, "Alacritty", "Alacritty") << ctrlShiftV;
    QTest::newRow("Konsole") << FakeAppTracker::app("org.kde.konsole", "", 9, "konsole", "konsole") << ctrlShiftV;
    QTest::newRow("st") << FakeAppTracker::app("st-256color", "", 9, "st-256color", "st-256color") << ctrlShiftV;
    QTest::newRow("rxvt-unicode") << FakeAppTracker::app("URxvt", "", 9, "URxvt", "urxvt") << ctrlAltV;
    QTest::newRow("a browser whose title mentions a terminal")
        << FakeAppTracker::app("firefox-esr", "Terminal tips", 9, "firefox-esr") << ctrlV;
}

void SystemPasteEnvironmentTest::terminalsGetTheirOwnPasteKeys()
{
    QFETCH(ActiveApplication, app);
    QFETCH(Chord, chord);
    QCOMPARE(SystemPasteEnvironment::pasteChord(app), chord);

    FakeAppTracker apps;
    app.processId = livePid;
    apps.activate(app);
    auto keys = std::make_unique<FakeKeys>();
    FakeKeys& posted = *keys;
    SystemPasteEnvironment environment(apps, std::move(keys), apps.ownProcessId);
    QCOMPARE(environment.paste(environment.frontmostTarget()), Failure());
    QCOMPARE(posted.posted, QList<Chord>{chord});
}

void SystemPasteEnvironmentTest::targetIsTheLastAppThatWasNotOurs()
{
    FakeAppTracker apps;
    SystemPasteEnvironment environment(apps, std::make_unique<FakeKeys>(), apps.ownProcessId);
    QCOMPARE(environment.frontmostTarget(), Target());

    apps.activate(FakeAppTracker::app("org.gnome.TextEditor", "Text Editor", 301));
    const Target editor = PasteTarget{301, "org.gnome.TextEditor", "Text Editor"};
    QCOMPARE(environment.frontmostTarget(), editor);

    // Opening the history put our own window in front first.
    apps.activate(FakeAppTracker::app("pindle", "Pindle", apps.ownProcessId));
    QCOMPARE(environment.frontmostTarget(), editor);
    QCOMPARE(environment.checkPaste(editor), Failure(PasteFailure::otherAppInFront));
}

void SystemPasteEnvironmentTest::endedButUnreapedProcessCountsAsClosed()
{
    QVERIFY(SystemPasteEnvironment::isProcessRunning(livePid));
    QVERIFY(!SystemPasteEnvironment::isProcessRunning(endedProcess()));
    QVERIFY(!SystemPasteEnvironment::isProcessRunning(0));

    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    QVERIFY(child > 0);
    // Not reaped yet: the process still answers kill(), as a zombie.
    QTRY_VERIFY(!SystemPasteEnvironment::isProcessRunning(child));
    QCOMPARE(::kill(child, 0), 0);
    waitpid(child, nullptr, 0);
}

QTEST_GUILESS_MAIN(SystemPasteEnvironmentTest)
#include "tst_system_paste_environment.moc"
