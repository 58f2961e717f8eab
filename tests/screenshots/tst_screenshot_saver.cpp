#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/encode_png.h"
#include "screenshots/screenshot_saver.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;

class TestScreenshotSaver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNames()
    {
        const QTimeZone zone("Europe/Berlin");
        const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7), zone);
        QCOMPARE(screenshotFileName(at, zone), QStringLiteral("Screenshot 2026-03-04 at 09.05.07"));
        QCOMPARE(screenshotFileName(at, QTimeZone::utc()), QStringLiteral("Screenshot 2026-03-04 at 08.05.07"));
    }

    void intoTheFolderWithoutOverwriting()
    {
        QTemporaryDir folderPath;
        InMemoryDefaults defaults;
        AppSettings settings(defaults);
        settings.setScreenshotFolderBookmark(folderPath.path().toUtf8());
        BookmarkedScreenshotFolder folder(settings);
        ScreenshotSaver saver(folder);
        const QDateTime at = QDateTime::currentDateTime();
        QList<ScreenshotSaveResult> results;
        for (int i = 0; i < 2; ++i)
            saver.save("first", at, ScreenshotSaveLocation::folder, QStringLiteral(" (edited)"),
                       [&results](const ScreenshotSaveResult& r) { results << r; });
        QCOMPARE(results.size(), 2);
        const QString base = screenshotFileName(at) + QStringLiteral(" (edited)");
        QCOMPARE(results[0], ScreenshotSaveResult::saved(QUrl::fromLocalFile(QDir(folderPath.path()).filePath(base + ".png"))));
        QCOMPARE(results[1],
                 ScreenshotSaveResult::saved(QUrl::fromLocalFile(QDir(folderPath.path()).filePath(base + " (2).png"))));
    }

    void pngResolutionFollowsTheScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("dpi");
        QTest::newRow("under 1 counts as 1") << 0.0 << 72;
        QTest::newRow("2×") << 2.0 << 144;
    }
    void pngResolutionFollowsTheScale()
    {
        QFETCH(double, scale);
        QFETCH(int, dpi);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto png = encodePNG(image, scale);
        QVERIFY(png);
        const QImage decoded = QImage::fromData(*png, "PNG");
        QCOMPARE(decoded.pixel(1, 1), image.pixel(1, 1));
        QCOMPARE(qRound(decoded.dotsPerMeterX() * 0.0254), dpi);
        QVERIFY(!encodePNG(QImage(), 1));
    }
};

QTEST_MAIN(TestScreenshotSaver)
#include "tst_screenshot_saver.moc"
