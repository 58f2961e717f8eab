// Installing and removing Pindle's hook entries in the four agents' files,
// and chaining Claude Code's status line: against fixture files, with every
// kind of file a user may have.

#include "agents/agent_center.h"
#include "agents/agent_hook_installer.h"
#include "platform/user_defaults.h"
#include "support/fake_scheduler.h"
#include "support/test_files.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;
using pindle::testing::endsWithoutWaitingOnPipes;
using pindle::testing::makePipe;
using pindle::testing::writeFile;
namespace Installer = pindle::AgentHookInstaller;

namespace {

// Doubles as the path inside the expected fixtures and in the literal script text that install()
// compares, so changing it means changing those too.
const QString executable = QStringLiteral("/opt/pindle/bin/pindle");
// The path of entries written before the app moved. Installing with the other path has to replace
// it.
const QString movedExecutable = QStringLiteral("/old/place/bin/pindle");

// Points into the source tree, which is what lets matchesFixture() write new fixtures back to
// where they are read from.
QString fixture(const QString& name)
{
    return QStringLiteral(PINDLE_SOURCE_DIR "/tests/agents/fixtures/hook_installer/") + name;
}

// A file that can't be opened gives "(missing)" rather than empty bytes, so comparisons tell it
// apart from an empty file. The "unreadable" situation relies on that text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Uses lstat, which doesn't follow links: install() has to see whether the hook file is still a
// symbolic link, not what the link leads to.
struct stat statOf(const QString& path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The expected file, with the test's home folder put in for $HOME.
QByteArray expected(const QString& name, const QString& home)
{
    // The reverse of the replacement in matchesFixture(). The home folder is a new temporary one
    // for each test, so fixtures can't hold its real path.
    return readFile(fixture(name)).replace("$HOME", home.toUtf8());
}

// Compares with the fixture; with PINDLE_REWRITE_FIXTURES set, writes it instead.
bool matchesFixture(const QByteArray& actual, const QString& name, const QString& home)
{
    // In rewriting mode nothing is compared and the answer is true, so such a run shows nothing
    // about the output. Look through the changed fixtures, then run again without the variable.
    if (qEnvironmentVariableIsSet("PINDLE_REWRITE_FIXTURES")) {
        QFile file(fixture(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray(actual).replace(home.toUtf8(), "$HOME"));
        return true;
    }
    if (actual == expected(name, home))
        return true;
    // Printed in full because the QVERIFY around the call would only report that the result was
    // false.
    qWarning().noquote() << "actual:\n" << actual << "\nexpected:\n" << expected(name, home);
    return false;
}

} // namespace

// Lets AgentKind travel through QTest's data tables, in addColumn and QFETCH. It has to stand
// outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(pindle::AgentKind)

class AgentHookInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the slots by name: one ending in _data fills the table, and the slot of the
    // same name without the ending then runs once for each row.
    void install_data();
    void install();
    void removeRestoresAndReinstallWritesNothing_data();
    void removeRestoresAndReinstallWritesNothing();
    void changingNothingKeepsTheBytes_data();
    void changingNothingKeepsTheBytes();
    void backupIsWrittenOnce();
    void editsMadeMeanwhileAreKept_data();
    void editsMadeMeanwhileAreKept();
    void executablesNamedByOurEntries();
    void hookedOnlyWithEveryEvent();
    void statusLineChainsAndUnchains_data();
    void statusLineChainsAndUnchains();
    void chainedStatusLineRunsUnderDash();
    void installedCommandsRunUnderDash();
};

// Makes 17 rows for each agent: seven situations that must succeed, five with content that must be
// refused as invalid, and five where the file or its folder stands in the way.
void AgentHookInstallerTest::install_data()
{
    QTest::addColumn<AgentKind>("kind");
    QTest::addColumn<QString>("situation");
    // The expected failure travels as an int, so that -1 can mean success and the enum needs no
    // metatype of its own.
    QTest::addColumn<int>("failure"); // -1: success
    for (const AgentKind kind : allCases<AgentKind>()) {
        const QString name = caseName(kind);
        for (const char* situation : {"none", "empty", "user", "old ours", "link", "0640", "0444 ours"})
            QTest::addRow("%s, %s", qPrintable(name), situation) << kind << QString(situation) << -1;
        // In these the file can be read, but its content isn't something entries can be added to.
        // Overwriting it would lose what the user has.
        for (const char* situation : {"array", "text", "truncated", "deep", "wrong type"})
            QTest::addRow("%s, %s", qPrintable(name), situation) << kind << QString(situation)
                                                                 << int(Installer::Failure::invalidFile);
        QTest::addRow("%s, no folder", qPrintable(name)) << kind << "no folder" << int(Installer::Failure::agentNotFound);
        QTest::addRow("%s, unreadable", qPrintable(name)) << kind << "unreadable" << int(Installer::Failure::unreadableFile);
        QTest::addRow("%s, pipe", qPrintable(name)) << kind << "pipe" << int(Installer::Failure::unreadableFile);
        QTest::addRow("%s, 0444", qPrintable(name)) << kind << "0444" << int(Installer::Failure::readOnlyFile);
        QTest::addRow("%s, read-only folder", qPrintable(name)) << kind << "read-only folder"
                                                                << int(Installer::Failure::writeFailed);
    }
}

// Sets up the situation, remembers the file's bytes in "before", runs the installer once, then
// takes one of two paths: on failure nothing may have changed, on success the file must match a
// fixture and the backup must hold "before".
void AgentHookInstallerTest::install()
{
    QFETCH(AgentKind, kind);
    QFETCH(QString, situation);
    QFETCH(int, failure);
    // As root the write into the 0500 folder would succeed, and the expected writeFailed would
    // never come.
    if (situation == "read-only folder" && ::geteuid() == 0)
        QSKIP("root reads and writes whatever the modes say");

    QTemporaryDir dir;
    const QString home = dir.path();
    const QString name = caseName(kind);
    const QString file = Installer::hookFilePath(kind, home);
    const QString folder = QFileInfo(file).absolutePath();
    const QByteArray user = readFile(fixture(name + ".user.json"));
    const QString freshName = name + ".fresh.json";
    const QString installedName = name + ".installed.json";
    // The agent's folder is what shows the agent is there: without it the installer must answer
    // agentNotFound, so this one situation leaves it out.
    QVERIFY(situation == "no folder" || QDir().mkpath(folder));

    QByteArray before;
    // The fixture to compare with: "installed" is the user's settings with the entries added,
    // "fresh" is the entries alone, for when there was no file or an empty one.
    QString expectation = installedName;
    if (situation == "none" || situation == "read-only folder" || situation == "no folder") {
        expectation = freshName;
    } else if (situation == "empty") {
        writeFile(file, before = "");
        expectation = freshName;
    } else if (situation == "unreadable") {
        // Something by that name that cannot be read as a file.
        QVERIFY(QDir().mkpath(file));
        // A folder sits at the file's path, so readFile() gives this same text later and the
        // "nothing touched" comparison holds.
        before = "(missing)";
    } else if (situation == "user" || situation == "0640" || situation == "0444") {
        writeFile(file, before = user);
    } else if (situation == "0444 ours") {
        // Made read-only by the user after it was hooked: nothing to change.
        writeFile(file, before = expected(installedName, home));
    } else if (situation == "pipe") {
        QVERIFY(makePipe(file));
    } else if (situation == "old ours") {
        // Takes the expected result and puts the old path in it, so a successful install has to
        // end at exactly the expected file again. Where the entries don't name the executable, as
        // with Codex, the replacement changes nothing and the later check finds no backup.
        writeFile(file, before = expected(installedName, home).replace(executable.toUtf8(), movedExecutable.toUtf8()));
        // Codex's entries name the script, and the script the executable.
        writeFile(home + "/.codex/pindle-hook.sh", Installer::codexScriptText(movedExecutable).toUtf8());
    } else if (situation == "link") {
        // The settings live elsewhere and the agent's path is only a link to them, as with
        // dotfiles kept in one folder.
        writeFile(dir.filePath("dotfiles/agent.json"), before = user);
        QVERIFY(QFile::link(dir.filePath("dotfiles/agent.json"), file));
    } else if (situation == "array") {
        writeFile(file, before = "[1, 2]\n");
    } else if (situation == "text") {
        writeFile(file, before = "hooks please\n");
    } else if (situation == "truncated") {
        // Cut in the middle, as after an interrupted save: it begins like good JSON and never
        // closes.
        writeFile(file, before = user.left(user.size() / 2));
    } else if (situation == "deep") {
        // Well-formed JSON, but 100000 arrays inside one another. Code that descends one call per
        // level could run out of stack, so the installer has to refuse it as invalid.
        writeFile(file, before = "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    } else if (situation == "wrong type") {
        // Antigravity's entries sit under a "pindle" key, the others' under "hooks". Here that key
        // holds a string where an object is needed.
        writeFile(file, before = kind == AgentKind::antigravity ? R"({"pindle": "x"})" : R"({"hooks": "x"})");
    }
    if (situation == "0640")
        ::chmod(QFile::encodeName(file).constData(), 0640);
    // Covers both "0444" rows. With the user's own content the install needs to write and must
    // fail with readOnlyFile; with the entries already in place there is nothing to write, so the
    // same mode is no obstacle.
    if (situation.startsWith("0444"))
        ::chmod(QFile::encodeName(file).constData(), 0444);
    // Reading and entering the folder still work, but no file can be created in it, so the failure
    // comes at the writing step. The mode is set back to 0700 after the install, so the checks and
    // the temporary folder's removal aren't hampered.
    if (situation == "read-only folder")
        ::chmod(QFile::encodeName(folder).constData(), 0500);

    Installer::Outcome outcome;
    // Opening a named pipe that has no writer normally blocks. The pipe situation must end in
    // unreadableFile rather than hang, so the install runs inside this helper.
    QVERIFY(endsWithoutWaitingOnPipes({file}, [&] { outcome = Installer::install(kind, home, executable); }));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString backup = file + ".pindle-backup";

    // An Outcome holds a value only on failure; an empty one means success.
    if (failure >= 0) {
        QVERIFY(outcome);
        QCOMPARE(int(outcome->failure), failure);
        // Nothing touched: the same bytes, no backup, no script.
        if (situation == "none" || situation == "read-only folder" || situation == "no folder")
            QVERIFY(!QFileInfo::exists(file));
        else if (situation == "pipe")
            QVERIFY(S_ISFIFO(statOf(file).st_mode));
        else
            QCOMPARE(readFile(file), before);
        // A refusal mustn't leave the file writable either.
        if (situation == "0444")
            QCOMPARE(statOf(file).st_mode & 07777, mode_t(0444));
        QVERIFY(!QFileInfo::exists(backup));
        if (situation != "read-only folder")
            QVERIFY(!QFileInfo::exists(home + "/.codex/pindle-hook.sh"));
        return;
    }

    QVERIFY2(!outcome, qPrintable(outcome ? outcome->reason : QString()));
    QVERIFY(matchesFixture(readFile(file), expectation, home));
    // With no file before there is nothing to back up, and the new file is readable by its owner
    // alone.
    if (situation == "none") {
        QVERIFY(!QFileInfo::exists(backup));
        QCOMPARE(statOf(file).st_mode & 07777, mode_t(0600));
    } else if (readFile(file) == before) {
        // The installer left the bytes as they were, as in "0444 ours", so a backup would be
        // pointless and must not appear.
        QVERIFY(!QFileInfo::exists(backup));
    } else {
        QCOMPARE(readFile(backup), before);
        // The backup is 0600 whatever the mode of the original, even for the 0640 row.
        QCOMPARE(statOf(backup).st_mode & 07777, mode_t(0600));
    }
    // A file that was there keeps its own mode; 0600 is for new files only.
    if (situation == "0640")
        QCOMPARE(statOf(file).st_mode & 07777, mode_t(0640));
    // Renaming a new file over the link would turn it into a plain file and cut the user's
    // dotfiles off. The link has to survive, the change has to land in its target, and the backup
    // belongs beside the link, not beside the target.
    if (situation == "link") {
        QVERIFY(S_ISLNK(statOf(file).st_mode));
        QVERIFY(matchesFixture(readFile(dir.filePath("dotfiles/agent.json")), expectation, home));
        QVERIFY(!QFileInfo::exists(dir.filePath("dotfiles/agent.json.pindle-backup")));
    }
    // The whole script is pinned as text. The -x test comes before exec, and the closing "exit 0"
    // keeps Codex from seeing an error once the executable is gone.
    if (kind == AgentKind::codex) {
        QCOMPARE(readFile(home + "/.codex/pindle-hook.sh"),
                 "#!/bin/sh\n# Pindle: passes Codex's hook events to the app. Does nothing when the app is gone.\n"
                 "A='/opt/pindle/bin/pindle'; [ -x \"$A\" ] && exec \"$A\" \"$@\"; exit 0\n");
    }
    // No temporary file is left behind.
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!entry.contains(".pindle-") || entry.endsWith(".pindle-backup"), qPrintable(entry));
}

void AgentHookInstallerTest::removeRestoresAndReinstallWritesNothing_data()
{
    QTest::addColumn<AgentKind>("kind");
    for (const AgentKind kind : allCases<AgentKind>())
        QTest::newRow(qPrintable(caseName(kind))) << kind;
}

// Goes through a full round: install, install again, remove, then remove where nothing was ever
// installed.
void AgentHookInstallerTest::removeRestoresAndReinstallWritesNothing()
{
    QFETCH(AgentKind, kind);
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString file = Installer::hookFilePath(kind, home);
    const QByteArray user = readFile(fixture(caseName(kind) + ".user.json"));
    writeFile(file, user);

    QCOMPARE(Installer::install(kind, home, executable), std::nullopt);
    const struct stat installed = statOf(file);
    QCOMPARE(Installer::install(kind, home, executable), std::nullopt);
    // Replacing a file by renaming another over it gives it a new inode number, so an equal number
    // shows the second install left the file alone, which equal bytes alone wouldn't.
    QCOMPARE(statOf(file).st_ino, installed.st_ino); // not even rewritten

    QCOMPARE(Installer::remove(kind, home), std::nullopt);
    // Compared as parsed JSON: removing must restore the user's keys and values, but may lay them
    // out differently.
    QCOMPARE(nlohmann::json::parse(readFile(file).toStdString()), nlohmann::json::parse(user.toStdString()));
    QVERIFY(!Installer::isHooked(readFile(file), kind));
    QVERIFY(!QFileInfo::exists(home + "/.codex/pindle-hook.sh"));
    // Removing what is not there: no error, and no file made.
    QCOMPARE(Installer::remove(kind, dir.filePath("elsewhere")), std::nullopt);
    QVERIFY(!QFileInfo::exists(Installer::hookFilePath(kind, dir.filePath("elsewhere"))));
}

void AgentHookInstallerTest::changingNothingKeepsTheBytes_data()
{
    QTest::addColumn<AgentKind>("kind");
    QTest::addColumn<bool>("connected");
    for (const AgentKind kind : allCases<AgentKind>()) {
        QTest::addRow("%s, disconnect without our entries", qPrintable(caseName(kind))) << kind << false;
        QTest::addRow("%s, connect when connected", qPrintable(caseName(kind))) << kind << true;
    }
}

// When there is nothing to add or remove, the file must not even be reformatted. Both rows compare
// bytes and inode number, and check that no backup appeared.
void AgentHookInstallerTest::changingNothingKeepsTheBytes()
{
    QFETCH(AgentKind, kind);
    QFETCH(bool, connected);
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString file = Installer::hookFilePath(kind, home);
    QDir().mkpath(home + "/" + Installer::agentFolderRelativePath(kind));
    // The user's own layout: keys unsorted, four spaces, no final line feed.
    QByteArray user = "{\"zeta\": 1,\n    \"alpha\": [1,   2]}";
    if (connected) {
        writeFile(file, user);
        QCOMPARE(Installer::install(kind, home, executable), std::nullopt);
        // Lays the installed file out again with four spaces and no final line feed. Its entries
        // are complete, so a second install has no reason to write, and any reformatting would
        // show up in the bytes.
        user = QByteArray::fromStdString(nlohmann::json::parse(readFile(file).toStdString()).dump(4));
        // The preparing install made this backup. Left in place, it would fail the last check,
        // which is about the second call only.
        QFile::remove(file + ".pindle-backup");
    }
    writeFile(file, user);
    const struct stat before = statOf(file);
    const Installer::Outcome outcome =
        connected ? Installer::install(kind, home, executable) : Installer::remove(kind, home);
    QCOMPARE(outcome, std::nullopt);
    QCOMPARE(readFile(file), user);
    QCOMPARE(statOf(file).st_ino, before.st_ino);
    QVERIFY(!QFileInfo::exists(file + ".pindle-backup"));
}

// The backup must keep the file as it was before Pindle first touched it. A second one would
// overwrite that with a file that already holds Pindle's entries.
void AgentHookInstallerTest::backupIsWrittenOnce()
{
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString file = Installer::hookFilePath(AgentKind::claude, home);
    writeFile(file, R"({"model": "first"})");
    QCOMPARE(Installer::install(AgentKind::claude, home, executable), std::nullopt);
    writeFile(file, readFile(file).replace("hooks", "hooks").replace("{", "{\"edited\": true,"));
    // A different executable makes the entries differ, so this install really rewrites the file
    // and would have had a reason to make a new backup.
    QCOMPARE(Installer::install(AgentKind::claude, home, "/other/pindle"), std::nullopt);
    QCOMPARE(readFile(file + ".pindle-backup"), R"({"model": "first"})");
    QVERIFY(readFile(file).contains("\"edited\": true"));
}

void AgentHookInstallerTest::editsMadeMeanwhileAreKept_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("edits"); // how many times the user edits the file just before it is replaced
    for (const char* operation : {"install", "remove", "status line", "repoint at start"}) {
        QTest::addRow("%s, edited once", operation) << QString(operation) << 1;
        // 1000 stands for "never stops": it has to stay above the number of times the installer
        // tries again, or the last try would succeed and the row would fail.
        QTest::addRow("%s, edited all the time", operation) << QString(operation) << 1000;
    }
}

// Each operation reads the file, works out the change and then replaces it. The test slips an edit
// in between, to show that the operation notices and starts over from the new content, or gives up
// without overwriting it.
void AgentHookInstallerTest::editsMadeMeanwhileAreKept()
{
    QFETCH(QString, operation);
    QFETCH(int, edits);
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString file = Installer::hookFilePath(AgentKind::claude, home);
    writeFile(file, R"({"model": "first"})");
    // These two need entries to work on. They carry the old path, which gives the repointing
    // something to correct, and are installed before the hook below is set, so this step isn't
    // disturbed.
    if (operation == "remove" || operation == "repoint at start")
        QCOMPARE(Installer::install(AgentKind::claude, home, movedExecutable), std::nullopt);

    // Between Pindle's read and its rename the agent or the user saves the
    // file with a setting of their own.
    int made = 0;
    QByteArray lastEdit;
    // Called with the file's path just before each replacement. With edits at 1, the first try
    // meets a file that now has "edit": 1 and must begin again; on the second try made equals
    // edits, nothing is written, and the replacement goes through.
    Installer::beforeReplacing = [&](const QString& path) {
        if (made == edits)
            return;
        nlohmann::json root = nlohmann::json::parse(readFile(path).toStdString());
        root["edit"] = ++made;
        writeFile(path, lastEdit = QByteArray::fromStdString(root.dump()));
    };
    Installer::Outcome outcome;
    if (operation == "install") {
        outcome = Installer::install(AgentKind::claude, home, executable);
    } else if (operation == "remove") {
        outcome = Installer::remove(AgentKind::claude, home);
    } else if (operation == "status line") {
        outcome = Installer::setUsageStatusLine(true, home, executable);
    } else {
        InMemoryDefaults defaults;
        testing::FakeScheduler scheduler;
        AgentCenter center(nullptr, home, executable, dir.filePath("agents.sock"), defaults, scheduler);
        // Only the current path counts as runnable, so the center takes the entries' old path for
        // one that is gone and repoints them.
        center.isExecutable = [](const QString& path) { return path == executable; };
        QSignalSpy refreshed(&center, &AgentCenter::refreshed);
        center.refresh();
        // wait() counts only signals that come after it starts, so refresh() has to finish later,
        // while the event loop runs.
        QVERIFY(refreshed.wait(10000));
    }
    // The hook is shared by all tests and its lambda refers to local variables of this one, so it
    // must be cleared before they go.
    Installer::beforeReplacing = nullptr;

    const QByteArray after = readFile(file);
    const nlohmann::json root = nlohmann::json::parse(after.toStdString());
    if (edits > 1) {
        // It never stops changing: left as the user last saved it.
        QCOMPARE(after, lastEdit);
        // Repointing runs inside AgentCenter and hands no Outcome back, so only the file itself
        // can be checked there.
        if (operation != "repoint at start") {
            QVERIFY(outcome);
            QCOMPARE(AgentCenter::noteFor(*outcome, AgentKind::claude), "Couldn't change settings.json.");
        }
        return;
    }
    // Done again on what the file holds now: the user's edit and the change.
    QCOMPARE(outcome, std::nullopt);
    // The default 0 makes a lost edit fail here: a change built on the first read would have no
    // "edit" key.
    QCOMPARE(root.value("edit", 0), 1);
    QCOMPARE(root.value("model", ""), "first");
    if (operation == "install")
        QVERIFY(Installer::isHooked(after, AgentKind::claude));
    else if (operation == "remove")
        QVERIFY(!root.contains("hooks"));
    else if (operation == "status line")
        QVERIFY(Installer::hasUsageStatusLine(after));
    else
        QCOMPARE(Installer::installedExecutables(after), QSet<QString>{executable});
}

// Reads the executable's path back out of commands, from all three places they can sit: under
// "hooks", under "pindle" and in the status line. The path with a space and an apostrophe shows
// that quoting and reading back are exact opposites.
void AgentHookInstallerTest::executablesNamedByOurEntries()
{
    const QString quoted = QStringLiteral("/home/jo/It's here/pindle");
    nlohmann::json root;
    // The second command begins much as ours do but isn't one, so its path must not turn up in the
    // result.
    root["hooks"]["Stop"] = {{{"hooks", {{{"command", Installer::hookCommand(quoted, AgentKind::claude, {}).toStdString()}}}}},
                             {{"command", "A='/not/ours'; [ -x x"}}};
    root["pindle"]["Stop"] = {{{"command", Installer::hookCommand("/b", AgentKind::antigravity, {}).toStdString()}}};
    root["statusLine"] = {{"command", Installer::statusLineCommand("/c", std::nullopt).toStdString()}};
    const QSet<QString> paths = Installer::installedExecutables(QByteArray::fromStdString(root.dump()));
    QCOMPARE(paths, (QSet<QString>{quoted, "/b", "/c"}));
    // A single-quoted shell string can't contain a single quote, so each one becomes '\'': close
    // the string, add an escaped quote, open it again.
    QVERIFY(Installer::hookCommand(quoted, AgentKind::claude, {}).contains("'/home/jo/It'\\''s here/pindle'"));
    QCOMPARE(Installer::scriptExecutable(Installer::codexScriptText(quoted)), std::optional(quoted));
    QCOMPARE(Installer::installedExecutables(QByteArray("not json")), QSet<QString>());
}

// One missing event is enough to count as not hooked, as are a file that isn't there and JSON that
// isn't an object.
void AgentHookInstallerTest::hookedOnlyWithEveryEvent()
{
    QTemporaryDir dir;
    const QString file = Installer::hookFilePath(AgentKind::claude, dir.path());
    QDir().mkpath(QFileInfo(file).absolutePath());
    QCOMPARE(Installer::install(AgentKind::claude, dir.path(), executable), std::nullopt);
    QVERIFY(Installer::isHooked(readFile(file), AgentKind::claude));
    auto root = nlohmann::json::parse(readFile(file).toStdString());
    root["hooks"].erase("Notification");
    QVERIFY(!Installer::isHooked(QByteArray::fromStdString(root.dump()), AgentKind::claude));
    QVERIFY(!Installer::isHooked(std::nullopt, AgentKind::claude));
    QVERIFY(!Installer::isHooked(QByteArray("[]"), AgentKind::claude));
}

void AgentHookInstallerTest::statusLineChainsAndUnchains_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("chained"); // the user's command carried inside ours; empty: none
    // A null array means no file is written at all, which the test tells apart with isNull().
    QTest::newRow("no file") << QByteArray() << "";
    QTest::newRow("no status line") << QByteArray(R"({"model":"x"})") << "";
    // The "padding" key is there to show that turning off brings back the whole object, not just
    // the command.
    QTest::newRow("user's script") << QByteArray(R"({"statusLine":{"type":"command","command":"~/bin/s.sh","padding":2}})")
                                   << "~/bin/s.sh";
    QTest::newRow("quotes") << QByteArray(R"({"statusLine":{"type":"command","command":"printf 'it'\\''s %s' \"$(whoami)\""}})")
                            << "printf 'it'\\''s %s' \"$(whoami)\"";
}

// Turns the status line on, on again with another path, then off, checking after each step that
// the user's own command can still be recovered in full.
void AgentHookInstallerTest::statusLineChainsAndUnchains()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, chained);
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString file = Installer::hookFilePath(AgentKind::claude, home);
    QVERIFY(QDir().mkpath(home + "/.claude"));
    if (!before.isNull())
        writeFile(file, before);

    QCOMPARE(Installer::setUsageStatusLine(true, home, executable), std::nullopt);
    const QByteArray on = readFile(file);
    QVERIFY(Installer::hasUsageStatusLine(on));
    const auto status = nlohmann::json::parse(on.toStdString())["statusLine"];
    const QString command = QString::fromStdString(status["command"].get<std::string>());
    QCOMPARE(Installer::chainedStatusLine(command).value_or(QString()), chained);
    // With no user command to run, ":" takes its place, the shell's command that does nothing. The
    // closing "# pindle" is a comment to the shell.
    QVERIFY(command.endsWith(chained.isEmpty() ? "; : # pindle" : " # pindle"));
    QCOMPARE(status["type"], "command");

    // Turning it on again never nests ours inside ours.
    QCOMPARE(Installer::setUsageStatusLine(true, home, "/moved/pindle"), std::nullopt);
    const QString again = QString::fromStdString(
        nlohmann::json::parse(readFile(file).toStdString())["statusLine"]["command"].get<std::string>());
    // Had the second call treated our own command as the user's, this would give the whole earlier
    // command instead of the original one.
    QCOMPARE(Installer::chainedStatusLine(again).value_or(QString()), chained);

    // Off puts the user's own back, character for character, with its other keys.
    QCOMPARE(Installer::setUsageStatusLine(false, home, executable), std::nullopt);
    const auto after = nlohmann::json::parse(readFile(file).toStdString());
    if (before.isNull()) {
        // Turning off leaves an empty object behind; it doesn't delete the file that turning on
        // had made.
        QCOMPARE(after, nlohmann::json::object());
    } else {
        QCOMPARE(after, nlohmann::json::parse(before.toStdString()));
    }
    // Another tool's status line is never touched by turning off.
    writeFile(file, R"({"statusLine":{"command":"other-tool"}})");
    QCOMPARE(Installer::setUsageStatusLine(false, home, executable), std::nullopt);
    QCOMPARE(readFile(file), R"({"statusLine":{"command":"other-tool"}})");
    // A status line of the wrong type is left alone.
    writeFile(file, R"({"statusLine":"custom"})");
    // A string where an object belongs can't be chained, so the call must fail and, as the next
    // check shows, leave the bytes alone.
    QCOMPARE(Installer::setUsageStatusLine(true, home, executable)->failure, Installer::Failure::invalidFile);
    QCOMPARE(readFile(file), R"({"statusLine":"custom"})");
}

// Runs the chained command in a real shell. Both the relay and the user's command must receive the
// same input, and only the user's output may appear.
void AgentHookInstallerTest::chainedStatusLineRunsUnderDash()
{
    QTemporaryDir dir;
    const QString relay = dir.filePath("pindle");
    writeFile(relay, "#!/bin/sh\n[ \"$1 $2\" = '--agent-usage claude' ] && cat > \"$0.got\"\necho noise\n");
    QFile::setPermissions(relay, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Reads its input to the end, holds both kinds of quotes and uses a variable, which must be
    // expanded when the command runs and not when it is built.
    const QString user = QStringLiteral("cat >/dev/null; printf \"%s's line\" \"$USER_NAME\"");
    const QString command = Installer::statusLineCommand(relay, user);
    const QByteArray input = R"({"rate_limits":{"five_hour":{"used_percentage":12}}})";

    const auto run = [&] {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("USER_NAME", "Jo");
        shell.setProcessEnvironment(environment);
        shell.start("/usr/bin/dash", {"-c", command});
        shell.write(input);
        // Both readers wait for the end of input; without this they would sit there until the
        // timeout.
        shell.closeWriteChannel();
        shell.waitForFinished(10000);
        return shell.readAllStandardOutput();
    };
    QCOMPARE(run(), "Jo's line"); // the relay's own output is thrown away
    QCOMPARE(readFile(relay + ".got"), input);
    // The executable gone: the user's status line still shows.
    QFile::remove(relay);
    QCOMPARE(run(), "Jo's line");
    QCOMPARE(run(), "Jo's line");
    // "; : # pindle" is exactly 12 characters long.
    QCOMPARE(Installer::statusLineCommand(relay, std::nullopt).right(12), "; : # pindle");
}

// Runs the hook commands themselves, Cursor's calling the executable directly and Codex's going
// through the script. The apostrophe in the executable's name tests the quoting in both.
void AgentHookInstallerTest::installedCommandsRunUnderDash()
{
    QTemporaryDir dir;
    const QString relay = dir.filePath("bin/pin'dle");
    writeFile(relay, "#!/bin/sh\necho \"$1 $2\"\n");
    QFile::setPermissions(relay, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString script = dir.filePath(".codex/pindle-hook.sh");
    writeFile(script, Installer::codexScriptText(relay).toUtf8());
    const auto run = [](const QString& command) -> QByteArray {
        QProcess shell;
        shell.start("/usr/bin/dash", {"-c", command});
        shell.closeWriteChannel();
        shell.waitForFinished(10000);
        // The exit code is appended to the output, so one comparison covers both: "--agent-hook
        // cursor\n0" is the printed line followed by code 0.
        return shell.readAllStandardOutput() + QByteArray::number(shell.exitCode());
    };
    QCOMPARE(run(Installer::hookCommand(relay, AgentKind::cursor, {})), "--agent-hook cursor\n0");
    QCOMPARE(run(Installer::hookCommand(relay, AgentKind::codex, script)), "--agent-hook codex\n0");
    QFile::remove(relay);
    // With the executable gone, a bare "0" means no output and success, so the agent isn't
    // bothered by a leftover entry.
    QCOMPARE(run(Installer::hookCommand(relay, AgentKind::cursor, {})), "0");
    // Here the script is still present; it is its own -x test that fails and leads to "exit 0".
    QCOMPARE(run(Installer::hookCommand(relay, AgentKind::codex, script)), "0");
}

// Needs no display, but still sets up the application object whose event loop the signal spy waits
// on.
QTEST_GUILESS_MAIN(AgentHookInstallerTest)
#include "tst_agent_hook_installer.moc"
