// How the prompter keeps up.
//
//   - a frame of a 20,000-word script: the text view painting one frame at a
//     position moving at 140 words a minute and 60 frames a second (dimming
//     of the words read included), after the one layout its width needs;
//   - recognition speed: the demo's first paragraph spoken by espeak-ng, fed
//     through the recogniser as fast as it takes it, limited to the script's
//     words; the time taken over the length of the speech is the real-time
//     factor (one core).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_prompter [--repeat N]
// Goals: frame ≤ 2 ms; recognition ≤ 0.5× real time.

#include "platform/pocket_sphinx_recognizer.h"
#include "platform/speech_audio_feed.h"
#include "prompter/prompter_controller.h"
#include "prompter/prompter_script.h"
#include "prompter/prompter_text_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

void print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.3f ms   p95 %7.3f ms   max %7.3f ms   (n=%zu)\n", what, ms[ms.size() / 2],
                ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repeat")
            repeat = std::max(1, atoi(argv[i + 1]));

    // --- Frames of a 20,000-word script.
    const QStringList paragraphs = PrompterController::demoScript().split(QStringLiteral("\n\n"));
    QString text;
    int words = 0;
    for (int i = 0; words < 20000; ++i) {
        const QString paragraph = paragraphs.at(1 + i % (paragraphs.size() - 1));
        text += paragraph + QStringLiteral("\n\n");
        words += int(paragraph.count(QLatin1Char(' ')) + 1);
    }
    QElapsedTimer timer;
    timer.start();
    PrompterScript script = PrompterScript::make(text);
    std::printf("script of %lld words cut in %.1f ms\n", static_cast<long long>(script.words.size()),
                double(timer.nsecsElapsed()) / 1e6);
    PrompterTextView view(script);
    view.resize(516, 150);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    timer.restart();
    view.render(&frame); // the layout for this width
    std::printf("first paint with layout: %.1f ms, %d lines\n", double(timer.nsecsElapsed()) / 1e6, view.lineCount());
    std::vector<double> frames;
    for (int round = 0; round < repeat; ++round) {
        for (double position = 5000 * round; position < 5000 * round + 140.0 / 60 * 10; position += 140.0 / 3600) {
            view.setPosition(position);
            frame.fill(Qt::black);
            timer.restart();
            view.render(&frame);
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    print("frame of a 20,000-word script", frames);

    // --- Recognition speed.
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty()) {
        std::printf("espeak-ng is not installed: no recognition figure\n");
        return 0;
    }
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("paragraph.wav"));
    QProcess::execute(espeak, {QStringLiteral("-w"), wav, paragraphs.at(1)});
    const QByteArray pcm = WavFileFeed::readWav(wav);
    const double seconds = double(pcm.size()) / 2 / SpeechAudioFeed::sampleRate;
    const PrompterScript demo = PrompterScript::make(PrompterController::demoScript());
    for (int general = 0; general < 2; ++general) {
        std::vector<double> factors;
        for (int round = 0; round < repeat; ++round) {
            WavFileFeed* feed = nullptr;
            PocketSphinxRecognizer recognizer({}, [wav, &feed] {
                auto made = std::make_unique<WavFileFeed>(wav);
                feed = made.get();
                return made;
            });
            recognizer.load(general ? QStringList{} : demo.words);
            // Each recognition ends at a pause; the next begins at once, until
            // the whole recording has gone through (as the follower does,
            // without its quarter-second wait).
            QStringList heard;
            quint64 task = 1;
            QObject::connect(&recognizer, &PocketSphinxRecognizer::heard,
                             [&](quint64, const QStringList& words, bool ended) {
                                 if (ended) {
                                     heard += words;
                                     recognizer.begin(++task);
                                 }
                             });
            timer.restart();
            recognizer.begin(task);
            while (feed && feed->delivered() < seconds + 1.0)
                QCoreApplication::processEvents();
            recognizer.end();
            factors.push_back(double(timer.nsecsElapsed()) / 1e9 / (seconds + 1.0));
            if (round == 0)
                std::printf("%s heard: %s\n", general ? "general model" : "script words",
                            qPrintable(heard.join(QLatin1Char(' '))));
        }
        std::sort(factors.begin(), factors.end());
        std::printf("recognition, %s: %.2fx real time (median of %zu, %.1f s of speech)\n",
                    general ? "general English model" : "script's words", factors[factors.size() / 2],
                    factors.size(), seconds);
    }
    return 0;
}
