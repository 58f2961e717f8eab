// The clipboard history as a user meets it, on a real X display: copies made
// by other processes (xclip, and a Qt program offering several types at
// once) are recorded, skipped as unsupported or skipped as sensitive; our own
// writes are skipped; copies made while an ignored app is in front are not
// recorded; an entry copied back is what xclip reads, and pasting types it
// into the text field in front.
//
// Run as `tst_clipboard_x11 --own-clipboard TYPE=HEX…` it is that other
// program: it owns the clipboard with those types until it is killed.

#include "clipboard/system_paste_environment.h"
#include "support/clipboard_service_fixture.h"
#include "support/fake_window_manager.h"
#include "support/run_shell.h"
#include "support/system_clipboard_stack.h"

#include <QtTest>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>

using namespace pindle;
using pindle::testing::entriesNow;
using pindle::testing::FakeWindowManager;
using pindle::testing::runShell;
using pindle::testing::startAndWait;
using pindle::testing::SystemClipboardStack;
using PollResult = ClipboardMonitor::PollResult;
using Kind = PollResult::Kind;
using Offers = QList<QPair<QString, QByteArray>>;

Q_DECLARE_METATYPE(Offers)

namespace {

int ownClipboard(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto* mime = new QMimeData;
    for (int i = 2; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const qsizetype equals = argument.indexOf('=');
        mime->setData(QString::fromUtf8(argument.left(equals)), QByteArray::fromHex(argument.mid(equals + 1)));
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    std::fputs("owned\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

QByteArray pngBytes()
{
    QImage image(8, 5, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x90, 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool sawPoll(const QSignalSpy& spy, Kind kind, ClipboardCapture::Skip skip = ClipboardCapture::Skip::unsupported)
{
    for (const QList<QVariant>& signal : spy) {
        const PollResult result = signal.first().value<PollResult>();
        if (result.kind == kind && (kind != Kind::skipped || result.skip == skip))
            return true;
    }
    return false;
}

} // namespace

class ClipboardX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void copyWithXclipAppearsWithinASecond();
    void whatAnotherProgramOffers_data();
    void whatAnotherProgramOffers();
    void ignoredAppInFrontIsNotRecorded();
    void copyingBackIsWhatOthersReadAndNoDuplicate();
    void ourOwnContentsAreKnownByTheMarker();
    void pasteTypesTheEntryIntoTheFieldInFront();

private:
    void ownWithAnotherProgram(const Offers& offers);

    QList<QProcess*> owners_;
};

void ClipboardX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X display");
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        QSKIP("xclip is not installed");
}

void ClipboardX11Test::cleanupTestCase()
{
    for (QProcess* owner : std::as_const(owners_)) {
        owner->kill();
        owner->waitForFinished();
        delete owner;
    }
}

void ClipboardX11Test::ownWithAnotherProgram(const Offers& offers)
{
    QStringList arguments{"--own-clipboard"};
    for (const auto& [type, bytes] : offers)
        arguments.append(type + "=" + QString::fromLatin1(bytes.toHex()));
    auto* owner = new QProcess;
    owners_.append(owner);
    owner->start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(owner->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(owner->canReadLine(), 10000);
    QCOMPARE(owner->readLine(), QByteArray("owned\n"));
}

void ClipboardX11Test::copyWithXclipAppearsWithinASecond()
{
    SystemClipboardStack stack;
    startAndWait(*stack.service);
    QVERIFY(stack.service->monitor().isRunning());

    runShell("echo hello | xclip -selection clipboard");
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(stack.service->revision() > 0, 1000);
    qInfo("recorded %lld ms after xclip returned", qint64(elapsed.elapsed()));

    const QList<ClipEntry> entries = entriesNow(*stack.service);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().kind, ClipKind::text);
    QCOMPARE(entries.first().preview, QString("hello"));
}

void ClipboardX11Test::whatAnotherProgramOffers_data()
{
    QTest::addColumn<Offers>("offers");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("recorded"); // the entry's kind and preview

    const int none = int(ClipboardCapture::Skip::unsupported);
    QTest::newRow("text") << Offers{{"text/plain", "two words"}} << int(Kind::captured) << none << "text: two words";
    QTest::newRow("a link") << Offers{{"text/plain", " https://example.org/page \n"}} << int(Kind::captured) << none
                            << "url: https://example.org/page";
    QTest::newRow("a PNG picture") << Offers{{"image/png", pngBytes()}} << int(Kind::captured) << none
                                   << "image: Image, 8 × 5";
    QTest::newRow("copied files") << Offers{{"text/uri-list", "file:///etc/hostname\r\n"}, {"text/plain", "/etc/hostname"}}
                                  << int(Kind::skipped) << int(ClipboardCapture::Skip::unsupported) << "";
    QTest::newRow("a password marked secret")
        << Offers{{"text/plain", "correct horse battery staple"}, {"x-kde-passwordManagerHint", "secret"}}
        << int(Kind::skipped) << int(ClipboardCapture::Skip::sensitive) << "";
}

void ClipboardX11Test::whatAnotherProgramOffers()
{
    QFETCH(Offers, offers);
    QFETCH(int, kind);
    QFETCH(int, skip);
    QFETCH(QString, recorded);

    SystemClipboardStack stack;
    startAndWait(*stack.service);
    QSignalSpy polled(&stack.service->monitor(), &ClipboardMonitor::polled);
    ownWithAnotherProgram(offers);
    QTRY_VERIFY_WITH_TIMEOUT(sawPoll(polled, Kind(kind), ClipboardCapture::Skip(skip)), 5000);

    const QList<ClipEntry> entries = entriesNow(*stack.service);
    if (recorded.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QTRY_COMPARE(entriesNow(*stack.service).size(), 1);
    const ClipEntry entry = entriesNow(*stack.service).first();
    QCOMPARE(rawValue(entry.kind) + ": " + entry.preview, recorded);
}

void ClipboardX11Test::ignoredAppInFrontIsNotRecorded()
{
    FakeWindowManager manager;
    const uint32_t editor = manager.window("gedit", "Gedit", {}, 31001);
    const uint32_t keepass = manager.window("keepassxc", "KeePassXC", {}, 31002);
    // In front before recording starts: whatever was in front then counts.
    manager.activate(editor);

    SystemClipboardStack stack;
    QTRY_VERIFY(stack.apps->lastOtherApp() && stack.apps->lastOtherApp()->wmClass == "Gedit");
    startAndWait(*stack.service);
    QSignalSpy polled(&stack.service->monitor(), &ClipboardMonitor::polled);
    runShell("printf 'meeting notes' | xclip -selection clipboard");
    QTRY_VERIFY_WITH_TIMEOUT(sawPoll(polled, Kind::captured), 5000);
    QList<ClipEntry> entries = entriesNow(*stack.service);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().source->name, std::optional<QString>("Gedit"));

    manager.activate(keepass);
    runShell("printf 'hunter2' | xclip -selection clipboard");
    QTRY_VERIFY_WITH_TIMEOUT(sawPoll(polled, Kind::ignoredApp), 5000);
    entries = entriesNow(*stack.service);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().preview, QString("meeting notes"));
}

void ClipboardX11Test::copyingBackIsWhatOthersReadAndNoDuplicate()
{
    SystemClipboardStack stack;
    startAndWait(*stack.service);
    QSignalSpy polled(&stack.service->monitor(), &ClipboardMonitor::polled);

    runShell("printf 'first' | xclip -selection clipboard");
    QTRY_COMPARE_WITH_TIMEOUT(entriesNow(*stack.service).size(), 1, 5000);
    stack.clockAheadSeconds += 2; // the two entries' times differ
    runShell("printf 'second' | xclip -selection clipboard");
    QTRY_COMPARE_WITH_TIMEOUT(entriesNow(*stack.service).size(), 2, 5000);
    const ClipEntry first = entriesNow(*stack.service).last();
    QCOMPARE(first.preview, QString("first"));
    stack.clockAheadSeconds += 2;

    // Cleared before the copy: the poll that sees it may come while xclip reads.
    polled.clear();
    std::optional<std::optional<ClipboardActionService::CopyFailure>> copied;
    stack.actions->copy(first.id, this, [&](auto failure) { copied = failure; });
    QTRY_VERIFY(copied.has_value());
    QCOMPARE(*copied, std::nullopt);

    QCOMPARE(runShell("xclip -o -selection clipboard"), QByteArray("first"));
    QTRY_VERIFY_WITH_TIMEOUT(sawPoll(polled, Kind::skipped, ClipboardCapture::Skip::selfWritten), 2000);
    const QList<ClipEntry> entries = entriesNow(*stack.service);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().id, first.id);
    QCOMPARE(runShell("xclip -o -selection clipboard -t TARGETS").contains("application/x-pindle-restored"), true);
}

void ClipboardX11Test::ourOwnContentsAreKnownByTheMarker()
{
    SystemClipboardStack stack;
    startAndWait(*stack.service);
    QSignalSpy polled(&stack.service->monitor(), &ClipboardMonitor::polled);

    // Written without telling the monitor: the marker still gives it away.
    QVERIFY(stack.service->pasteboard().write(ClipboardCapture::pasteboardItems(ClipPayload::text("ours"))));
    QTRY_VERIFY_WITH_TIMEOUT(sawPoll(polled, Kind::skipped, ClipboardCapture::Skip::selfWritten), 2000);
    QVERIFY(entriesNow(*stack.service).isEmpty());
}

void ClipboardX11Test::pasteTypesTheEntryIntoTheFieldInFront()
{
    // This process plays the other app: our own process is named otherwise.
    SystemClipboardStack stack(/*ownProcessId=*/1);
    startAndWait(*stack.service);
    runShell("printf 'pasted from history' | xclip -selection clipboard");
    QTRY_COMPARE_WITH_TIMEOUT(entriesNow(*stack.service).size(), 1, 5000);
    const QUuid id = entriesNow(*stack.service).first().id;

    QLineEdit field;
    field.resize(300, 40);
    FakeWindowManager manager;
    QVERIFY(manager.showInFront(field, "gedit", "Gedit"));

    std::optional<PasteTarget> target;
    QTRY_VERIFY((target = stack.actions->environment().frontmostTarget()).has_value());
    QCOMPARE(target->processID, qint32(QCoreApplication::applicationPid()));

    std::optional<std::optional<ClipboardActionService::CopyFailure>> copied;
    stack.actions->copy(id, this, [&](auto failure) { copied = failure; });
    QTRY_VERIFY(copied.has_value());
    QCOMPARE(*copied, std::nullopt);
    QCOMPARE(stack.actions->environment().checkPaste(target), std::nullopt);
    QCOMPARE(stack.actions->environment().paste(target), std::nullopt);
    QTRY_COMPARE(field.text(), QString("pasted from history"));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--own-clipboard") == 0)
        return ownClipboard(argc, argv);
    QApplication app(argc, argv);
    ClipboardX11Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard_x11.moc"
