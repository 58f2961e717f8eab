// Reading owner-only files: only a regular file is read, and nothing where
// a file belongs makes the reader wait.

#include "platform/private_files.h"
#include "support/test_files.h"

#include <QtTest>

#include <QTemporaryDir>

using namespace pindle;
using namespace pindle::testing;
using Status = PrivateFiles::ReadStatus;

// Lets the status column of the test table hold the enum.
Q_DECLARE_METATYPE(pindle::PrivateFiles::ReadStatus)

class PrivateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
};

void PrivateFilesTest::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<Status>("status");
    QTest::newRow("a file") << "file" << false << Status::ok;
    QTest::newRow("nothing") << "missing" << false << Status::missing;
    // Opening a pipe for reading normally waits for a writer, so this row would hang with a plain
    // open.
    QTest::newRow("a pipe nobody writes to") << "pipe" << false << Status::failed;
    QTest::newRow("a device") << "device" << false << Status::failed;
    // The same link gives failed or ok depending only on whether links are followed.
    QTest::newRow("a link to a file") << "link" << false << Status::failed;
    QTest::newRow("a link to a file, followed") << "link" << true << Status::ok;
    QTest::newRow("a link to a pipe, followed") << "link to pipe" << true << Status::failed;
    // Following a link to nothing counts as missing, just as if there were no file, and not as a
    // failure.
    QTest::newRow("a link to nothing, followed") << "dangling link" << true << Status::missing;
}

void PrivateFilesTest::readsOnlyRegularFiles()
{
    QFETCH(QString, what);
    QFETCH(bool, followLinks);
    QFETCH(Status, status);
    QTemporaryDir dir;
    QString path = dir.filePath("shelf.json");
    const QString elsewhere = dir.filePath("elsewhere.json");
    if (what == "file") {
        writeFile(path, "{}");
    } else if (what == "pipe") {
        QVERIFY(makePipe(path));
    } else if (what == "device") {
        // Reading this device gives no bytes and no error, so it has to be refused for its type.
        // No link or file is made in this row.
        path = QStringLiteral("/dev/null");
    } else if (what.contains("link")) {
        // For the dangling link neither branch makes the target, so the link below points at
        // nothing.
        if (what == "link to pipe")
            QVERIFY(makePipe(elsewhere));
        else if (what == "link")
            writeFile(elsewhere, "{}");
        QVERIFY(QFile::link(elsewhere, path));
    }

    PrivateFiles::ReadResult read;
    const auto links = followLinks ? PrivateFiles::Links::follow : PrivateFiles::Links::refuse;
    // The pipe may lie at either path, depending on the row, so both are handed over. The result
    // is filled in through the reference and is looked at only once the read is known to have
    // ended.
    QVERIFY(endsWithoutWaitingOnPipes({path, elsewhere}, [&] { read = PrivateFiles::read(path, 1024, links); }));
    QCOMPARE(read.status, status);
    // The data stays empty unless the status is ok, so a caller cannot mistake part of a file for
    // its content.
    QCOMPARE(read.data, status == Status::ok ? QByteArray("{}") : QByteArray());
    // A failure says why, for the user's message.
    QCOMPARE(read.failure.isEmpty(), status != Status::failed);
}

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
