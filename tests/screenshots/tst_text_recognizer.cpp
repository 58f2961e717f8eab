// Reading text beside the main thread within a deadline, on the workers the
// program reads with: a read stuck where the engine cannot be stopped is
// answered as timed out at its deadline, the next request is served beside
// it, and what the stuck read brings later reaches nobody.

#include "platform/tesseract_text_reader.h"
#include "screenshots/text_recognizer.h"
#include "support/await_completion.h"
#include "support/fake_scheduler.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <semaphore>

using namespace pindle;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds deadline = 20s;
// How long a worker may take to hand a finished job back before the test
// counts it as never coming: only a broken recognizer waits this out.
constexpr std::chrono::milliseconds workerGrace = 30s;

// A read that holds its worker until the test lets it go, whatever its
// stop says, as the engine does while it finds the lines of a huge picture.
struct StuckRead
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    bool stopSeen = false;

    RecognizedText run(const std::atomic_bool& stop)
    {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        stopSeen = stop.load();
        return RecognizedText{QStringLiteral("late"), false, false};
    }
    void waitUntilStarted()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// What the workers share with the test; it lives as long as the last job
// that holds it, also when a failed check leaves a read stuck.
struct Workers
{
    StuckRead stuck;
    std::counting_semaphore<8> done{0};
    std::atomic_int reads = 0;

    // The program's own workers; the test hears when a job, its hand-back
    // included, is over.
    static BackgroundWork::Runner runner(const std::shared_ptr<Workers>& shared)
    {
        return [shared, workers = TesseractTextReader::workers()](std::function<void()> job) {
            workers([job = std::move(job), shared] {
                job();
                shared->done.release();
            });
        };
    }
    bool awaitJob() { return done.try_acquire_for(workerGrace); }
};

QImage picture(QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TextRecognizerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWhatTheReadGives();
    void stuckReadEndsAtItsDeadlineAndTheNextIsServed();
    void goingAwayStopsReadsAndAnswersNobody();
};

void TextRecognizerTest::answersWhatTheReadGives()
{
    testing::FakeScheduler scheduler;
    std::chrono::milliseconds given{};
    TextRecognizer recognizer(
        [&given](const QImage& image, std::chrono::milliseconds d, const std::atomic_bool&) {
            given = d;
            return RecognizedText{image.pixel(0, 0) == qRgb(0, 0, 255) ? QStringLiteral("blue") : QString(), false,
                                  false};
        },
        scheduler, deadline, TesseractTextReader::workers());
    const RecognizedText read = testing::awaitCompletion<RecognizedText>(
        [&](QObject*, auto done) { recognizer.recognize(picture(qRgb(0, 0, 255)), done); });
    QCOMPARE(read.text, QString("blue"));
    QVERIFY(!read.timedOut);
    QCOMPARE(given, deadline);
    // The deadline of a read that came back is gone with it.
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TextRecognizerTest::stuckReadEndsAtItsDeadlineAndTheNextIsServed()
{
    testing::FakeScheduler scheduler;
    const auto w = std::make_shared<Workers>();
    const auto letGo = qScopeGuard([w] { w->stuck.release(); });
    TextRecognizer recognizer(
        [w](const QImage& image, std::chrono::milliseconds, const std::atomic_bool& stop) {
            ++w->reads;
            if (image.pixel(0, 0) == qRgb(255, 0, 0))
                return w->stuck.run(stop);
            return RecognizedText{QStringLiteral("next"), false, false};
        },
        scheduler, deadline, Workers::runner(w));

    QList<RecognizedText> first;
    recognizer.recognize(picture(qRgb(255, 0, 0)), [&first](RecognizedText read) { first << read; });
    w->stuck.waitUntilStarted();
    // A request made meanwhile waits for its turn.
    QList<RecognizedText> queued;
    recognizer.recognize(picture(qRgb(0, 255, 0)), [&queued](RecognizedText read) { queued << read; });
    scheduler.advance(deadline - 1ms);
    QCoreApplication::processEvents();
    QVERIFY(first.isEmpty());
    QCOMPARE(w->reads.load(), 1);

    scheduler.advance(1ms);
    QCOMPARE(first.size(), 1);
    QVERIFY(first.first().timedOut);
    QCOMPARE(first.first().text, QString());

    // The waiting request runs at once, beside the stuck read.
    QVERIFY(w->awaitJob());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().text, QString("next"));
    QVERIFY(!queued.first().timedOut);

    // So does a new one.
    const RecognizedText later = testing::awaitCompletion<RecognizedText>(
        [&](QObject*, auto done) { recognizer.recognize(picture(qRgb(0, 0, 255)), done); });
    QCOMPARE(later.text, QString("next"));
    QVERIFY(w->awaitJob());

    // The stuck read was asked to stop; what it brings at last is dropped.
    w->stuck.release();
    QVERIFY(w->awaitJob());
    QCoreApplication::sendPostedEvents();
    QVERIFY(w->stuck.stopSeen);
    QCOMPARE(first.size(), 1);
    QCOMPARE(queued.size(), 1);
}

void TextRecognizerTest::goingAwayStopsReadsAndAnswersNobody()
{
    testing::FakeScheduler scheduler;
    const auto w = std::make_shared<Workers>();
    const auto letGo = qScopeGuard([w] { w->stuck.release(); });
    int answers = 0;
    {
        TextRecognizer recognizer(
            [w](const QImage&, std::chrono::milliseconds, const std::atomic_bool& stop) { return w->stuck.run(stop); },
            scheduler, deadline, Workers::runner(w));
        recognizer.recognize(picture(qRgb(255, 0, 0)), [&answers](RecognizedText) { ++answers; });
        w->stuck.waitUntilStarted();
    }
    w->stuck.release();
    QVERIFY(w->awaitJob());
    QCoreApplication::sendPostedEvents();
    scheduler.advance(deadline);
    QVERIFY(w->stuck.stopSeen);
    QCOMPARE(answers, 0);
}

QTEST_MAIN(TextRecognizerTest)
#include "tst_text_recognizer.moc"
