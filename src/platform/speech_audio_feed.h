#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QAudioSource;
class QIODevice;
class QTimer;

namespace pindle {

// Sound for speech recognition: 16 kHz, mono, signed 16-bit samples, handed
// over in small chunks. A feed lives on the recognition thread and is made
// there; it is started for each recognition and paused between them.
class SpeechAudioFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int sampleRate = 16000;

    // False when the sound cannot be started.
    virtual bool start() = 0;
    virtual void pause() = 0;

Q_SIGNALS:
    void samples(const QByteArray& chunk);
    // The device went away or stopped with an error.
    void failed();
};

// The default microphone through Qt Multimedia.
class MicrophoneFeed final : public SpeechAudioFeed
{
    Q_OBJECT
public:
    MicrophoneFeed();
    ~MicrophoneFeed() override;
    // Whether the system has any sound input at all.
    static bool hasInput();
    bool start() override;
    void pause() override;

private:
    std::unique_ptr<QAudioSource> source_;
    QIODevice* device_ = nullptr;
};

// A recording in a WAV file (16-bit PCM, any rate and channel count; mixed to
// mono and resampled), delivered as fast as it is taken, then silence for
// ever after, as a quiet microphone would. For tests and benchmarks.
class WavFileFeed final : public SpeechAudioFeed
{
    Q_OBJECT
public:
    explicit WavFileFeed(const QString& path);
    ~WavFileFeed() override;
    // The samples read, or empty when the file is not a usable WAV.
    const QByteArray& pcm() const { return pcm_; }
    bool start() override;
    void pause() override;
    // The seconds of sound delivered so far.
    double delivered() const { return double(offset_) / 2 / sampleRate; }

    static QByteArray readWav(const QString& path);

private:
    void deliver();

    QByteArray pcm_;
    qsizetype offset_ = 0;
    QTimer* timer_;
};

} // namespace pindle
