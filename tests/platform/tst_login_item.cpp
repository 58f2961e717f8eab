// Opening at login through the XDG autostart folder: the Exec line as a
// desktop reads it back, when the entry counts as on, and the files that are
// never written over or removed.

#include "platform/login_item.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;

namespace {

// Reads an Exec value the way desktops do when they start an entry,
// independently of how the entry was written: first the string escapes,
// then the quoting, then the field codes (unless told not to).
QStringList parseExec(const QString& value, bool expandFieldCodes = true)
{
    // The first pass undoes the escapes of string values in desktop entries. It has to run before
    // the quotes are read, because a backslash inside quotes is written twice over: \\$ becomes \$
    // here and $ in the second pass.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == QLatin1Char('s'))
                unescaped += QLatin1Char(' ');
            else if (next == QLatin1Char('n'))
                unescaped += QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                unescaped += QLatin1Char('\t');
            else if (next == QLatin1Char('r'))
                unescaped += QLatin1Char('\r');
            else if (next == QLatin1Char('\\'))
                unescaped += QLatin1Char('\\');
            else
                unescaped += QLatin1Char('\\') + QString(next);
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Remembers that a quote was opened, so that "" counts as an empty argument instead of
    // vanishing.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            // Within quotes a backslash may only stand before one of these four characters. A bare
            // $, backquote or other backslash returns a marker text, which cannot equal an
            // expected path, so wrong quoting fails the comparison.
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size()
                && QStringLiteral("\"`$\\").contains(unescaped[i + 1]))
                current += unescaped[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else if (QStringLiteral("`$\\").contains(c))
                return {QStringLiteral("<unescaped reserved character>")};
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(' ')) {
            // Several spaces in a row end one argument only, because nothing has been gathered
            // between them.
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (quoted)
        return {QStringLiteral("<unterminated quote>")};
    // The last argument has no space after it to end it.
    if (any || !current.isEmpty())
        arguments << current;
    if (!expandFieldCodes)
        return arguments;
    // Field codes are expanded after the splitting, argument by argument, so %% gives a percent
    // sign and cannot change where an argument ends.
    for (QString& argument : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            // A percent sign at the end of an argument starts no code and is kept.
            if (argument[i] == QLatin1Char('%') && i + 1 < argument.size()) {
                if (argument[++i] == QLatin1Char('%'))
                    expanded += QLatin1Char('%');
                // Any other field code expands to nothing here.
            } else {
                expanded += argument[i];
            }
        }
        argument = expanded;
    }
    return arguments;
}

// A file that cannot be opened reads as empty text. Links are followed, so for a link this is the
// target's content.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces what the file held. QVERIFY returns from this function only: the test is marked as
// failed, but the caller goes on.
void write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Gives the first Exec line of the file in whichever group it stands, still escaped, or an empty
// string if there is none.
QString execValue(const QString& path)
{
    for (const QString& line : read(path).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

// Each test gives the item a folder inside its own QTemporaryDir, so the autostart folder of the
// user running the tests is not touched.
class LoginItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execRoundTrips_data();
    void execRoundTrips();
    void unusablePathsAreRefused_data();
    void unusablePathsAreRefused();
    void onWritesOurEntryAndOffRemovesIt();
    void desktopSwitchesTurnItOff_data();
    void desktopSwitchesTurnItOff();
    void foreignFilesAndLinksAreLeftAlone_data();
    void foreignFilesAndLinksAreLeftAlone();
    void unwritableFolderFails_data();
    void unwritableFolderFails();
};

// Nearly every path after the first carries characters that mean something to the entry's string
// escapes, its quoting, its field codes or a shell.
void LoginItemTest::execRoundTrips_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/usr/bin/pindle";
    QTest::newRow("spaces") << "/opt/My Apps/pindle";
    QTest::newRow("double quote") << "/tmp/a\"b/pindle";
    QTest::newRow("dollar") << "/tmp/$HOME/pindle";
    QTest::newRow("percent") << "/tmp/100%/pindle";
    QTest::newRow("field code") << "/tmp/%f %u/pindle";
    QTest::newRow("backslash") << "/tmp/back\\slash/pindle";
    QTest::newRow("backquote") << "/tmp/`id`/pindle";
    QTest::newRow("single quote and semicolon") << "/tmp/it's;rm -rf ~/pindle";
    QTest::newRow("unicode") << "/home/zoë/Programme/pindle";
}

void LoginItemTest::execRoundTrips()
{
    QFETCH(QString, path);
    // An empty optional means that the path was refused, which is told apart from any text.
    const std::optional<QString> exec = XdgAutostartLoginItem::execArgument(path);
    QVERIFY(exec);
    // The whole path must come back as one argument: a space that was not quoted would split it in
    // two.
    QCOMPARE(parseExec(*exec), QStringList{path});

    // And through the file itself, which runs the program at the path.
    QTemporaryDir home;
    XdgAutostartLoginItem item(home.filePath("autostart"), path);
    QVERIFY(item.setEnabled(true));
    QVERIFY(item.isEnabled());
    const QString value = execValue(item.filePath());
    const QStringList command = parseExec(value);
    QVERIFY(!command.isEmpty());
    QCOMPARE(command.last(), path);
    // Two forms are allowed, the path alone or env in front of it. A percent sign in the path has
    // to be doubled, as in /tmp/100%%/pindle, and that spelling names no program. With env first,
    // the word that is looked up has no percent sign.
    QVERIFY(command.size() == 1 || command == QStringList({"env", path}));
    // Desktops (GLib's) look the program up before expanding field codes:
    // the first word must name it as it stands.
    QCOMPARE(parseExec(value, false).constFirst(), command.constFirst());
    // The reader of the program reads it the same way.
    QCOMPARE(XdgAutostartLoginItem::execCommand(value), std::optional<QStringList>(command));
}

void LoginItemTest::unusablePathsAreRefused_data()
{
    QTest::addColumn<QString>("path");
    // Written as it stands, the newline would end the Exec line and start a second one with
    // another command.
    QTest::newRow("newline") << "/tmp/a\nExec=/bin/evil";
    QTest::newRow("carriage return") << "/tmp/a\rb";
    QTest::newRow("tab") << "/tmp/a\tb";
    QTest::newRow("delete") << QString("/tmp/a") + QChar(0x7f);
    // A relative path would depend on the folder the desktop starts programs from.
    QTest::newRow("relative") << "bin/pindle";
    QTest::newRow("empty") << "";
}

void LoginItemTest::unusablePathsAreRefused()
{
    QFETCH(QString, path);
    QVERIFY(!XdgAutostartLoginItem::execArgument(path));
    QTemporaryDir home;
    // The item can be made with a path that is no use. The refusal comes only when it is turned
    // on.
    XdgAutostartLoginItem item(home.filePath("autostart"), path);
    QVERIFY(!item.setEnabled(true));
    // The refusal must come before anything is written, so no half-made entry is left.
    QVERIFY(!QFile::exists(item.filePath()));
    QVERIFY(!item.isEnabled());
}

// Goes through off, on, on again, off and off again with one item, since repeating a switch must
// succeed as well.
void LoginItemTest::onWritesOurEntryAndOffRemovesIt()
{
    QTemporaryDir home;
    XdgAutostartLoginItem item(home.filePath("config/autostart"), "/usr/bin/pindle");
    QVERIFY(!item.isEnabled());
    QVERIFY(item.setEnabled(true)); // the folder is made too
    QVERIFY(item.isEnabled());
    const QString text = read(item.filePath());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    // The newlines on both sides make each check match a whole line, not a part of a longer one.
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nName=Pindle\n"));
    QVERIFY(text.contains("\nExec=\"/usr/bin/pindle\"\n"));
    QVERIFY(text.contains("\nX-Pindle-Autostart=true\n"));
    struct stat info{};
    QCOMPARE(::stat(QFile::encodeName(item.filePath()).constData(), &info), 0);
    // The mask drops the file type bits. What is left is writing for the owner and reading for
    // everyone.
    QCOMPARE(info.st_mode & 0777, 0644u);
    // Nothing else is left in the folder (no temporary file).
    QCOMPARE(QDir(home.filePath("config/autostart")).entryList(QDir::Files | QDir::Hidden), QStringList{"pindle.desktop"});

    QVERIFY(item.setEnabled(true)); // again: still one file, still on
    QVERIFY(item.isEnabled());
    QVERIFY(item.setEnabled(false));
    QVERIFY(!QFile::exists(item.filePath()));
    QVERIFY(item.setEnabled(false)); // nothing there is no failure
}

void LoginItemTest::desktopSwitchesTurnItOff_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("hidden") << QByteArray("Hidden=true\n") << false;
    QTest::newRow("hidden false") << QByteArray("Hidden=false\n") << true;
    QTest::newRow("gnome off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("gnome on") << QByteArray("X-GNOME-Autostart-enabled=true\n") << true;
    // A group header ends the one before it, so this Hidden belongs to the action and says nothing
    // about the entry.
    QTest::newRow("in another group") << QByteArray("[Desktop Action x]\nHidden=true\n") << true;
}

void LoginItemTest::desktopSwitchesTurnItOff()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, enabled);
    QTemporaryDir home;
    XdgAutostartLoginItem item(home.path(), "/usr/bin/pindle");
    QVERIFY(item.setEnabled(true));
    QFile file(item.filePath());
    // Appending keeps our entry and its marker whole, as when a desktop's settings add a switch to
    // it.
    QVERIFY(file.open(QIODevice::Append));
    file.write(extra);
    // Closing writes the buffered text out, so that isEnabled finds it in the file.
    file.close();
    QCOMPARE(item.isEnabled(), enabled);
    // Turning it on again writes our entry afresh, without the switch.
    QVERIFY(item.setEnabled(true));
    QVERIFY(item.isEnabled());
}

void LoginItemTest::foreignFilesAndLinksAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("foreign file") << "foreign";
    QTest::newRow("link to our entry elsewhere") << "link";
    QTest::newRow("dangling link") << "dangling";
}

void LoginItemTest::foreignFilesAndLinksAreLeftAlone()
{
    QFETCH(QString, kind);
    QTemporaryDir home;
    const QString folder = home.filePath("autostart");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/pindle.desktop";
    // It has the same name and program as our entry but no X-Pindle-Autostart line, and that alone
    // makes it someone else's.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Pindle\nExec=/usr/bin/pindle --mine\n";
    const QString elsewhere = home.filePath("elsewhere.desktop");
    if (kind == "foreign") {
        write(path, foreign);
    } else if (kind == "link") {
        // A file of ours, but reached through a link: never followed.
        write(elsewhere, "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/pindle\"\nX-Pindle-Autostart=true\n");
        QVERIFY(QFile::link(elsewhere, path));
    } else {
        // The target is never made, so the link leads nowhere.
        QVERIFY(QFile::link(home.filePath("missing"), path));
    }
    // For the dangling link this is empty, and the check that it is still a link carries that row.
    const QString before = read(path);
    XdgAutostartLoginItem item(folder, "/usr/bin/pindle");
    QVERIFY(!item.isEnabled());
    // Both directions must report failure: turning on may not replace the file, and turning off
    // may not remove it.
    QVERIFY(!item.setEnabled(true));
    QVERIFY(!item.setEnabled(false));
    // exists follows links and is false for a dangling one, so the link itself has to be asked for
    // too.
    QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).isSymLink(), kind != "foreign");
    QCOMPARE(read(path), before);
    if (kind == "link")
        QVERIFY(read(elsewhere).contains("X-Pindle-Autostart=true"));
}

void LoginItemTest::unwritableFolderFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder is a file") << "file";
    QTest::newRow("read-only folder") << "readonly";
}

void LoginItemTest::unwritableFolderFails()
{
    QFETCH(QString, kind);
    // Permission bits do not stop root, so the read-only row could not fail as expected.
    if (kind == "readonly" && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir home;
    const QString folder = home.filePath("autostart");
    if (kind == "file") {
        // A plain file stands where the folder should be, so the folder can be neither made nor
        // entered.
        write(folder, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(folder));
        // The owner may list and enter the folder but not create anything in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    XdgAutostartLoginItem item(folder, "/usr/bin/pindle");
    QVERIFY(!item.setEnabled(true));
    QVERIFY(!item.isEnabled());
    if (kind == "file")
        QCOMPARE(read(folder), QString("not a folder"));
    // Removing files from a folder needs write permission on it, so it is given back before the
    // temporary folder is cleaned up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_login_item.moc"
