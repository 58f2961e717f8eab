// Copying history entries back to a fake clipboard over a real clip store:
// the representations written, the PNG offered beside other pictures, our
// own write skipped by the monitor, and the failures.

#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/paste_environment.h"
#include "support/await_completion.h"
#include "support/clipboard_service_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::awaitCompletion;
using CopyFailure = ClipboardActionService::CopyFailure;
using CopyResult = std::optional<CopyFailure>;

namespace {

// The action service requires a paste environment, but these tests just copy. This one has no
// target and refuses each paste.
class NoPasting final : public PasteEnvironment
{
public:
    std::optional<PasteTarget> frontmostTarget() override { return std::nullopt; }
    std::optional<PasteFailure> checkPaste(const std::optional<PasteTarget>&) override
    {
        return PasteFailure::noTarget;
    }
    std::optional<PasteFailure> paste(const std::optional<PasteTarget>&) override { return PasteFailure::noTarget; }
};

// Encodes a small picture of 6 by 4 pixels. The PNG test decodes what was written and compares
// against that size.
QByteArray encoded(const char* format)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Adds the action service to the shared clipboard service fixture, with shorthands to record a
// clip, copy one back and list what was written.
struct Fixture : pindle::testing::ClipboardServiceFixture
{
    Fixture()
    {
        actions = std::make_unique<ClipboardActionService>(*service, std::make_unique<NoPasting>());
        start();
    }

    // The newest clip is at the top of the list, so the first entry is the one just recorded. A
    // failed recording gives a null id.
    QUuid record(const ClipPayload& payload)
    {
        return ClipboardServiceFixture::record(payload, 1s) ? entries().first().id : QUuid();
    }

    // Waits for the asynchronous copy to finish. An empty result means success, otherwise it holds
    // the reason for the failure.
    CopyResult copy(QUuid id)
    {
        return awaitCompletion<CopyResult>([&](QObject* context, auto done) { actions->copy(id, context, done); });
    }

    // Keeps the order of the write, which the tests compare as well as the types themselves.
    QStringList writtenTypes() const
    {
        QStringList types;
        for (const PasteboardItem& item : pasteboard->lastWrite)
            types.append(item.type);
        return types;
    }

    // Holds a reference to the service of the base fixture. Members of a derived class are
    // destroyed before its base, so the reference stays valid for as long as this object exists.
    std::unique_ptr<ClipboardActionService> actions;
};

} // namespace

class ClipboardActionServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiedTextComesBackOnceAndMovesToTheTop();
    void picturesOfOtherTypesAreOfferedAsPNGToo_data();
    void picturesOfOtherTypesAreOfferedAsPNGToo();
    void entryWhosePictureIsGoneLeavesTheHistory();
    void unknownEntryIsUnreadable();
    void failedWriteChangesNothing();
};

void ClipboardActionServiceTest::copiedTextComesBackOnceAndMovesToTheTop()
{
    Fixture f;
    const QUuid older = f.record(ClipPayload::text("older"));
    f.record(ClipPayload::text("newer"));
    QCOMPARE(f.entries().first().preview, QString("newer"));

    // Moves the fake clock on, so the time of the copy differs from the time "newer" was recorded.
    f.scheduler.advance(1s);
    QCOMPARE(f.copy(older), CopyResult());
    // The content comes first, followed by a marker item without data.
    QCOMPARE(f.pasteboard->lastWrite,
             (QList<PasteboardItem>{{"text/plain;charset=utf-8", "older"}, {ClipboardCapture::markerType, {}}}));
    const QList<ClipEntry> entries = f.entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().id, older);
    // The fake clock stands still between calls, so the times can be compared exactly.
    QCOMPARE(entries.first().lastUsedAt, f.scheduler.wallNow());

    const qint64 revision = f.service->revision();
    // The copy changed the clipboard, and the monitor must recognise it as our own. Otherwise
    // "older" would be recorded a second time and the revision would rise.
    QCOMPARE(f.service->monitor().poll(), ClipboardMonitor::PollResult::skipped(ClipboardCapture::Skip::selfWritten));
    QCOMPARE(f.service->revision(), revision);
}

void ClipboardActionServiceTest::picturesOfOtherTypesAreOfferedAsPNGToo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("damageTheFile");
    QTest::addColumn<QStringList>("written");

    const QString marker = ClipboardCapture::markerType;
    // The original type comes before the converted PNG, and the marker comes last.
    QTest::newRow("JPEG: JPEG, then PNG") << encoded("JPEG") << "image/jpeg" << false
                                          << QStringList{"image/jpeg", "image/png", marker};
    QTest::newRow("PNG alone") << encoded("PNG") << "image/png" << false << QStringList{"image/png", marker};
    // The bytes are PNG data and just the declared type is TIFF. The picture is offered under that
    // type alone, with no PNG beside it.
    QTest::newRow("TIFF alone") << encoded("PNG") << "image/tiff" << false << QStringList{"image/tiff", marker};
    QTest::newRow("JPEG that no longer decodes: as it is") << encoded("JPEG") << "image/jpeg" << true
                                                           << QStringList{"image/jpeg", marker};
}

void ClipboardActionServiceTest::picturesOfOtherTypesAreOfferedAsPNGToo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(bool, damageTheFile);
    QFETCH(QStringList, written);

    Fixture f;
    const QUuid id = f.record(ClipPayload::image(bytes, type));
    // Stops here if the clip was not recorded, since the copy below would then fail for another
    // reason.
    QVERIFY(!id.isNull());
    // The file is overwritten after recording, so the entry still exists but its picture no longer
    // decodes. The copy must still succeed with the stored bytes, without a PNG.
    if (damageTheFile) {
        const QStringList files = QDir(f.folder.filePath("Clipboard/payloads")).entryList({"*.jpg"}, QDir::Files);
        // Exactly one file makes certain that the damaged one belongs to this clip.
        QCOMPARE(files.size(), 1);
        // Leaving this block closes the file, which flushes the new content to disk before the
        // copy reads it.
        QFile payload(f.folder.filePath("Clipboard/payloads/" + files.first()));
        QVERIFY(payload.open(QIODevice::WriteOnly | QIODevice::Truncate));
        payload.write("no longer a picture");
    }

    QCOMPARE(f.copy(id), CopyResult());
    QCOMPARE(f.writtenTypes(), written);
    const int png = written.indexOf("image/png");
    // The index is 1 where a PNG was added after the JPEG, 0 where the PNG is the original, and -1
    // where there is none. The first case alone has a conversion to check.
    if (png > 0) {
        QImage decoded;
        QVERIFY(decoded.loadFromData(f.pasteboard->lastWrite.at(png).data, "PNG"));
        QCOMPARE(decoded.size(), QSize(6, 4));
    }
}

void ClipboardActionServiceTest::entryWhosePictureIsGoneLeavesTheHistory()
{
    Fixture f;
    const QUuid id = f.record(ClipPayload::image(encoded("PNG"), "image/png"));
    QDir payloads(f.folder.filePath("Clipboard/payloads"));
    // Removes the files without telling the store, so its entry points at a picture that is gone.
    for (const QString& file : payloads.entryList(QDir::Files))
        QVERIFY(payloads.remove(file));
    const qint64 revision = f.service->revision();

    QCOMPARE(f.copy(id), CopyResult(CopyFailure::missingPayload));
    QVERIFY(f.entries().isEmpty());
    // Removing the dead entry counts as one change to the history, although the copy itself
    // failed.
    QCOMPARE(f.service->revision(), revision + 1);
    QCOMPARE(f.pasteboard->writes, 0);
}

void ClipboardActionServiceTest::unknownEntryIsUnreadable()
{
    Fixture f;
    f.record(ClipPayload::text("stays"));
    const qint64 revision = f.service->revision();
    // An id the store does not know gives a different failure from a lost picture, and the history
    // is left as it was.
    QCOMPARE(f.copy(QUuid::createUuid()), CopyResult(CopyFailure::unreadable));
    QCOMPARE(f.entries().size(), 1);
    QCOMPARE(f.service->revision(), revision);
    QCOMPARE(f.pasteboard->writes, 0);
}

void ClipboardActionServiceTest::failedWriteChangesNothing()
{
    Fixture f;
    const QUuid older = f.record(ClipPayload::text("older"));
    f.record(ClipPayload::text("newer"));
    const qint64 revision = f.service->revision();
    // Makes the fake clipboard refuse the write, after both clips have been recorded normally.
    f.pasteboard->failWrites = true;

    QCOMPARE(f.copy(older), CopyResult(CopyFailure::writeFailed));
    QCOMPARE(f.service->revision(), revision);
    // The write did not happen, so no record of an own write may remain for the monitor to match
    // later.
    QVERIFY(f.service->monitor().selfWrites().empty());
    // "older" must not move to the top, since it was not really used.
    QCOMPARE(f.entries().first().preview, QString("newer"));
}

QTEST_GUILESS_MAIN(ClipboardActionServiceTest)
#include "tst_clipboard_action_service.moc"
