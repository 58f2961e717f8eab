/*
 * Checks the sentence shown for each way a screenshot can be delivered, one table row per case. A
 * delivery holds two optional parts, the copy result and the save result; a part left empty was
 * not tried and adds nothing, while false for the copy means it failed. When both are set, the
 * copy is told first.
 */
#include "screenshots/screenshot_types.h"

#include <QtTest>

using namespace pindle;

// QtTest needs this to keep the type in a data column, and it has to stand outside any namespace.
Q_DECLARE_METATYPE(pindle::ScreenshotDelivery)

class TestScreenshotDelivery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void message_data()
    {
        QTest::addColumn<ScreenshotDelivery>("delivery");
        QTest::addColumn<QString>("message");
        // The message shows only the file's name, without its folder.
        const auto saved = ScreenshotSaveResult::saved("/home/u/Pictures/Shot (edited).png");
        QTest::newRow("nothing") << ScreenshotDelivery{} << "Here it is.";
        QTest::newRow("copied") << ScreenshotDelivery{true, {}} << "Copied to the clipboard.";
        QTest::newRow("not copied") << ScreenshotDelivery{false, {}} << "I couldn't copy it — try Copy again.";
        QTest::newRow("saved") << ScreenshotDelivery{{}, saved} << "Saved as “Shot (edited).png”.";
        QTest::newRow("both") << ScreenshotDelivery{true, saved}
                              << "Copied to the clipboard. Saved as “Shot (edited).png”.";
        QTest::newRow("cancelled") << ScreenshotDelivery{{}, ScreenshotSaveResult::cancelled()} << "Not saved.";
        QTest::newRow("no permission")
            << ScreenshotDelivery{{}, ScreenshotSaveResult::failure(ScreenshotSaveError::noPermission)}
            << "I'm not allowed to save there. Choose another folder.";
        QTest::newRow("folder gone")
            << ScreenshotDelivery{{}, ScreenshotSaveResult::failure(ScreenshotSaveError::folderUnavailable)}
            << "Your screenshot folder isn't available. Choose it again in Settings.";
    }
    void message()
    {
        QFETCH(ScreenshotDelivery, delivery);
        QFETCH(QString, message);
        QCOMPARE(delivery.message(), message);
    }
};

QTEST_MAIN(TestScreenshotDelivery)
#include "tst_screenshot_delivery.moc"
