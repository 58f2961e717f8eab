// The colour picker's logic with a sampler and a clipboard writer that the
// test answers for: cancelling, the colour's code, a second pick while one
// is under way, and a write that fails.

#include "screenshots/screenshot_clipboard_writing.h"
#include "system/hex_color.h"
#include "system/screen_color_picker.h"

#include <QtTest>

using namespace pindle;
using Code = std::optional<QString>;
using Sampled = std::optional<QColor>;

Q_DECLARE_METATYPE(Code)
Q_DECLARE_METATYPE(Sampled)
Q_DECLARE_METATYPE(std::optional<pindle::HexColor>)

namespace {

// Answers inside the call, so a pick is complete as soon as the sampler has answered. The payload
// is recorded even when the write is set to fail, which lets a test see what was attempted.
class FakeWriter final : public ScreenshotClipboardWriting
{
public:
    void copyClip(const ClipPayload& payload, const QDateTime& capturedAt, std::function<void(bool)> done) override
    {
        copied.append(payload);
        times.append(capturedAt);
        done(succeeds);
    }

    bool succeeds = true;
    QList<ClipPayload> copied;
    QList<QDateTime> times;
};

// Joins the picker to its fakes. The sampler callback holds this object's address, so a fixture
// must stay where it was built.
struct Fixture
{
    Fixture()
    {
        auto ownedWriter = std::make_shared<FakeWriter>();
        // The picker's callback shares ownership of the writer, so this plain pointer stays good
        // for as long as that callback exists.
        writer = ownedWriter.get();
        picker = std::make_unique<ScreenColorPicker>(
            [ownedWriter](const QString& text, const QDateTime& at, std::function<void(bool)> done) {
                ownedWriter->copyClip(ClipPayload::text(text), at, std::move(done));
            },
            [this](ScreenColorPicker::SampleDone done) {
                ++samples;
                // Holding the callback keeps the pick open until the test calls it with a colour
                // or with nothing.
                sampleDone = std::move(done);
            },
            [] { return now; });
    }

    // Starts a pick and keeps what it answers.
    void pick()
    {
        picker->pick([this](Code code) {
            answers.append(code);
        });
    }

    // A fixed time, so the capture time handed to the writer can be compared exactly.
    static inline const QDateTime now{QDate(2026, 3, 2), QTime(9, 30), Qt::UTC};
    FakeWriter* writer = nullptr;
    std::unique_ptr<ScreenColorPicker> picker;
    ScreenColorPicker::SampleDone sampleDone;
    int samples = 0;
    QList<Code> answers;
};

} // namespace

class ScreenColorPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesThePickedColoursCode_data();
    void copiesThePickedColoursCode();
    void secondPickWhileTheFirstWaitsShowsNothing();
    void colourBecomesAnOpaqueSRGBCode_data();
    void colourBecomesAnOpaqueSRGBCode();
};

void ScreenColorPickerTest::copiesThePickedColoursCode_data()
{
    QTest::addColumn<Sampled>("sampled");
    QTest::addColumn<bool>("writeSucceeds");
    QTest::addColumn<Code>("answer");
    // What reached the writer, which differs from the answer when the write fails.
    QTest::addColumn<Code>("copied");

    QTest::newRow("cancelled: nothing copied") << Sampled() << true << Code() << Code();
    // Channels outside 0 to 1 are clamped: 1.2 becomes FF and -0.1 becomes 00, while 0.5 * 255 =
    // 127.5 rounds up to 128, or 80.
    QTest::newRow("extended-range colour") << Sampled(QColor::fromRgbF(1.2f, 0.5f, -0.1f)) << true
                                           << Code("#FF8000") << Code("#FF8000");
    QTest::newRow("half-transparent: opacity dropped") << Sampled(QColor(0x1e, 0x90, 0xff, 128)) << true
                                                       << Code("#1E90FF") << Code("#1E90FF");
    // The code was made and offered to the writer, but the caller gets nothing because it is not
    // on the clipboard.
    QTest::newRow("the clipboard does not take it") << Sampled(QColor(Qt::black)) << false << Code()
                                                    << Code("#000000");
    // Treated like a cancelled pick: there is no code to write, so the writer is not called.
    QTest::newRow("an invalid colour") << Sampled(QColor()) << true << Code() << Code();
}

void ScreenColorPickerTest::copiesThePickedColoursCode()
{
    QFETCH(Sampled, sampled);
    QFETCH(bool, writeSucceeds);
    QFETCH(Code, answer);
    QFETCH(Code, copied);

    Fixture f;
    f.writer->succeeds = writeSucceeds;
    f.pick();
    // The sampler has been asked but has not answered, so the pick is open and the caller has
    // heard nothing.
    QVERIFY(f.picker->isPicking());
    QVERIFY(f.answers.isEmpty());
    f.sampleDone(sampled);

    QVERIFY(!f.picker->isPicking());
    // Comparing the whole list also proves that the caller was answered exactly once.
    QCOMPARE(f.answers, QList<Code>{answer});
    if (copied) {
        QCOMPARE(f.writer->copied, QList<ClipPayload>{ClipPayload::text(*copied)});
        QCOMPARE(f.writer->times, QList<QDateTime>{Fixture::now});
    } else {
        QVERIFY(f.writer->copied.isEmpty());
    }
}

void ScreenColorPickerTest::secondPickWhileTheFirstWaitsShowsNothing()
{
    Fixture f;
    f.pick();
    f.pick();
    QCOMPARE(f.samples, 1);
    // The refused pick gets its empty answer at once, and the first is still waiting.
    QCOMPARE(f.answers, QList<Code>{Code()});
    QVERIFY(f.picker->isPicking());

    f.sampleDone(QColor(0x12, 0x34, 0x56));
    // The colour goes to the first caller, so it comes second in the list.
    QCOMPARE(f.answers, (QList<Code>{Code(), Code("#123456")}));

    // Over: the next pick shows the sampler again.
    f.pick();
    QCOMPARE(f.samples, 2);
}

void ScreenColorPickerTest::colourBecomesAnOpaqueSRGBCode_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<std::optional<HexColor>>("hex");

    // 0.5 * 255 = 127.5 becomes 128.
    QTest::newRow("a half rounds away from zero") << QColor::fromRgbF(0.5f, 0.0f, 1.0f)
                                                  << std::optional(HexColor{128, 0, 255, 255});
    // The colour is converted to RGB first. Hue 0 at full saturation and value is pure red.
    QTest::newRow("a colour given as hue and saturation") << QColor::fromHsv(0, 255, 255)
                                                          << std::optional(HexColor{255, 0, 0, 255});
    // Alpha 0 is replaced by 255 and the channels are kept as they are.
    QTest::newRow("transparent is written opaque") << QColor(10, 20, 30, 0) << std::optional(HexColor{10, 20, 30, 255});
    QTest::newRow("invalid") << QColor() << std::optional<HexColor>();
}

void ScreenColorPickerTest::colourBecomesAnOpaqueSRGBCode()
{
    QFETCH(QColor, color);
    QFETCH(std::optional<HexColor>, hex);
    QCOMPARE(HexColor::fromColor(color), hex);
}

QTEST_GUILESS_MAIN(ScreenColorPickerTest)
#include "tst_screen_color_picker.moc"
