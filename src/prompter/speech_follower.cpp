/*
 * Keeps an offline recogniser going in rounds and hands the words it hears to a callback. start
 * stores the callbacks and calls beginRecognition, which checks that listening is possible and
 * queues the work to the recogniser's thread. Results come back as signals to receive, which
 * passes the words on and, when a round has ended, schedules the next one or gives up. A filled
 * onHeard_ is what counts as listening, and the number in task_ tells results of the current round
 * from late ones.
 */
#include "prompter/speech_follower.h"

#include <QLocale>
#include <QThread>

namespace pindle {

const QString SpeechFollower::languageText =
    QStringLiteral("This computer can't recognise speech in your language offline. Use a set speed instead.");
const QString SpeechFollower::unavailableText =
    QStringLiteral("Speech recognition isn't available right now. Use a set speed instead.");
const QString SpeechFollower::noMicrophoneText = QStringLiteral("No microphone is connected.");
const QString SpeechFollower::microphoneFailedText = QStringLiteral("The microphone couldn't be started.");
const QString SpeechFollower::stoppedText =
    QStringLiteral("Speech recognition stopped. Use a set speed, or try voice follow again.");

SpeechFollower::SpeechFollower(Scheduler& scheduler, QStringList vocabulary, Environment environment,
                               QObject* parent)
    : QObject(parent), scheduler_(scheduler), vocabulary_(std::move(vocabulary)), environment_(std::move(environment))
{
}

SpeechFollower::~SpeechFollower()
{
    // stop queues end() first, so the recogniser handles that before the deletion queued behind
    // it.
    stop();
    if (thread_) {
        // The recogniser (with its sound) goes on its own thread, then the
        // thread ends.
        QMetaObject::invokeMethod(recognizer_, [recognizer = recognizer_] { delete recognizer; },
                                  Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
}

bool userSpeaksEnglish()
{
    const QLocale::Language language = QLocale::system().language();
    return language == QLocale::English || language == QLocale::C || language == QLocale::AnyLanguage;
}

void SpeechFollower::start(std::function<void(const QStringList&)> onHeard,
                           std::function<void(const PrompterProblem&)> onProblem)
{
    stop();
    onHeard_ = std::move(onHeard);
    onProblem_ = std::move(onProblem);
    // Cleared here and when words arrive, but not in beginRecognition, so the count survives the
    // automatic restarts.
    emptyRestarts_ = 0;
    // Linux asks no one's permission for the microphone or recognition.
    beginRecognition();
}

void SpeechFollower::stop()
{
    onHeard_ = nullptr;
    onProblem_ = nullptr;
    tearDown();
}

void SpeechFollower::report(const PrompterProblem& problem)
{
    // The callback is taken out and the members cleared before it is called, so it may call start
    // again without its new callbacks being wiped afterwards.
    auto callback = std::move(onProblem_);
    onHeard_ = nullptr;
    onProblem_ = nullptr;
    tearDown();
    if (callback)
        callback(problem);
}

void SpeechFollower::ensureRecognizer()
{
    if (thread_)
        return;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("pindle-speech"));
    recognizer_ = new PocketSphinxRecognizer(environment_.recognizer, environment_.makeFeed);
    recognizer_->moveToThread(thread_);
    connect(recognizer_, &PocketSphinxRecognizer::loaded, this, [this](bool ok) {
        model_ = ok ? Model::ready : Model::failed;
        if (!ok)
            report({unavailableText, std::nullopt});
    });
    connect(recognizer_, &PocketSphinxRecognizer::heard, this,
            [this](quint64 task, const QStringList& words, bool ended) { receive(task, words, ended); });
    connect(recognizer_, &PocketSphinxRecognizer::startFailed, this, [this](quint64 task) {
        if (task == task_ && onHeard_)
            report({microphoneFailedText, std::nullopt});
    });
    thread_->start();
    // Loading is queued here before beginRecognition queues begin(), so the recogniser gets them
    // in that order.
    model_ = Model::loading;
    // The model loads on the recognition thread, never here.
    QMetaObject::invokeMethod(recognizer_, [recognizer = recognizer_, words = vocabulary_] { recognizer->load(words); },
                              Qt::QueuedConnection);
}

void SpeechFollower::beginRecognition()
{
    tearDown();
    if (!environment_.speaksEnglish()) {
        report({languageText, std::nullopt});
        return;
    }
    // A failed load is final for this object: ensureRecognizer returns early once the thread
    // exists, so the load is not tried again.
    if (model_ == Model::failed) {
        report({unavailableText, std::nullopt});
        return;
    }
    if (!environment_.hasInput()) {
        report({noMicrophoneText, std::nullopt});
        return;
    }
    ensureRecognizer();
    heardSomething_ = false;
    running_ = true;
    // tearDown raises the number too, so a first round is 1, stopping it makes 2 and the next
    // round is 3; a late result marked 1 then matches nothing.
    const quint64 task = ++task_;
    QMetaObject::invokeMethod(recognizer_, [recognizer = recognizer_, task] { recognizer->begin(task); },
                              Qt::QueuedConnection);
}

void SpeechFollower::tearDown()
{
    restart_.cancel();
    // After a round that ended by itself running_ is already false, and the pending restart is all
    // there is to cancel.
    if (!running_)
        return;
    running_ = false;
    ++task_; // whatever the old task still says is dropped
    QMetaObject::invokeMethod(recognizer_, [recognizer = recognizer_] { recognizer->end(); }, Qt::QueuedConnection);
}

void SpeechFollower::receive(quint64 task, const QStringList& words, bool ended)
{
    if (!onHeard_ || task != task_)
        return;
    if (!words.isEmpty()) {
        heardSomething_ = true;
        emptyRestarts_ = 0;
        onHeard_(words);
        if (!onHeard_)
            return; // the callback stopped us
    }
    if (!ended)
        return;
    running_ = false;
    if (!heardSomething_)
        ++emptyRestarts_;
    if (emptyRestarts_ > 3)
        report({stoppedText, std::nullopt});
    else
        restartSoon();
}

void SpeechFollower::restartSoon()
{
    // Held in restart_ so that tearDown can cancel the wait when the follower is stopped in
    // between.
    restart_ = scheduler_.after(std::chrono::milliseconds(250), [this] {
        if (onHeard_)
            beginRecognition();
    });
}

} // namespace pindle
