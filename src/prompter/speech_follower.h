#pragma once

#include "platform/pocket_sphinx_recognizer.h"
#include "platform/scheduler.h"
#include "prompter/prompter_listening.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

namespace pindle {

// English, or the C/POSIX locale: the languages the offline model hears.
bool userSpeaksEnglish();

// What the speech follower uses of the system; tests give a recording.
struct SpeechFollowerEnvironment
{
    // Makes the sound feed, on the recognition thread.
    PocketSphinxRecognizer::FeedFactory makeFeed = [] { return std::make_unique<MicrophoneFeed>(); };
    std::function<bool()> hasInput = &MicrophoneFeed::hasInput;
    std::function<bool()> speaksEnglish = &userSpeaksEnglish;
    PocketSphinxRecognizer::Options recognizer;
};

// Voice follow on the offline recogniser: each recognition ends at the end of
// an utterance, and the next one starts a quarter of a second later, for as
// long as the prompter plays; after four endings in a row without a word it
// gives up with a sentence. Every failure is one problem for the bar. The
// recogniser and the sound run on a thread of their own; their results reach
// this object on the main thread, and a stop drops late ones.
class SpeechFollower final : public QObject, public PrompterListening
{
    Q_OBJECT
public:
    using Environment = SpeechFollowerEnvironment;

    static const QString languageText;
    static const QString unavailableText;
    static const QString noMicrophoneText;
    static const QString microphoneFailedText;
    static const QString stoppedText;

    // `vocabulary`: the script's words, which the recogniser listens for.
    SpeechFollower(Scheduler& scheduler, QStringList vocabulary, Environment environment = Environment(),
                   QObject* parent = nullptr);
    ~SpeechFollower() override;

    void start(std::function<void(const QStringList&)> onHeard,
               std::function<void(const PrompterProblem&)> onProblem) override;
    void stop() override;

    bool isListening() const { return bool(onHeard_); }
    int emptyRestarts() const { return emptyRestarts_; }

private:
    void beginRecognition();
    void tearDown();
    void receive(quint64 task, const QStringList& words, bool ended);
    void report(const PrompterProblem& problem);
    void restartSoon();
    void ensureRecognizer();

    Scheduler& scheduler_;
    QStringList vocabulary_;
    Environment environment_;
    std::function<void(const QStringList&)> onHeard_;
    std::function<void(const PrompterProblem&)> onProblem_;
    int emptyRestarts_ = 0;
    bool heardSomething_ = false;
    quint64 task_ = 0;
    bool running_ = false;
    WaitHandle restart_;
    QThread* thread_ = nullptr;
    PocketSphinxRecognizer* recognizer_ = nullptr;
    enum class Model { unloaded, loading, ready, failed } model_ = Model::unloaded;
};

} // namespace pindle
