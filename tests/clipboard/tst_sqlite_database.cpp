#include "clipboard/sqlite_database.h"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <sqlite3.h>

using namespace pindle;
using Failure = SQLiteDatabase::Failure;

class SQLiteDatabaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void missingValuesBindAsNullAndRebindingStartsClean();
    void executeStopsAtTheFailingStatementAndKeepsEarlierOnes();
    void failureDescription();
    void scalarIntWithoutARowIsZero();
    void aStatementKeepsItsConnectionOpen();
    void openAndPrepareFailuresCarrySQLitesCodeAndText();
    void textsRoundTripWhole();
    void aLockHeldForAMomentIsWaitedFor();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<SQLiteDatabase> db_;
};

void SQLiteDatabaseTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    db_ = SQLiteDatabase::open(dir_->filePath(QStringLiteral("test.sqlite")));
    db_->execute(QStringLiteral("CREATE TABLE t (a, b, c)"));
}

void SQLiteDatabaseTest::missingValuesBindAsNullAndRebindingStartsClean()
{
    auto insert = db_->prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"));
    insert.bind({QStringLiteral("x")}).run();
    insert.bind({qint64(1), 2.5, true}).run();
    insert.bind({}).run(); // a run after a full binding must not keep old values

    auto query = db_->prepare(QStringLiteral("SELECT a, b IS NULL, c IS NULL, typeof(a) FROM t ORDER BY rowid"));
    QVERIFY(query.next());
    QCOMPARE(query.text(0), QStringLiteral("x"));
    QVERIFY(query.boolean(1));
    QVERIFY(query.boolean(2));
    QVERIFY(query.next());
    QCOMPARE(query.integer(0), 1);
    QVERIFY(!query.boolean(1));
    QCOMPARE(query.text(3), QStringLiteral("integer"));
    QVERIFY(query.next());
    QVERIFY(query.isNull(0));
    QCOMPARE(query.text(0), std::nullopt);
    QCOMPARE(query.optionalInt(0), std::nullopt);
    QVERIFY(query.boolean(1));
    QVERIFY(!query.next());

    // No value compared with "? IS NULL" is true: that is how optional filters work.
    auto isNull = db_->prepare(QStringLiteral("SELECT ? IS NULL"));
    QVERIFY(isNull.bind({SQLiteDatabase::Value()}).next());
    QVERIFY(isNull.boolean(0));
    QVERIFY(isNull.bind({QString()}).next()); // an empty text is a value
    QVERIFY(!isNull.boolean(0));
}

void SQLiteDatabaseTest::executeStopsAtTheFailingStatementAndKeepsEarlierOnes()
{
    try {
        db_->execute(QStringLiteral("INSERT INTO t VALUES (1, 2, 3); INSERT INTO missing VALUES (1); "
                                    "INSERT INTO t VALUES (4, 5, 6);"));
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.code, SQLITE_ERROR);
        QVERIFY2(failure.message.contains(QStringLiteral("no such table")), qPrintable(failure.message));
    }
    QCOMPARE(db_->scalarInt(QStringLiteral("SELECT COUNT(*) FROM t")), 1);
}

void SQLiteDatabaseTest::failureDescription()
{
    QCOMPARE((Failure{11, QStringLiteral("quick_check failed")}.description()),
             QStringLiteral("SQLite error 11: quick_check failed"));
}

void SQLiteDatabaseTest::scalarIntWithoutARowIsZero()
{
    QCOMPARE(db_->scalarInt(QStringLiteral("SELECT a FROM t")), 0);
    QCOMPARE(db_->scalarInt(QStringLiteral("PRAGMA user_version")), 0);
    db_->execute(QStringLiteral("PRAGMA user_version = 7"));
    QCOMPARE(db_->scalarInt(QStringLiteral("PRAGMA user_version")), 7);
}

void SQLiteDatabaseTest::aStatementKeepsItsConnectionOpen()
{
    db_->execute(QStringLiteral("INSERT INTO t VALUES (1, 2, 3)"));
    auto query = db_->prepare(QStringLiteral("SELECT b FROM t"));
    std::weak_ptr<SQLiteDatabase> weak = db_;
    db_.reset();
    QVERIFY(!weak.expired());
    QVERIFY(query.next());
    QCOMPARE(query.integer(0), 2);
    {
        auto moved = std::move(query);
        QVERIFY(!weak.expired());
    }
    QVERIFY(weak.expired()); // the last statement closed it
}

void SQLiteDatabaseTest::openAndPrepareFailuresCarrySQLitesCodeAndText()
{
    try {
        SQLiteDatabase::open(dir_->filePath(QStringLiteral("no/such/folder/x.sqlite")));
        QFAIL("opened");
    } catch (const Failure& failure) {
        QCOMPARE(failure.code, SQLITE_CANTOPEN);
        QVERIFY(!failure.message.isEmpty());
    }
    try {
        db_->prepare(QStringLiteral("SELEKT 1"));
        QFAIL("prepared");
    } catch (const Failure& failure) {
        QCOMPARE(failure.code, SQLITE_ERROR);
        QVERIFY(failure.message.contains(QStringLiteral("syntax error")));
    }
    try {
        db_->prepare(QStringLiteral("   "));
        QFAIL("prepared nothing");
    } catch (const Failure& failure) {
        QCOMPARE(failure.code, SQLITE_OK); // nothing to compile
    }
    auto unique = db_->prepare(QStringLiteral("CREATE UNIQUE INDEX ta ON t(a)"));
    unique.run();
    db_->execute(QStringLiteral("INSERT INTO t VALUES (1, 0, 0)"));
    auto duplicate = db_->prepare(QStringLiteral("INSERT INTO t VALUES (1, 0, 0)"));
    try {
        duplicate.run();
        QFAIL("inserted a duplicate");
    } catch (const Failure& failure) {
        QCOMPARE(failure.code, SQLITE_CONSTRAINT); // primary codes only
        QVERIFY(failure.message.contains(QStringLiteral("UNIQUE")));
    }
}

void SQLiteDatabaseTest::textsRoundTripWhole()
{
    // Copied text may hold a zero character or any script; none of it is cut.
    const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after · Ünïcödé 漢字 😀");
    db_->prepare(QStringLiteral("INSERT INTO t VALUES (?, NULL, NULL)")).bind({text}).run();
    auto query = db_->prepare(QStringLiteral("SELECT a FROM t"));
    QVERIFY(query.next());
    QCOMPARE(query.text(0), text);
}

void SQLiteDatabaseTest::aLockHeldForAMomentIsWaitedFor()
{
    // Another program holds the write lock briefly, as a backup tool does.
    auto other = SQLiteDatabase::open(dir_->filePath(QStringLiteral("test.sqlite")));
    other->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->execute(QStringLiteral("COMMIT"));
    });
    try {
        db_->execute(QStringLiteral("INSERT INTO t VALUES (1, 2, 3)"));
    } catch (const Failure& failure) {
        release.join();
        QFAIL(qPrintable(failure.description()));
    }
    release.join();
    QCOMPARE(db_->scalarInt(QStringLiteral("SELECT count(*) FROM t")), 1);
}

QTEST_GUILESS_MAIN(SQLiteDatabaseTest)
#include "tst_sqlite_database.moc"
