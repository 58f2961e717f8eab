/*
 * Exercises settings storage from outside, one behaviour per test, with Qt Test running each slot
 * and feeding it rows from the matching _data slot. Most tests build a JsonFileDefaults on a path
 * in their own temporary folder, change a value through it, then open a second object on that path
 * or read the raw bytes, so what is checked is what reached the disk. The checks on typed reading
 * use InMemoryDefaults and touch no file. The remaining tests put something awkward at the path
 * first, such as damaged JSON, a pipe, links or leftovers, and check both what is reported and
 * what is left in the folder.
 */
#include "platform/user_defaults.h"
#include "support/test_files.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with non-empty bytes only.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts nothing between the innermost pair: depth 2 with brackets gives "[[]]", but with "{\"a\":"
// and "}" it gives {"a":{"a":}}, which is not JSON until the caller fills the gap.
QByteArray nested(int depth, const QByteArray& open, const QByteArray& close)
{
    return open.repeated(depth) + close.repeated(depth);
}

} // namespace

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesSurviveAFileRoundTrip_data();
    void typesSurviveAFileRoundTrip();
    void readingWithAnotherTypeGivesNothing();
    void damagedFileIsMovedAsideAndNeverOverwritten_data();
    void damagedFileIsMovedAsideAndNeverOverwritten();
    void unreadableFileIsLeftAlone();
    void whatIsAtThePathDecidesWhereChangesGo_data();
    void whatIsAtThePathDecidesWhereChangesGo();
    void leftoversOfACutShortWriteAreRemoved();
    void deepButReasonableNestingLoads();
    void removingAKeyRewritesTheFile();
};

void UserDefaultsTest::typesSurviveAFileRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("storedType");

    // Hides the nested() function above for the rest of this method.
    QVariantMap nested{{"count", QVariant::fromValue<qint64>(3)}, {"ratio", 0.5}, {"on", true}};
    QTest::newRow("bool") << QVariant(true) << int(QMetaType::Bool);
    QTest::newRow("false bool") << QVariant(false) << int(QMetaType::Bool);
    QTest::newRow("int becomes integer") << QVariant(42) << int(QMetaType::LongLong);
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // bring back ...992.
    QTest::newRow("large integer stays exact") << QVariant::fromValue<qint64>(9007199254740993LL)
                                               << int(QMetaType::LongLong);
    // Fails if 2.0 is written or read in a way that turns it into the integer 2.
    QTest::newRow("whole double stays double") << QVariant(2.0) << int(QMetaType::Double);
    QTest::newRow("double") << QVariant(0.1) << int(QMetaType::Double);
    QTest::newRow("string") << QVariant(QStringLiteral("Grüße, 世界 \"quoted\"")) << int(QMetaType::QString);
    QTest::newRow("string that looks like a number") << QVariant(QStringLiteral("42")) << int(QMetaType::QString);
    // The length is given because the constructor would otherwise stop at the first zero byte and
    // hold nothing. 13 counts three escaped bytes, a space, eight letters and the literal's own
    // closing zero, so the data starts and ends with a zero byte.
    QTest::newRow("data with zero bytes") << QVariant(QByteArray("\x00\x01\xff bookmark", 13))
                                          << int(QMetaType::QByteArray);
    QTest::newRow("array of mixed values") << QVariant(QVariantList{QVariant(QStringLiteral("a")), QVariant(true),
                                                                    QVariant::fromValue<qint64>(7)})
                                           << int(QMetaType::QVariantList);
    QTest::newRow("dictionary") << QVariant(nested) << int(QMetaType::QVariantMap);
}

void UserDefaultsTest::typesSurviveAFileRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, storedType);

    QTemporaryDir dir;
    // Neither config nor Pindle exists yet, so the value can only be reloaded if writing creates
    // the folders too.
    const QString path = dir.filePath("config/Pindle/settings.json");
    {
        JsonFileDefaults defaults(path);
        defaults.set("key", value);
        // The type already changes in set(), before any reload: an int 42 is held as a 64-bit
        // integer at once.
        QCOMPARE(defaults.object("key").typeId(), storedType);
    }
    JsonFileDefaults reloaded(path);
    QVERIFY(reloaded.problem().isEmpty());
    const QVariant loaded = reloaded.object("key");
    QCOMPARE(loaded.typeId(), storedType);
    // Compared with the normalized value because the row may hold another type than the stored
    // one, as the int row does.
    QCOMPARE(loaded, UserDefaults::normalized(value));
}

void UserDefaultsTest::readingWithAnotherTypeGivesNothing()
{
    InMemoryDefaults defaults;
    defaults.set("flag", QStringLiteral("true"));
    defaults.set("count", 5);
    defaults.set("ratio", 1.5);
    // The typed readers do not convert: the text "true" and the number 5 are no bools, and 1.5 is
    // no integer. An integer read as a double is the one widening checked here.
    QVERIFY(!defaults.boolValue("flag").has_value());
    QCOMPARE(defaults.stringValue("flag"), std::optional<QString>("true"));
    QVERIFY(!defaults.boolValue("count").has_value());
    QCOMPARE(defaults.integerValue("count"), std::optional<qint64>(5));
    QCOMPARE(defaults.doubleValue("count"), std::optional<double>(5.0)); // numbers read as doubles
    QVERIFY(!defaults.integerValue("ratio").has_value());
    QVERIFY(!defaults.stringValue("missing").has_value());
    // A value that has no stored form is refused, and the old one stays.
    defaults.set("count", QVariant::fromValue(QPoint(1, 2)));
    QCOMPARE(defaults.integerValue("count"), std::optional<qint64>(5));
}

void UserDefaultsTest::damagedFileIsMovedAsideAndNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("cut short") << QByteArray("{\"clipboardMaxItems\": 20");
    QTest::newRow("not JSON at all") << QByteArray("clipboardMaxItems=200\n");
    QTest::newRow("JSON but not an object") << QByteArray("[1, 2, 3]");
    // An empty file counts as damage, while a missing one does not: the dangling link row further
    // down expects no problem.
    QTest::newRow("empty file") << QByteArray();
    // Valid JSON, but nested past anything settings hold; converting it
    // used to overflow the stack on every start.
    QTest::newRow("200,000 nested arrays under a key")
        << QByteArray("{\"clipboardIgnoredApps\": ") + nested(200000, "[", "]") + QByteArray("}");
    // Only the innermost {"a":} matches the replacement, since every outer one is followed by
    // another brace. Depth 2 becomes {"a":{"a":1}}, so the row is refused for its depth and not
    // for its syntax.
    QTest::newRow("20,000 nested objects under a key")
        << QByteArray("{\"clipboardMaxItems\": ") + nested(20000, "{\"a\":", "}").replace("{\"a\":}", "{\"a\":1}")
               + QByteArray("}");
}

void UserDefaultsTest::damagedFileIsMovedAsideAndNeverOverwritten()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
        // The inner scope closes the file, which flushes the bytes before the settings are read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    JsonFileDefaults defaults(path);
    QVERIFY(!defaults.problem().isEmpty());
    QVERIFY(defaults.keys().isEmpty());
    QVERIFY(!defaults.movedAsidePath().isEmpty());
    QVERIFY(QFileInfo(defaults.movedAsidePath()).fileName().startsWith("settings.json.damaged-"));

    // The user's bytes are kept word for word in the moved-aside file...
    QFile aside(defaults.movedAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), contents);

    // ...and the next write makes a new file without touching them.
    defaults.set("clipboardMaxItems", 200);
    // The first object is still alive here, so set() must have written the file itself and not
    // left that to the destructor.
    JsonFileDefaults reloaded(path);
    QCOMPARE(reloaded.integerValue("clipboardMaxItems"), std::optional<qint64>(200));
    QVERIFY(reloaded.problem().isEmpty());
    // The two are the moved-aside file and the new settings.json; a third would mean that
    // something else was set aside or left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void UserDefaultsTest::unreadableFileIsLeftAlone()
{
    if (::geteuid() == 0)
        QSKIP("root reads every file, so an unreadable file cannot be made here");
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"a\": 1}");
    }
    // Only reading is taken away. The file and its folder stay writable, so the unchanged bytes at
    // the end show that JsonFileDefaults held back, not that the system refused the write.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    JsonFileDefaults defaults(path);
    QVERIFY(!defaults.problem().isEmpty());
    defaults.set("a", 2);
    QCOMPARE(defaults.integerValue("a"), std::optional<qint64>(2));
    // Reading has to be allowed again or the test's own open below would fail.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"a\": 1}"));
}

void UserDefaultsTest::whatIsAtThePathDecidesWhereChangesGo_data()
{
    // What is at settings.json; whether its setting is read; what the user is
    // told (a problem: settings lost, a notice: changes won't be kept);
    // whether a change reaches the file behind the path.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("readsSetting");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("changeIsStored");
    QTest::newRow("a plain file") << "file" << true << false << false << true;
    QTest::newRow("a pipe") << "pipe" << false << true << false << false;
    QTest::newRow("a file made read-only") << "read-only" << true << false << true << false;
    QTest::newRow("a link into another folder") << "link" << true << false << false << true;
    QTest::newRow("a link to a read-only file") << "link to read-only" << true << false << true << false;
    // Nothing to read is no problem here, and the first change creates the file the link points
    // to.
    QTest::newRow("a link to nothing yet") << "dangling link" << false << false << false << true;
    QTest::newRow("a loop of links") << "link loop" << false << true << false << false;
}

void UserDefaultsTest::whatIsAtThePathDecidesWhereChangesGo()
{
    QFETCH(QString, situation);
    QFETCH(bool, readsSetting);
    QFETCH(bool, problem);
    QFETCH(bool, notice);
    QFETCH(bool, changeIsStored);

    QTemporaryDir home;
    const QString path = home.filePath("config/Pindle/settings.json");
    // Behind a link, the user's own folder (a dotfiles repository, say).
    const QString target = home.filePath("dotfiles/pindle/settings.json");
    const QByteArray original = "{\"a\": 1}";
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Made in every situation, so that a write through the dangling link finds its folder.
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    QString file = path; // where the settings really are
    if (situation == "pipe") {
        QVERIFY(makePipe(path));
    } else if (situation == "link loop") {
        // Each link names the other, so following the path never arrives at a file.
        QVERIFY(QFile::link(path + ".other", path));
        QVERIFY(QFile::link(path, path + ".other"));
    } else {
        // The situations are matched by words in their names: "link to read-only" takes this step
        // and the chmod below, while "link loop" was caught above. A new row's name therefore
        // chooses its setup.
        if (situation.contains("link")) {
            QVERIFY(QFile::link(target, path));
            file = target;
        }
        if (situation != "dangling link")
            writeFile(file, original);
        if (situation.contains("read-only"))
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    }
    // lstat looks at the link itself; stat would report the target's type, and would fail on the
    // loop and the dangling link.
    struct stat before{};
    ::lstat(QFile::encodeName(path).constData(), &before);

    std::unique_ptr<JsonFileDefaults> defaults;
    // A plain open of a pipe for reading blocks until a writer comes, so the construction runs
    // under a guard. The pointer lets the object outlive the lambda.
    QVERIFY(endsWithoutWaitingOnPipes({path}, [&] { defaults = std::make_unique<JsonFileDefaults>(path); }));
    // An absent value and a wrong one both count as not read.
    QCOMPARE(defaults->integerValue("a") == std::optional<qint64>(1), readsSetting);
    QCOMPARE(!defaults->problem().isEmpty(), problem);
    QCOMPARE(!defaults->notice().isEmpty(), notice);

    defaults->set("a", 2);
    QCOMPARE(defaults->integerValue("a"), std::optional<qint64>(2)); // for as long as Pindle runs

    // Whatever was at the path is still there, as it was: a link stays a link.
    struct stat after{};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // The mask keeps the file type and drops the permission bits.
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // stat follows the link, so this is the mode of the real file: a change must neither make it
    // writable nor swap in a file with another mode.
    if (situation.contains("read-only")) {
        struct stat mode{};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &mode), 0);
        QCOMPARE(mode.st_mode & 0777, mode_t(0444));
    }
    // Neither has contents to compare: reading the pipe could block, and the loop leads to no
    // file.
    if (situation == "pipe" || situation == "link loop")
        return;
    if (changeIsStored) {
        QCOMPARE(JsonFileDefaults(path).integerValue("a"), std::optional<qint64>(2));
    } else {
        QCOMPARE(contentsOf(file), original);
    }
    // Nothing of ours is left beside the file.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(file).fileName()});
}

void UserDefaultsTest::leftoversOfACutShortWriteAreRemoved()
{
    QTemporaryDir home;
    const QString path = home.filePath("settings.json");
    writeFile(path, "{\"a\": 1}");
    // What a write killed half-way leaves, and names that only look alike.
    writeFile(home.filePath(".settings.json.a1B2c3"), QByteArray(4096, '['));
    // Near misses of the removed name, which ends in six characters: this ending has four, the
    // next seven, and the third belongs to another file.
    writeFile(home.filePath(".settings.json.keep"), "mine");
    writeFile(home.filePath(".settings.json.a1B2c3d"), "mine");
    writeFile(home.filePath(".notes.json.a1B2c3"), "someone else's");
    writeFile(home.filePath("elsewhere"), "linked");
    // The name fits the pattern, but it is a link, so both it and the file it points to must stay.
    QVERIFY(QFile::link(home.filePath("elsewhere"), home.filePath(".settings.json.Zz9Zz9")));

    JsonFileDefaults defaults(path);
    QCOMPARE(defaults.integerValue("a"), std::optional<qint64>(1));
    // QDir::System also lists broken links, so the link would still show up if its target had been
    // deleted.
    QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Sorts by character code, which puts "Zz9Zz9" before "a1B2c3d" as in the expected list.
    left.sort();
    QCOMPARE(left, QStringList({".notes.json.a1B2c3", ".settings.json.Zz9Zz9", ".settings.json.a1B2c3d",
                                ".settings.json.keep", "elsewhere", "settings.json"}));
    QCOMPARE(contentsOf(home.filePath("elsewhere")), QByteArray("linked"));
}

void UserDefaultsTest::deepButReasonableNestingLoads()
{
    // A dictionary of dictionaries, deeper than anything Pindle stores.
    QTemporaryDir home;
    const QString path = home.filePath("settings.json");
    // 32 levels must load while the 20,000 of the damaged rows must not, so any depth limit has to
    // lie between them.
    writeFile(path, "{\"deep\": " + nested(32, "[", "]") + "}");
    JsonFileDefaults defaults(path);
    QVERIFY(defaults.problem().isEmpty());
    QVERIFY(defaults.arrayValue("deep").has_value());
}

void UserDefaultsTest::removingAKeyRewritesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
        JsonFileDefaults defaults(path);
        defaults.set("keep", true);
        defaults.set("drop", QStringLiteral("x"));
        defaults.remove("drop");
        defaults.set("alsoDrop", 1);
        defaults.set("alsoDrop", QVariant()); // an empty value removes too
    }
    JsonFileDefaults reloaded(path);
    // The exact list shows that both ways of removing reached the disk, and that "keep" survived
    // the later rewrites.
    QCOMPARE(reloaded.keys(), QStringList({"keep"}));
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_user_defaults.moc"
