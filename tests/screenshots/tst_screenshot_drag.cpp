// Dragging a screenshot out: a private file with the dated name and the PNG
// bytes, offered as a file and as a picture; the next drag takes the
// previous file away, unless that one was dropped on Pindle's own shelf.

#include "screenshots/screenshot_drag.h"
#include "screenshots/screenshot_saver.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;

// The tests share no state: each one has its own temporary folder and drag source.
class ScreenshotDragTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offersAPrivateFileAndTheBytes();
    void aFileDroppedOnPindleStays();
};

void ScreenshotDragTest::offersAPrivateFileAndTheBytes()
{
    QTemporaryDir home;
    // The Drags folder does not exist yet, so the source has to create it.
    ScreenshotDragSource source(home.filePath("Drags"));
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7));
    const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, {}, "png bytes", 1, at};
    std::unique_ptr<QMimeData> data(source.mimeData(shot));
    QVERIFY(data);
    QCOMPARE(data->data("image/png"), QByteArray("png bytes"));
    QCOMPARE(data->urls().size(), 1);
    const QString path = data->urls().first().toLocalFile();
    QCOMPARE(QFileInfo(path).fileName(), screenshotFileName(at) + ".png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("png bytes"));
    // Masks out the read bits for group and others; an empty result means neither is set. The
    // folder is checked the same way below.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ExeOther | QFile::ReadOther),
             QFile::Permissions());

    std::unique_ptr<QMimeData> next(source.mimeData(shot));
    QVERIFY(next);
    // Same shot and same dated name, yet the old path is gone while the new file exists, so each
    // drag gets a path of its own.
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(next->urls().first().toLocalFile()));
}

void ScreenshotDragTest::aFileDroppedOnPindleStays()
{
    QTemporaryDir home;
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7));
    const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, {}, "png bytes", 1, at};
    QString kept;
    {
        ScreenshotDragSource source(home.filePath("Drags"));
        std::unique_ptr<QMimeData> data(source.mimeData(shot));
        QVERIFY(data);
        kept = data->urls().first().toLocalFile();
        // The source forgets the file, so neither the next drag nor its own destructor removes it.
        // The block ends to test the destructor, while the temporary folder outlives it.
        source.keepCurrent();
        QVERIFY(source.currentFile().isEmpty());
        std::unique_ptr<QMimeData> next(source.mimeData(shot));
        QVERIFY(next);
        QVERIFY(QFile::exists(kept));
    }
    // Quitting keeps it too.
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("png bytes"));
}

QTEST_GUILESS_MAIN(ScreenshotDragTest)
#include "tst_screenshot_drag.moc"
