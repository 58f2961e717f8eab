// The recent captures keep at most 12 shots and 160 MiB of PNG (the newest
// always), hold PNG bytes rather than pictures, and make one small
// thumbnail per shot. PNG encoding marks the resolution.

#include "screenshots/png_encoding.h"
#include "screenshots/recent_captures.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Makes a shot with a fresh id, so no two calls give the same shot. A negative byte count means a
// real PNG of the picture; any other count gives that many zero bytes, which can't be decoded.
CapturedScreenshot shot(QSize size = {4, 3}, qint64 pngBytes = -1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    CapturedScreenshot s{QUuid::createUuid(), CaptureMode::area, image, {}, 1, QDateTime::currentDateTime()};
    // Sizes beyond what a small picture encodes to are made of filler bytes:
    // only their count matters to the limits.
    s.png = pngBytes < 0 ? *encodePNG(image, 1) : QByteArray(pngBytes, '\0');
    return s;
}

} // namespace

// Each test fills a RecentCaptures of its own or calls the static and free functions directly, so
// no shots carry over.
class RecentCapturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheTwelveNewest();
    void byteLimit_data();
    void byteLimit();
    void sameShotMovesToTheFront();
    void keepsBytesNotPictures();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void removeAndLookUp();
    void pngResolution_data();
    void pngResolution();
    void pngKeepsEveryPixel();
};

void RecentCapturesTest::keepsTheTwelveNewest()
{
    RecentCaptures recent;
    QList<CapturedScreenshot> added;
    // Thirteen is one more than the limit, so exactly the first shot has to go.
    for (int i = 0; i < 13; ++i) {
        added << shot();
        recent.add(added.last());
    }
    QCOMPARE(recent.shots().size(), 12);
    QCOMPARE(recent.shots().first().id, added.last().id);
    QVERIFY(!recent.shotWithID(added.first().id));
    // The thumbnail must leave together with its shot, or thumbnails would pile up for shots that
    // can't be reached any more.
    QVERIFY(!recent.thumbnails().contains(added.first().id));
    QCOMPARE(recent.thumbnails().size(), 12);
}

void RecentCapturesTest::byteLimit_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("kept");
    // Together 170 MiB, over the limit of 160, so the older one goes.
    QTest::newRow("100 then 70 MiB: only the newer") << QList<qint64>{100 * MiB, 70 * MiB} << 1;
    // Exactly 160 MiB is still allowed; only a larger total pushes shots out.
    QTest::newRow("100 then 60 MiB: exactly the limit") << QList<qint64>{100 * MiB, 60 * MiB} << 2;
    // The last shot is over the limit on its own. The three before it are dropped, yet it stays
    // because the newest is kept at any size.
    QTest::newRow("200 MiB after three small ones") << QList<qint64>{100, 100, 100, 200 * MiB} << 1;
}

void RecentCapturesTest::byteLimit()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, kept);
    RecentCaptures recent;
    CapturedScreenshot last;
    for (qint64 size : sizes) {
        last = shot({4, 3}, size);
        recent.add(last);
    }
    QCOMPARE(recent.shots().size(), kept);
    QCOMPARE(recent.shots().first().id, last.id);
    // The total may exceed the limit only where the newest shot stands alone.
    QVERIFY(recent.totalPNGBytes() <= RecentCaptures::byteLimit || kept == 1);
}

void RecentCapturesTest::sameShotMovesToTheFront()
{
    RecentCaptures recent;
    const CapturedScreenshot first = shot();
    recent.add(first);
    recent.add(shot());
    const QImage thumbnail = recent.thumbnails().value(first.id);
    // Attached after the first two adds, so it counts only what adding the same shot again causes.
    QSignalSpy thumbnails(&recent, &RecentCaptures::thumbnailsChanged);
    recent.add(first);
    QCOMPARE(recent.shots().size(), 2);
    QCOMPARE(recent.shots().first().id, first.id);
    // Equal cache keys mean the same image data, so the thumbnail was kept and not drawn a second
    // time.
    QCOMPARE(recent.thumbnails().value(first.id).cacheKey(), thumbnail.cacheKey());
    QCOMPARE(thumbnails.count(), 0);
}

void RecentCapturesTest::keepsBytesNotPictures()
{
    RecentCaptures recent;
    recent.add(shot({40, 30}));
    // The picture is let go once its PNG can stand in for it. picture() decodes the bytes again,
    // and the pixel size stays known.
    QVERIFY(recent.shots().first().image.isNull());
    QCOMPARE(recent.shots().first().picture().size(), QSize(40, 30));
    QCOMPARE(recent.shots().first().pixelSize(), QSize(40, 30));
    // Bytes that are no picture: the shot keeps the picture it came with.
    recent.add(shot({5, 5}, 10));
    // Ten zero bytes can't be decoded, so dropping the picture here would lose the shot's
    // contents.
    QCOMPARE(recent.shots().first().image.size(), QSize(5, 5));
}

void RecentCapturesTest::thumbnailSizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");
    // The longer side is brought to 480: a factor of 0.16 turns 3000 x 2000 into 480 x 320.
    QTest::newRow("3000 x 2000") << QSize(3000, 2000) << QSize(480, 320);
    // The factor 0.48 makes 1.44 of the three rows, which comes out as one.
    QTest::newRow("1000 x 3") << QSize(1000, 3) << QSize(480, 1);
    QTest::newRow("never enlarged") << QSize(200, 100) << QSize(200, 100);
}

void RecentCapturesTest::thumbnailSizes()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, thumbnail);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    QCOMPARE(RecentCaptures::makeThumbnail(image).size(), thumbnail);
}

void RecentCapturesTest::removeAndLookUp()
{
    RecentCaptures recent;
    QVERIFY(!recent.shotWithID(QUuid::createUuid()));
    const CapturedScreenshot kept = shot();
    recent.add(kept);
    // Attached after the add, so the count starts at zero for the two removals. An unknown id must
    // not announce a change.
    QSignalSpy changed(&recent, &RecentCaptures::shotsChanged);
    recent.remove(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    recent.remove(kept.id);
    QCOMPARE(changed.count(), 1);
    QVERIFY(recent.shots().isEmpty());
    QVERIFY(recent.thumbnails().isEmpty());
}

void RecentCapturesTest::pngResolution_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("dpi");
    // Zero is treated like a scale of 1; otherwise the resolution is 72 times the scale.
    QTest::newRow("scale 0 is 72 dpi") << 0.0 << 72;
    QTest::newRow("scale 1") << 1.0 << 72;
    QTest::newRow("scale 2 is 144 dpi") << 2.0 << 144;
}

void RecentCapturesTest::pngResolution()
{
    QFETCH(double, scale);
    QFETCH(int, dpi);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png = *encodePNG(image, scale);
    // The buffer reads from png without owning it, so png has to outlive the reader.
    QBuffer buffer(&png);
    QImageReader reader(&buffer, "PNG");
    const QImage decoded = reader.read();
    QCOMPARE(decoded.size(), QSize(10, 10));
    // PNG stores whole pixels per metre, so the way back needs rounding: 72 dpi is stored as 2835,
    // and 2835 * 0.0254 gives 72.009.
    QCOMPARE(qRound(decoded.dotsPerMeterX() * 0.0254), dpi);
    QCOMPARE(qRound(decoded.dotsPerMeterY() * 0.0254), dpi);
}

void RecentCapturesTest::pngKeepsEveryPixel()
{
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    QRandomGenerator random(3);
    // RGB32 has no transparency, so its pixels get a full alpha byte. ARGB32 keeps the random
    // alpha, which the PNG must preserve too.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage image(37, 23, format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, format == QImage::Format_RGB32 ? (random.generate() | 0xff000000u)
                                                                    : random.generate());
        const QImage decoded = QImage::fromData(*encodePNG(image, 1), "PNG");
        // The decoder may choose another pixel format, so the picture is converted back before
        // comparing.
        QCOMPARE(decoded.convertToFormat(format), image);
    }
    // A null image has nothing to encode, and the result is empty instead of holding zero bytes.
    QVERIFY(!encodePNG(QImage(), 1));
}

QTEST_GUILESS_MAIN(RecentCapturesTest)
#include "tst_recent_captures.moc"
