/*
 * Runs the speech follower on recorded sound in place of a microphone, down to the words that move
 * a prompter cursor. Before the checks, espeak-ng speaks a paragraph of the demo into a WAV file,
 * and a second file is filled with silence. Listening wires such a file into a follower through
 * its Environment and collects the words and problems it reports. Results come in while the event
 * loop runs, so the checks wait with the QTRY macros after start(). The last check leaves the
 * follower out and gives broken files to the WAV reader.
 */
#include "platform/scheduler.h"
#include "platform/speech_audio_feed.h"
#include "prompter/prompter_controller.h"
#include "prompter/prompter_script.h"
#include "prompter/speech_follower.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

using namespace pindle;

namespace {

// The demo's first paragraph.
QString firstParagraph()
{
    // Blank lines part the sections and the title is section 0, so the first paragraph is section
    // 1.
    return PrompterController::demoScript().section(QStringLiteral("\n\n"), 1, 1);
}

QByteArray wavHeader(qsizetype dataBytes, int rate)
{
    // The header is a fixed 44 bytes. Each replace() below puts in as many bytes as it takes out,
    // so the offsets after it hold.
    QByteArray header(44, '\0');
    // Both helpers write little-endian, whatever the byte order of the machine.
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, header.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, header.data() + at); };
    header.replace(0, 4, "RIFF");
    // Counts what follows this field: 32000 bytes of samples give 32036, in a file of 32044 bytes.
    put32(4, quint32(36 + dataBytes));
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, quint32(rate));
    // Bytes per second for one channel of two-byte samples: a rate of 16000 gives 32000.
    put32(28, quint32(rate * 2));
    put16(32, 2);
    put16(34, 16);
    header.replace(36, 4, "data");
    put32(40, quint32(dataBytes));
    return header;
}

struct Listening
{
    // Declared before the follower that is built on it, so it is destroyed after the follower.
    SystemScheduler scheduler;
    std::unique_ptr<SpeechFollower> follower;
    QList<QStringList> heard;
    QList<PrompterProblem> problems;
    bool offMainThread = false;

    Listening(const QString& wav, const QStringList& vocabulary, SpeechFollower::Environment environment = {})
    {
        // These three replace whatever the caller set. Only the rest of the environment, such as
        // the recognizer settings, gets through to the follower.
        environment.makeFeed = [wav] { return std::make_unique<WavFileFeed>(wav); };
        environment.hasInput = [] { return true; };
        environment.speaksEnglish = [] { return true; };
        follower = std::make_unique<SpeechFollower>(scheduler, vocabulary, std::move(environment));
    }

    void start()
    {
        // The callbacks hold the address of this Listening, so it must stay where it is once
        // started.
        follower->start(
            [this](const QStringList& words) {
                offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
                heard << words;
            },
            [this](const PrompterProblem& problem) { problems << problem; });
    }
};

} // namespace

class SpeechFollowerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aSpokenParagraphMovesTheCursor();
    void silenceEndsWithTheStopMessage();
    void stopDropsLateResults();
    void problemsBeforeListening_data();
    void problemsBeforeListening();
    void cutShortRecordingsAreRefused_data();
    void cutShortRecordingsAreRefused();

private:
    QTemporaryDir folder_;
    QString spoken_;
    QString silence_;
};

void SpeechFollowerTest::initTestCase()
{
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    // A skip in initTestCase() keeps the other checks from running too, even those that need no
    // speech.
    if (espeak.isEmpty())
        QSKIP("espeak-ng is not installed (scripts/lib.sh lists it for the tests)");
    spoken_ = folder_.filePath(QStringLiteral("paragraph.wav"));
    QProcess speak;
    speak.start(espeak, {QStringLiteral("-w"), spoken_, firstParagraph()});
    QVERIFY(speak.waitForFinished(30000));
    QCOMPARE(speak.exitCode(), 0);
    // An exit code of 0 does not show that the file can be read, so it is read once before the
    // checks depend on it.
    QVERIFY(!WavFileFeed::readWav(spoken_).isEmpty());

    silence_ = folder_.filePath(QStringLiteral("silence.wav"));
    QFile file(silence_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One second of sound: 16000 samples of two bytes each, and signed samples of zero are
    // silence.
    const QByteArray samples(16000 * 2, '\0');
    file.write(wavHeader(samples.size(), 16000) + samples);
}

void SpeechFollowerTest::aSpokenParagraphMovesTheCursor()
{
    const PrompterScript script = PrompterScript::make(PrompterController::demoScript());
    QStringList vocabulary = script.words;
    // Adds the words as they are written, such as "Hello" beside "hello". A word already in its
    // normal form is then listed twice. The tracker below gets only the normal forms.
    for (const TextRange& range : script.ranges)
        vocabulary << script.text.mid(range.location, range.length);
    Listening listening(spoken_, vocabulary);
    PrompterTracker tracker{script.words, 0};
    // The paragraph starts after the title's three words.
    const int paragraphWords = int(PrompterScript::make(firstParagraph()).words.size());
    // Passing the middle is enough, so a few misheard words do not fail the check. For a paragraph
    // of 40 words the cursor would have to go past 23.
    const int middle = 3 + paragraphWords / 2;

    listening.follower->start(
        [&](const QStringList& words) {
            listening.heard << words;
            tracker.advance(words);
        },
        [&](const PrompterProblem& problem) { listening.problems << problem; });
    // A problem ends the wait as well, so a failure shows its message at once and not after a full
    // minute.
    QTRY_VERIFY_WITH_TIMEOUT(tracker.cursor > middle || !listening.problems.isEmpty(), 60000);
    // value(0) gives a default problem when the list is empty, where first() would read past its
    // end.
    QVERIFY2(listening.problems.isEmpty(), qPrintable(listening.problems.value(0).message));
    QVERIFY(!listening.heard.isEmpty());
    QVERIFY(!listening.offMainThread);
    // The callbacks refer to locals of this function, so the listening ends before those go away.
    listening.follower->stop();
}

void SpeechFollowerTest::silenceEndsWithTheStopMessage()
{
    SpeechFollower::Environment environment;
    // Longer than the one second of silence, and far shorter than the 30 s the check is ready to
    // wait.
    environment.recognizer.taskLimitSeconds = 1.5;
    Listening listening(silence_, {QStringLiteral("hello"), QStringLiteral("world")}, environment);
    listening.start();
    QTRY_COMPARE_WITH_TIMEOUT(listening.problems.size(), 1, 30000);
    QCOMPARE(listening.problems.first(), (PrompterProblem{SpeechFollower::stoppedText, std::nullopt}));
    QVERIFY(listening.heard.isEmpty());
    QVERIFY(!listening.follower->isListening());
}

void SpeechFollowerTest::stopDropsLateResults()
{
    Listening listening(spoken_, PrompterScript::make(firstParagraph()).words);
    listening.start();
    QTRY_VERIFY_WITH_TIMEOUT(!listening.heard.isEmpty(), 60000);
    listening.follower->stop();
    const qsizetype count = listening.heard.size();
    // Runs the event loop, so a result already queued at stop() would arrive now and change the
    // count.
    QTest::qWait(300);
    QCOMPARE(listening.heard.size(), count);
    // A stop asked for by the caller is not reported as a problem.
    QVERIFY(listening.problems.isEmpty());
}

void SpeechFollowerTest::problemsBeforeListening_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("no input device") << "no input" << SpeechFollower::noMicrophoneText;
    QTest::newRow("another language") << "language" << SpeechFollower::languageText;
    QTest::newRow("no model") << "model" << SpeechFollower::unavailableText;
    QTest::newRow("the sound cannot start") << "feed" << SpeechFollower::microphoneFailedText;
}

void SpeechFollowerTest::problemsBeforeListening()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    SpeechFollower::Environment environment;
    Listening listening(spoken_, {QStringLiteral("hello")});
    environment.makeFeed = [this, situation]() -> std::unique_ptr<SpeechAudioFeed> {
        return std::make_unique<WavFileFeed>(situation == QLatin1String("feed") ? QStringLiteral("/nonexistent.wav")
                                                                                 : spoken_);
    };
    environment.hasInput = [situation] { return situation != QLatin1String("no input"); };
    environment.speaksEnglish = [situation] { return situation != QLatin1String("language"); };
    // Nothing creates this folder, so no model can be found in it.
    if (situation == QLatin1String("model"))
        environment.recognizer.modelFolder = folder_.filePath(QStringLiteral("no-model"));
    // The constructor of Listening overwrites the feed and both answers, so the follower is built
    // again from this row's environment. Each row has one thing wrong and the rest in order, which
    // ties the message to its cause.
    listening.follower = std::make_unique<SpeechFollower>(listening.scheduler, QStringList{QStringLiteral("hello")},
                                                          environment);
    listening.start();
    QTRY_COMPARE_WITH_TIMEOUT(listening.problems.size(), 1, 30000);
    QCOMPARE(listening.problems.first().message, message);
    QCOMPARE(listening.problems.first().pane, std::nullopt);
    QVERIFY(!listening.follower->isListening());
}

void SpeechFollowerTest::cutShortRecordingsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A complete file of 52 bytes, 44 of header and 8 of samples, from which the rows take the
    // beginning.
    const QByteArray whole = wavHeader(8, 16000) + QByteArray(8, '\0');
    // The format chunk names 16 bytes, but the file ends 4 bytes into it.
    QTest::newRow("format cut short") << whole.left(12 + 8 + 4);
    // Twelve bytes hold RIFF, the size and WAVE, with no chunk after them.
    QTest::newRow("header only") << whole.left(12);
    // The size bytes read as 0x7fffffff in little-endian order, the largest signed 32-bit number,
    // so adding an offset to it in 32 bits would overflow.
    QTest::newRow("chunk size past the end") << whole.left(12) + QByteArray("fmt \xff\xff\xff\x7f", 8);
}

void SpeechFollowerTest::cutShortRecordingsAreRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = folder_.filePath(QStringLiteral("cut.wav"));
    QFile file(path);
    // The rows share one path, so each has to start from an empty file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closing writes out what QFile still holds in its buffer, before the reader opens the same
    // path.
    file.close();
    QVERIFY(WavFileFeed::readWav(path).isEmpty());
}

QTEST_GUILESS_MAIN(SpeechFollowerTest)
#include "tst_speech_follower.moc"
