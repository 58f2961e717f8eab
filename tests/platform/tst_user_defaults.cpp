#include "platform/user_defaults.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pindle;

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
    void removingAKeyRewritesTheFile();
};

void UserDefaultsTest::typesSurviveAFileRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("storedType");

    QVariantMap nested{{"count", QVariant::fromValue<qint64>(3)}, {"ratio", 0.5}, {"on", true}};
    QTest::newRow("bool") << QVariant(true) << int(QMetaType::Bool);
    QTest::newRow("false bool") << QVariant(false) << int(QMetaType::Bool);
    QTest::newRow("int becomes integer") << QVariant(42) << int(QMetaType::LongLong);
    QTest::newRow("large integer stays exact") << QVariant::fromValue<qint64>(9007199254740993LL)
                                               << int(QMetaType::LongLong);
    QTest::newRow("whole double stays double") << QVariant(2.0) << int(QMetaType::Double);
    QTest::newRow("double") << QVariant(0.1) << int(QMetaType::Double);
    QTest::newRow("string") << QVariant(QStringLiteral("Grüße, 世界 \"quoted\"")) << int(QMetaType::QString);
    QTest::newRow("string that looks like a number") << QVariant(QStringLiteral("42")) << int(QMetaType::QString);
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
    const QString path = dir.filePath("config/Pindle/settings.json");
    {
        JsonFileDefaults defaults(path);
        defaults.set("key", value);
        QCOMPARE(defaults.object("key").typeId(), storedType);
    }
    JsonFileDefaults reloaded(path);
    QVERIFY(reloaded.problem().isEmpty());
    const QVariant loaded = reloaded.object("key");
    QCOMPARE(loaded.typeId(), storedType);
    QCOMPARE(loaded, UserDefaults::normalized(value));
}

void UserDefaultsTest::readingWithAnotherTypeGivesNothing()
{
    InMemoryDefaults defaults;
    defaults.set("flag", QStringLiteral("true"));
    defaults.set("count", 5);
    defaults.set("ratio", 1.5);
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
    QTest::newRow("empty file") << QByteArray();
}

void UserDefaultsTest::damagedFileIsMovedAsideAndNeverOverwritten()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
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
    JsonFileDefaults reloaded(path);
    QCOMPARE(reloaded.integerValue("clipboardMaxItems"), std::optional<qint64>(200));
    QVERIFY(reloaded.problem().isEmpty());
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
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    JsonFileDefaults defaults(path);
    QVERIFY(!defaults.problem().isEmpty());
    defaults.set("a", 2);
    QCOMPARE(defaults.integerValue("a"), std::optional<qint64>(2));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"a\": 1}"));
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
    QCOMPARE(reloaded.keys(), QStringList({"keep"}));
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_user_defaults.moc"
