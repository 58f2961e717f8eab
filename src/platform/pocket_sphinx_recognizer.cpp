/*
 * Turns sound from a feed into words with a PocketSphinx decoder, one numbered task at a time.
 * load() must have succeeded before begin() can do anything; begin() then opens an utterance and
 * starts the feed, whose chunks arrive in take(). There the decoder's current guess is reported
 * when it changes, until finish() closes the utterance and sends the last one. The flag active_
 * tells whether an utterance is open, and chunks that come while it is false are dropped.
 */
#include "platform/pocket_sphinx_recognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace pindle {

namespace {

// Words of the vocabulary that the dictionary knows, as JSGF tokens.
QStringList knownWords(ps_decoder_t* decoder, const QStringList& vocabulary)
{
    // Letters a to z alone pass, so no word can carry a character that means something in the
    // grammar. "Don't" or "2nd" is left out.
    static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
    QStringList known;
    QSet<QString> seen;
    for (const QString& word : vocabulary) {
        const QString lower = word.toLower();
        if (seen.contains(lower) || !plain.match(lower).hasMatch())
            continue;
        seen.insert(lower);
        // Null means the dictionary lacks the word; otherwise the phone string is ours to free.
        char* phones = ps_lookup_word(decoder, lower.toUtf8().constData());
        if (phones) {
            known << lower;
            ckd_free(phones);
        }
    }
    return known;
}

} // namespace

QString PocketSphinxRecognizer::defaultModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Options options, FeedFactory makeFeed)
    : options_(std::move(options)), makeFeed_(std::move(makeFeed))
{
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // The order matters: end() still needs the decoder to close an open utterance, and the feed
    // goes before the decoder it supplies.
    end();
    feed_.reset();
    if (decoder_)
        ps_free(decoder_);
}

void PocketSphinxRecognizer::load(const QStringList& vocabulary)
{
    // A second load keeps the first model and its vocabulary; the new list is not looked at.
    if (decoder_) {
        Q_EMIT loaded(true);
        return;
    }
    const QDir folder(options_.modelFolder);
    const QByteArray hmm = QFile::encodeName(folder.filePath(QStringLiteral("en-us")));
    const QByteArray dict = QFile::encodeName(folder.filePath(QStringLiteral("cmudict-en-us.dict")));
    const QByteArray lm = QFile::encodeName(folder.filePath(QStringLiteral("en-us.lm.bin")));
    if (!QFileInfo::exists(QString::fromLocal8Bit(hmm)) || !QFileInfo::exists(QString::fromLocal8Bit(dict))) {
        Q_EMIT loaded(false);
        return;
    }
    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict", dict.constData(),
                                   "-logfn", "/dev/null", nullptr);
    if (!config) {
        Q_EMIT loaded(false);
        return;
    }
    decoder_ = ps_init(config);
    // Drops our own reference; the decoder holds one for as long as it needs the settings.
    cmd_ln_free_r(config);
    if (!decoder_) {
        Q_EMIT loaded(false);
        return;
    }
    bool searchSet = false;
    const QStringList words = knownWords(decoder_, vocabulary);
    if (!words.isEmpty()) {
        // For "hello" and "world" the rule becomes ( hello | world ) *, any number of the words in
        // any order.
        const QString grammar = QStringLiteral("#JSGF V1.0;\ngrammar script;\npublic <script> = ( ")
                                + words.join(QStringLiteral(" | ")) + QStringLiteral(" ) * ;\n");
        searchSet = ps_set_jsgf_string(decoder_, "script", grammar.toUtf8().constData()) == 0
                    && ps_set_search(decoder_, "script") == 0;
    }
    // Reached with no usable words or when the grammar was refused: the general language model
    // takes its place.
    if (!searchSet && QFileInfo::exists(QString::fromLocal8Bit(lm)))
        searchSet = ps_set_lm_file(decoder_, "general", lm.constData()) == 0 && ps_set_search(decoder_, "general") == 0;
    // A decoder without a search cannot recognise, so it is freed. The null pointer makes begin()
    // return without a signal and lets a later load() try afresh.
    if (!searchSet) {
        ps_free(decoder_);
        decoder_ = nullptr;
    }
    Q_EMIT loaded(decoder_ != nullptr);
}

void PocketSphinxRecognizer::begin(quint64 task)
{
    end();
    if (!decoder_)
        return;
    // Made at the first task and kept for later ones, so the signals are connected once and no
    // chunk arrives twice. If the factory gave nothing, the next task asks again.
    if (!feed_) {
        feed_ = makeFeed_ ? makeFeed_() : nullptr;
        if (feed_) {
            connect(feed_.get(), &SpeechAudioFeed::samples, this, &PocketSphinxRecognizer::take);
            connect(feed_.get(), &SpeechAudioFeed::failed, this, [this] {
                if (active_)
                    finish();
            });
        }
    }
    task_ = task;
    if (!feed_ || ps_start_utt(decoder_) != 0) {
        Q_EMIT startFailed(task);
        return;
    }
    // Set before the feed starts, so that sound delivered from within start() is already taken.
    active_ = true;
    heardSpeech_ = false;
    samples_ = 0;
    lastWords_.clear();
    if (!feed_->start()) {
        ps_end_utt(decoder_);
        active_ = false;
        Q_EMIT startFailed(task);
    }
}

void PocketSphinxRecognizer::end()
{
    if (!active_)
        return;
    // Cleared before the pause, so a failure the feed signals meanwhile does not report a task
    // that is being dropped.
    active_ = false;
    if (feed_)
        feed_->pause();
    ps_end_utt(decoder_);
}

QStringList PocketSphinxRecognizer::hypothesis() const
{
    // The dictionary numbers further pronunciations of a word: "read(2)" becomes "read".
    static const QRegularExpression alternative(QStringLiteral("\\(\\d+\\)$"));
    int32 score = 0;
    const char* text = ps_get_hyp(decoder_, &score);
    QStringList words;
    if (!text)
        return words;
    for (QString word : QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word.remove(alternative);
        // Drops markers for silence and noise, such as <sil> or [NOISE].
        if (!word.startsWith(QLatin1Char('<')) && !word.startsWith(QLatin1Char('[')))
            words << word;
    }
    return words;
}

void PocketSphinxRecognizer::take(const QByteArray& chunk)
{
    if (!active_)
        return;
    const auto* data = reinterpret_cast<const int16*>(chunk.constData());
    // Samples are 16 bits wide, so 3200 bytes make 1600; an odd last byte is ignored.
    const size_t count = size_t(chunk.size() / 2);
    if (ps_process_raw(decoder_, data, count, FALSE, FALSE) < 0) {
        finish();
        return;
    }
    samples_ += qint64(count);
    const bool inSpeech = ps_get_in_speech(decoder_) != 0;
    heardSpeech_ = heardSpeech_ || inSpeech;
    const QStringList words = hypothesis();
    if (words != lastWords_) {
        lastWords_ = words;
        Q_EMIT heard(task_, words, false);
    }
    // Silence before the first speech does not end the task, as heardSpeech_ is still false. The
    // limit counts samples received, not time passed, so a stalled feed does not use it up.
    if ((heardSpeech_ && !inSpeech) || samples_ >= qint64(options_.taskLimitSeconds * SpeechAudioFeed::sampleRate))
        finish();
}

void PocketSphinxRecognizer::finish()
{
    active_ = false;
    if (feed_)
        feed_->pause();
    // The utterance is closed before the guess is read, so the last report holds the decoder's
    // final result. With active_ already false, a directly connected receiver may begin the next
    // task.
    ps_end_utt(decoder_);
    Q_EMIT heard(task_, hypothesis(), true);
}

} // namespace pindle
