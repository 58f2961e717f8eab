/*
 * Produces 16 kHz mono 16-bit sound for a recogniser, either live from the default microphone or
 * from a WAV file that is converted whole when its feed is made. Both feeds emit samples() from
 * their thread's event loop, so nothing arrives unless that loop runs after start() has answered
 * true. pause() ends delivery but keeps the object ready: the microphone starts its existing
 * source again, and the file carries on from its last offset.
 */
#include "platform/speech_audio_feed.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <cmath>

namespace pindle {

namespace {

// At two bytes a sample this is 64 ms of sound.
constexpr qsizetype chunkBytes = 1024 * 2; // 1024 samples

QAudioFormat recognitionFormat()
{
    QAudioFormat format;
    format.setSampleRate(SpeechAudioFeed::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

// --- Microphone

MicrophoneFeed::MicrophoneFeed() = default;

MicrophoneFeed::~MicrophoneFeed()
{
    pause();
}

bool MicrophoneFeed::hasInput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    return !device.isNull() && device.maximumChannelCount() > 0 && device.maximumSampleRate() > 0;
}

bool MicrophoneFeed::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    if (!source_) {
        source_ = std::make_unique<QAudioSource>(device, recognitionFormat());
        // pause() also brings the source to StoppedState, but without an error, so only a stop
        // that carries an error is passed on as failed().
        connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
                Q_EMIT failed();
        });
    }
    device_ = source_->start();
    if (!device_ || source_->error() != QAudio::NoError)
        return false;
    connect(device_, &QIODevice::readyRead, this, [this] {
        if (!device_)
            return;
        const QByteArray bytes = device_->readAll();
        if (!bytes.isEmpty())
            Q_EMIT samples(bytes);
    });
    return true;
}

void MicrophoneFeed::pause()
{
    // The device is borrowed from the source, so its signal is cut and the pointer cleared before
    // stop() ends its use. The next start() connects afresh.
    if (device_)
        device_->disconnect(this);
    device_ = nullptr;
    if (source_)
        source_->stop();
}

// --- WAV file

QByteArray WavFileFeed::readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return {};
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray frames;
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        // Sizes in a WAV are little-endian and count the body only, without the 8-byte chunk
        // header.
        qsizetype size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype body = at + 8;
        // Streamed WAVs leave the data size unknown (0 or all ones).
        if (id == "data" && (size == 0 || body + size > data.size()))
            size = data.size() - body;
        // Any other chunk running past the end: the file is cut short.
        if (body + size > data.size())
            break;
        // The fields sit at fixed offsets in the body: format tag at 0, channels at 2, rate at 4
        // and bits at 14. Format tag 1 is plain PCM; others are refused.
        if (id == "fmt " && size >= 16) {
            const int format = qFromLittleEndian<quint16>(data.constData() + body);
            channels = qFromLittleEndian<quint16>(data.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(data.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(data.constData() + body + 14);
            if (format != 1)
                return {};
        } else if (id == "data") {
            frames = data.mid(body, size);
        }
        // Chunks start on even offsets, so an odd body is followed by a pad byte: a 5-byte body at
        // 20 puts the next header at 26.
        at = body + size + (size & 1);
    }
    if (channels < 1 || rate < 1 || bits != 16 || frames.isEmpty())
        return {};
    // Integer division leaves out a partial last frame: 10 bytes of stereo make 2 frames. With no
    // whole frame, the result is empty.
    const qsizetype count = frames.size() / (2 * channels);
    const auto sample = [&](qsizetype frame) {
        // The channel count comes from a 16-bit field, so the sum is at most 65,535 × 32,768 in
        // size, which still fits an int.
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += qFromLittleEndian<qint16>(frames.constData() + 2 * (frame * channels + c));
        return double(sum) / channels;
    };
    const qsizetype outCount = qsizetype(double(count) * sampleRate / rate);
    QByteArray out(outCount * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < outCount; ++i) {
        // Each output sample is interpolated between its two nearest source frames. At 44,100 Hz,
        // output 1 falls at 2.75625, so it takes 24.375% of frame 2 and 75.625% of frame 3.
        const double source = double(i) * rate / sampleRate;
        const qsizetype left = std::min<qsizetype>(qsizetype(source), count - 1);
        // When upsampling, the last positions lie beyond the final frame, which then stands in for
        // its missing neighbour.
        const qsizetype right = std::min<qsizetype>(left + 1, count - 1);
        const double fraction = source - double(left);
        const double value = sample(left) * (1 - fraction) + sample(right) * fraction;
        qToLittleEndian<qint16>(qint16(std::clamp(std::lround(value), -32768L, 32767L)), out.data() + 2 * i);
    }
    return out;
}

WavFileFeed::WavFileFeed(const QString& path) : pcm_(readWav(path)), timer_(new QTimer(this))
{
    // An interval of 0 fires once per pass of the event loop, so pause() and other events still
    // get their turn between chunks.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &WavFileFeed::deliver);
}

WavFileFeed::~WavFileFeed() = default;

bool WavFileFeed::start()
{
    if (pcm_.isEmpty())
        return false;
    timer_->start();
    return true;
}

void WavFileFeed::pause()
{
    timer_->stop();
}

void WavFileFeed::deliver()
{
    QByteArray chunk;
    if (offset_ < pcm_.size())
        chunk = pcm_.mid(offset_, chunkBytes);
    // Receivers get full-size chunks even at the end: 3,000 bytes of sound go out as 2,048, then
    // 952 with 1,096 zero bytes, then zeros alone.
    if (chunk.size() < chunkBytes)
        chunk.append(QByteArray(chunkBytes - chunk.size(), '\0'));
    // Moves on past the end too, so delivered() counts the silence, and before the signal, so a
    // receiver that asks sees this chunk included.
    offset_ += chunkBytes;
    Q_EMIT samples(chunk);
}

} // namespace pindle
