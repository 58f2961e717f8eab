#pragma once

#include "platform/speech_audio_feed.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ps_decoder_s;

namespace pindle {

// Offline speech recognition with PocketSphinx and its US English model. It
// lives on a thread of its own: every call below is made on that thread
// (queue them), and its signals reach the main thread as queued calls.
//
// A recognition ("task") starts with begin(), takes the feed's sound, reports
// the words heard so far as they change, and ends at the end of an utterance
// (speech, then silence), after the task limit of sound, or when the sound
// fails; it then reports once more with `ended` set and pauses the feed.
// Given the script's words, it listens only for those (a loop of them), which
// hears far better and faster than the general English model.
class PocketSphinxRecognizer : public QObject
{
    Q_OBJECT
public:
    using FeedFactory = std::function<std::unique_ptr<SpeechAudioFeed>()>;

    struct Options
    {
        QString modelFolder = defaultModelFolder();
        double taskLimitSeconds = 60;
    };

    // Where Debian's pocketsphinx-en-us puts the model.
    static QString defaultModelFolder();

    PocketSphinxRecognizer(Options options, FeedFactory makeFeed);
    ~PocketSphinxRecognizer() override;

    // Loads the model, limited to the vocabulary when one is given; reports
    // through loaded().
    void load(const QStringList& vocabulary);
    void begin(quint64 task);
    // Ends the running task without reporting it.
    void end();

Q_SIGNALS:
    void loaded(bool ok);
    void heard(quint64 task, const QStringList& words, bool ended);
    // The sound could not be started for this task.
    void startFailed(quint64 task);

private:
    void take(const QByteArray& chunk);
    void finish();
    QStringList hypothesis() const;

    Options options_;
    FeedFactory makeFeed_;
    std::unique_ptr<SpeechAudioFeed> feed_;
    ps_decoder_s* decoder_ = nullptr;
    bool active_ = false;
    quint64 task_ = 0;
    bool heardSpeech_ = false;
    qint64 samples_ = 0;
    QStringList lastWords_;
};

} // namespace pindle
