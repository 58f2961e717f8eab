// Classifying clipboard contents into clips, and the representations written
// back: the table of X11 targets and MIME types, the order in which they
// decide, and what is never recorded.

#include "clipboard/clipboard_capture.h"
#include "support/fake_pasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace pindle;
using pindle::testing::FakePasteboard;
using Offers = QList<FakePasteboard::Offer>;

Q_DECLARE_METATYPE(Offers)
Q_DECLARE_METATYPE(pindle::ClipPayload)
Q_DECLARE_METATYPE(QList<pindle::PasteboardItem>)

namespace {

const QByteArray png = [] {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}();
const QByteArray jpeg("\xff\xd8\xff\xe0 not really a jpeg");

QByteArray utf16(const QString& text, QSysInfo::Endian order, bool mark)
{
    QByteArray bytes;
    if (mark)
        bytes += order == QSysInfo::LittleEndian ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes.append(order == QSysInfo::LittleEndian ? low : high);
        bytes.append(order == QSysInfo::LittleEndian ? high : low);
    }
    return bytes;
}

// "text:…", "url:…", "image:<type>" or the skip reason's name.
QString describe(const ClipboardCapture::ReadResult& result)
{
    if (!result) {
        switch (result.error()) {
        case ClipboardCapture::Skip::sensitive:
            return "sensitive";
        case ClipboardCapture::Skip::selfWritten:
            return "selfWritten";
        case ClipboardCapture::Skip::unsupported:
            return "unsupported";
        case ClipboardCapture::Skip::empty:
            return "empty";
        case ClipboardCapture::Skip::textTooLarge:
            return "textTooLarge";
        case ClipboardCapture::Skip::imageTooLarge:
            return "imageTooLarge";
        }
    }
    switch (result->kind()) {
    case ClipKind::text:
        return "text:" + result->string();
    case ClipKind::url:
        return "url:" + result->string();
    case ClipKind::image:
        return "image:" + result->imageType();
    }
    return {};
}

} // namespace

class ClipboardCaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesWhatAnotherAppCopied_data();
    void classifiesWhatAnotherAppCopied();
    void pictureIsReadOnlyWhenNoTextDecides();
    void copiesOverTheLimitAreRefusedUnread_data();
    void copiesOverTheLimitAreRefusedUnread();
    void writesEachKindWithTheMarkerLast_data();
    void writesEachKindWithTheMarkerLast();
    void decodesEachTextTarget_data();
    void decodesEachTextTarget();
};

void ClipboardCaptureTest::classifiesWhatAnotherAppCopied_data()
{
    QTest::addColumn<Offers>("offers");
    QTest::addColumn<QString>("expected");

    const QString marker = ClipboardCapture::markerType;
    QTest::newRow("our marker beside text and a picture")
        << Offers{{"UTF8_STRING", "hello"}, {"image/png", png}, {marker, ""}} << "selfWritten";
    QTest::newRow("a password manager's hint beside text")
        << Offers{{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}} << "sensitive";
    QTest::newRow("a concealed type beside text")
        << Offers{{"UTF8_STRING", "hunter2"}, {"org.nspasteboard.ConcealedType", ""}} << "sensitive";
    QTest::newRow("a transient type") << Offers{{"org.nspasteboard.TransientType", ""}, {"STRING", "x"}}
                                      << "sensitive";
    QTest::newRow("file manager copy: file URIs and the names as text")
        << Offers{{"text/uri-list", "file:///home/ada/notes.txt\r\n"}, {"UTF8_STRING", "/home/ada/notes.txt"}}
        << "unsupported";
    QTest::newRow("GNOME file copy") << Offers{{"x-special/gnome-copied-files", "copy\nfile:///tmp/a"},
                                               {"UTF8_STRING", "a"}}
                                     << "unsupported";
    QTest::newRow("a link, trimmed") << Offers{{"UTF8_STRING", "  https://example.com/a?b=1 \n"}}
                                     << "url:https://example.com/a?b=1";
    QTest::newRow("a mailto address") << Offers{{"UTF8_STRING", "mailto:ada@example.org"}}
                                      << "url:mailto:ada@example.org";
    QTest::newRow("text keeps its whitespace") << Offers{{"UTF8_STRING", "  two words\n"}} << "text:  two words\n";
    QTest::newRow("whitespace only") << Offers{{"UTF8_STRING", " \n\t "}} << "empty";
    QTest::newRow("a browser's picture copy: its address as text and the PNG")
        << Offers{{"UTF8_STRING", "https://example.com/cat.png"}, {"image/png", png}} << "image:image/png";
    QTest::newRow("plain text outranks a picture") << Offers{{"image/jpeg", jpeg}, {"UTF8_STRING", "a caption"}}
                                                   << "text:a caption";
    QTest::newRow("PNG preferred over JPEG") << Offers{{"image/jpeg", jpeg}, {"image/png", png}} << "image:image/png";
    QTest::newRow("a link set aside for a picture that cannot be read")
        << Offers{{"UTF8_STRING", "https://example.com/cat.png"}, {"image/png", std::nullopt}} << "empty";
    QTest::newRow("text that cannot be read, then the picture")
        << Offers{{"UTF8_STRING", std::nullopt}, {"image/gif", "GIF89a"}} << "image:image/gif";
    QTest::newRow("an empty picture") << Offers{{"image/png", ""}} << "unsupported";
    QTest::newRow("a browser's link, UTF-16 with its title")
        << Offers{{"text/x-moz-url", utf16("https://example.org/page\nExample", QSysInfo::LittleEndian, false)}}
        << "url:https://example.org/page";
    QTest::newRow("a URI list of a web address") << Offers{{"text/uri-list", "# from a browser\r\nhttps://example.org/\r\n"}}
                                                 << "url:https://example.org/";
    QTest::newRow("plain text outranks a browser's link")
        << Offers{{"text/x-moz-url", utf16("https://example.org/", QSysInfo::LittleEndian, true)},
                  {"UTF8_STRING", "Example page"}}
        << "text:Example page";
    QTest::newRow("Latin-1 STRING only") << Offers{{"STRING", "caf\xe9"}} << QString("text:caf\u00e9");
    QTest::newRow("nothing that is recorded") << Offers{{"application/x-color", "1234"}} << "unsupported";
    QTest::newRow("no owner at all") << Offers{} << "unsupported";
}

void ClipboardCaptureTest::classifiesWhatAnotherAppCopied()
{
    QFETCH(Offers, offers);
    QFETCH(QString, expected);

    FakePasteboard pasteboard;
    pasteboard.copy(offers);
    QCOMPARE(describe(ClipboardCapture::read(pasteboard)), expected);
    QCOMPARE(pasteboard.typeReads, 1);
}

void ClipboardCaptureTest::pictureIsReadOnlyWhenNoTextDecides()
{
    FakePasteboard pasteboard;
    pasteboard.copy({{"image/png", png}, {"TEXT", "caption"}, {"UTF8_STRING", "caption"}, {"STRING", "caption"}});
    QCOMPARE(describe(ClipboardCapture::read(pasteboard)), QString("text:caption"));
    QCOMPARE(pasteboard.dataReads, QStringList{"UTF8_STRING"});
}

void ClipboardCaptureTest::copiesOverTheLimitAreRefusedUnread_data()
{
    QTest::addColumn<Offers>("offers");
    QTest::addColumn<QStringList>("tooLarge");
    QTest::addColumn<QString>("expected");
    QTest::newRow("huge text") << Offers{{"UTF8_STRING", ""}} << QStringList{"UTF8_STRING"} << "textTooLarge";
    QTest::newRow("huge text beside a picture: the text decides")
        << Offers{{"UTF8_STRING", ""}, {"image/png", png}} << QStringList{"UTF8_STRING"} << "textTooLarge";
    QTest::newRow("huge picture") << Offers{{"image/png", ""}} << QStringList{"image/png"} << "imageTooLarge";
    QTest::newRow("a huge file list is no reason to refuse the text")
        << Offers{{"text/uri-list", ""}, {"UTF8_STRING", "notes"}} << QStringList{"text/uri-list"} << "text:notes";
}

void ClipboardCaptureTest::copiesOverTheLimitAreRefusedUnread()
{
    QFETCH(Offers, offers);
    QFETCH(QStringList, tooLarge);
    QFETCH(QString, expected);
    FakePasteboard pasteboard;
    pasteboard.copy(offers);
    pasteboard.tooLarge = tooLarge;
    QCOMPARE(describe(ClipboardCapture::read(pasteboard)), expected);
}

void ClipboardCaptureTest::writesEachKindWithTheMarkerLast_data()
{
    QTest::addColumn<ClipPayload>("payload");
    QTest::addColumn<QList<PasteboardItem>>("items");

    const PasteboardItem marker{ClipboardCapture::markerType, {}};
    const QString text = "text/plain;charset=utf-8";
    QTest::newRow("text") << ClipPayload::text(QString("caf\u00e9 ")) << QList<PasteboardItem>{
        {text, "caf\xc3\xa9 "}, marker};
    QTest::newRow("link") << ClipPayload::url("https://example.org/") << QList<PasteboardItem>{
        {text, "https://example.org/"}, {"text/uri-list", "https://example.org/"}, marker};
    QTest::newRow("mailto link: no URI list") << ClipPayload::url("MAILTO:ada@example.org")
                                              << QList<PasteboardItem>{{text, "MAILTO:ada@example.org"}, marker};
    QTest::newRow("picture under its own type") << ClipPayload::image(jpeg, "image/jpeg")
                                                << QList<PasteboardItem>{{"image/jpeg", jpeg}, marker};
}

void ClipboardCaptureTest::writesEachKindWithTheMarkerLast()
{
    QFETCH(ClipPayload, payload);
    QFETCH(QList<PasteboardItem>, items);
    QCOMPARE(ClipboardCapture::pasteboardItems(payload), items);
}

void ClipboardCaptureTest::decodesEachTextTarget_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8, one trailing NUL dropped") << "UTF8_STRING" << QByteArray("caf\xc3\xa9\0", 6)
                                                     << QString("caf\u00e9");
    QTest::newRow("Latin-1 STRING") << "STRING" << QByteArray("caf\xe9") << QString("caf\u00e9");
    QTest::newRow("Mozilla link, big-endian with a mark")
        << "text/x-moz-url" << utf16("https://a.org/\nA", QSysInfo::BigEndian, true) << "https://a.org/\nA";
    QTest::newRow("Mozilla link, little-endian without a mark")
        << "text/x-moz-url" << utf16("https://a.org/", QSysInfo::LittleEndian, false) << "https://a.org/";
    QTest::newRow("Mozilla link sent as UTF-8") << "text/x-moz-url" << QByteArray("https://a.org/") << "https://a.org/";
}

void ClipboardCaptureTest::decodesEachTextTarget()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(PasteboardContents::decodeText(type, bytes), text);
}

QTEST_GUILESS_MAIN(ClipboardCaptureTest)
#include "tst_clipboard_capture.moc"
