// Pictures of files for drags: the desktop's cached thumbnail only while it
// matches the file, and a small decoding of image files.

#include "platform/file_bookmark.h"
#include "platform/file_thumbnails.h"

#include <QtTest>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

using namespace pindle;

class FileThumbnailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usesTheCacheOnlyWhileItMatches_data();
    void usesTheCacheOnlyWhileItMatches();
    void decodesImagesSmall();
};

// The last two rows each break one condition of a match, the time or the folder, and leave the
// rest of the thumbnail correct.
void FileThumbnailsTest::usesTheCacheOnlyWhileItMatches_data()
{
    QTest::addColumn<QString>("folder");  // the cache's size folder
    QTest::addColumn<int>("mtimeShift");  // seconds between the file and the thumbnail's Thumb::MTime
    QTest::addColumn<bool>("found");

    QTest::newRow("normal, current") << "normal" << 0 << true;
    QTest::newRow("large, current") << "large" << 0 << true;
    // The thumbnail claims a time 60 seconds before the file's own, as when the file was changed
    // after its picture was made.
    QTest::newRow("made from an older file") << "normal" << -60 << false;
    QTest::newRow("in a folder that is not the cache's") << "huge" << 0 << false;
}

void FileThumbnailsTest::usesTheCacheOnlyWhileItMatches()
{
    QFETCH(QString, folder);
    QFETCH(int, mtimeShift);
    QFETCH(bool, found);

    QTemporaryDir dir;
    // Points the cache into this row's temporary folder, so the user's real thumbnails are neither
    // read nor changed. It has to be set before cached is called.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    // The spaces matter: they make the encoded URI differ from the plain path, and the cache name
    // is a hash of the encoded form.
    const QString path = dir.filePath("Holiday photo 1.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content cannot be decoded as an image, so a picture that comes back can only be the
    // cached one.
    file.write("not really a picture");
    file.close();
    struct stat info{};
    // The time is taken after the file is closed, when no later write can move it.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);

    // As a desktop's thumbnailer writes it: the name is the MD5 of the URI.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // Guards the test's own premise: if the spaces were not encoded, the hash below would name the
    // wrong thumbnail.
    QCOMPARE(uri.contains("%20"), true);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
    QVERIFY(QDir().mkpath(dir.filePath("cache/thumbnails/" + folder)));
    QImage thumbnail(128, 96, QImage::Format_ARGB32);
    thumbnail.fill(Qt::red);
    // These texts are saved inside the PNG. The time is in whole seconds, the file's own plus the
    // row's shift.
    thumbnail.setText("Thumb::URI", QString::fromLatin1(uri));
    thumbnail.setText("Thumb::MTime", QString::number(qint64(info.st_mtime) + mtimeShift));
    QVERIFY(thumbnail.save(dir.filePath("cache/thumbnails/" + folder + "/" + name), "png"));

    const QImage image = FileThumbnails::cached(QFile::encodeName(path));
    // A thumbnail that does not match gives a null image, just as a missing one would.
    QCOMPARE(!image.isNull(), found);
    if (found)
        QCOMPARE(image.size(), QSize(128, 96));
}

void FileThumbnailsTest::decodesImagesSmall()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    QImage big(1600, 800, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QVERIFY(big.save(path));

    // The path is passed as bytes in the encoding of file names, not as a QString.
    const QImage small = FileThumbnails::scaledImage(QFile::encodeName(path), QSize(32, 32));
    // The picture is scaled to fit the box with its shape kept: 1600 to 32 is a factor of 50, and
    // 800 / 50 gives 16.
    QCOMPARE(small.size(), QSize(32, 16));
    QVERIFY(FileThumbnails::scaledImage(QFile::encodeName(path), QSize(32, 32), 100).isNull()); // over the cap
    // A file that is no image, and below a path that does not exist, both end in a null image, so
    // callers have one result to test for.
    QFile text(dir.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    QVERIFY(FileThumbnails::scaledImage(QFile::encodeName(text.fileName()), QSize(32, 32)).isNull());
    QVERIFY(FileThumbnails::scaledImage("/nonexistent/x.png", QSize(32, 32)).isNull());
}

QTEST_GUILESS_MAIN(FileThumbnailsTest)
#include "tst_file_thumbnails.moc"
