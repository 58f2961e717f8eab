// Reading owner-only files: only a regular file is read, and nothing where
// a file belongs makes the reader wait.

#include "platform/private_files.h"
#include "support/test_files.h"

#include <QtTest>

#include <QTemporaryDir>

using namespace pindle;
using namespace pindle::testing;
using Status = PrivateFiles::ReadStatus;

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
    QTest::addColumn<Status>("status");
    QTest::newRow("a file") << "file" << Status::ok;
    QTest::newRow("nothing") << "missing" << Status::missing;
    QTest::newRow("a pipe nobody writes to") << "pipe" << Status::failed;
    QTest::newRow("a device") << "device" << Status::failed;
    QTest::newRow("a link to a file") << "link" << Status::failed;
}

void PrivateFilesTest::readsOnlyRegularFiles()
{
    QFETCH(QString, what);
    QFETCH(Status, status);
    QTemporaryDir dir;
    QString path = dir.filePath("shelf.json");
    if (what == "file") {
        writeFile(path, "{}");
    } else if (what == "pipe") {
        QVERIFY(makePipe(path));
    } else if (what == "device") {
        path = QStringLiteral("/dev/null");
    } else if (what == "link") {
        writeFile(dir.filePath("elsewhere.json"), "{}");
        QVERIFY(QFile::link(dir.filePath("elsewhere.json"), path));
    }

    PrivateFiles::ReadResult read;
    QVERIFY(endsWithoutWaitingOnPipes({path}, [&] { read = PrivateFiles::read(path, 1024); }));
    QCOMPARE(read.status, status);
    QCOMPARE(read.data, status == Status::ok ? QByteArray("{}") : QByteArray());
}

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
