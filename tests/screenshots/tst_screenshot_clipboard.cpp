// Writing on the program's behalf: the clipboard gets the payload with our
// marker, the monitor skips the change, and the history records the clip
// under the writer's source name without a copied notice.

#include "clipboard/clipboard_monitor.h"
#include "screenshots/screenshot_clipboard.h"
#include "support/await_completion.h"
#include "support/clipboard_service_fixture.h"

#include <QtTest>

using namespace pindle;
using pindle::testing::awaitCompletion;

namespace {

// A running clipboard service with a writer on top. The writer refers to the service in the base
// class, which is built before it and destroyed after it.
struct Fixture : pindle::testing::ClipboardServiceFixture
{
    Fixture()
    {
        // Counts the copied notices, which a write made on the program's behalf must not cause.
        service->setOnCopied([this](const ClipPayload&) { ++notices; });
        start();
    }

    bool copy(const ClipPayload& payload)
    {
        // Turns the writer's callback into a plain result. The clip is stamped with the
        // scheduler's time, so a test can compare capturedAt exactly.
        return awaitCompletion<bool>([&](QObject*, std::function<void(bool)> done) {
            writer.copyClip(payload, scheduler.wallNow(), done);
        });
    }

    ScreenshotClipboard writer{*service, QStringLiteral("Pindle Colour Picker")};
    int notices = 0;
};

} // namespace

class ScreenshotClipboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesMarksAndRecordsUnderItsName();
    void failedWriteRecordsNothing();
    void pausedHistoryStillGetsTheClipboard();
};

void ScreenshotClipboardTest::writesMarksAndRecordsUnderItsName()
{
    Fixture f;
    QVERIFY(f.copy(ClipPayload::text("#1E90FF")));
    QCOMPARE(f.pasteboard->lastWrite, ClipboardCapture::pasteboardItems(ClipPayload::text("#1E90FF")));
    // The monitor sees the change but passes over it, so the single entry below comes from the
    // writer and is not recorded a second time.
    QCOMPARE(f.service->monitor().poll(), ClipboardMonitor::PollResult::skipped(ClipboardCapture::Skip::selfWritten));

    const QList<ClipEntry> entries = f.entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().preview, QString("#1E90FF"));
    QCOMPARE(entries.first().source, std::optional(ClipSource{"pindle", "Pindle Colour Picker"}));
    QCOMPARE(entries.first().capturedAt, f.scheduler.wallNow());
    QCOMPARE(f.notices, 0);
}

void ScreenshotClipboardTest::failedWriteRecordsNothing()
{
    Fixture f;
    f.pasteboard->failWrites = true;
    QVERIFY(!f.copy(ClipPayload::text("#000000")));
    // A failed write leaves no self-write mark behind, just as it leaves no entry.
    QVERIFY(f.service->monitor().selfWrites().empty());
    QVERIFY(f.entries().isEmpty());
}

void ScreenshotClipboardTest::pausedHistoryStillGetsTheClipboard()
{
    Fixture f;
    f.settings.setClipboardRecording(ClipboardRecording::paused);
    // Makes the service take up the changed setting before the copy.
    f.service->updateRecording();
    QVERIFY(f.copy(ClipPayload::text("#FFFFFF")));
    // Pausing stops the history only; the write itself still goes out, once.
    QCOMPARE(f.pasteboard->writes, 1);
    QVERIFY(f.entries().isEmpty());
}

QTEST_MAIN(ScreenshotClipboardTest)
#include "tst_screenshot_clipboard.moc"
