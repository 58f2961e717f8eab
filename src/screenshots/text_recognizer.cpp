/*
 * Runs queued reads one after another on workers, each against a deadline. recognize() queues,
 * startNext() launches once no read is live, and end() takes whichever comes first, result or
 * deadline, telling a late one by its id. A stop flag stays in running_ until its worker's result
 * is back, so the destructor also reaches reads already given up on.
 */
#include "screenshots/text_recognizer.h"

#include <algorithm>

namespace pindle {

TextRecognizer::TextRecognizer(Read read, Scheduler& scheduler, std::chrono::milliseconds deadline,
                               BackgroundWork::Runner workers, QObject* parent)
    : QObject(parent), read_(std::move(read)), scheduler_(scheduler), deadline_(deadline),
      work_(this, std::move(workers))
{
}

TextRecognizer::~TextRecognizer()
{
    for (const auto& [id, stop] : running_)
        stop->store(true);
}

void TextRecognizer::recognize(const QImage& image, std::function<void(RecognizedText)> done)
{
    waiting_.push_back(Request{image, std::move(done)});
    startNext();
}

void TextRecognizer::startNext()
{
    if (live_ || waiting_.empty())
        return;
    Request request = std::move(waiting_.front());
    waiting_.pop_front();
    const quint64 id = nextId_++;
    auto stop = std::make_shared<std::atomic_bool>(false);
    running_.emplace_back(id, stop);
    live_ = Live{id, std::move(request.done), stop, {}};
    live_->deadline = scheduler_.after(deadline_, [this, id] {
        RecognizedText timedOut;
        timedOut.timedOut = true;
        end(id, timedOut);
    });
    work_.run<RecognizedText>(
        [read = read_, image = std::move(request.image), deadline = deadline_, stop] {
            return read(image, deadline, *stop);
        },
        [this, id](RecognizedText result) {
            // Comes before end(), whose callback may destroy this object.
            running_.erase(std::remove_if(running_.begin(), running_.end(),
                                          [id](const auto& entry) { return entry.first == id; }),
                           running_.end());
            end(id, std::move(result));
        });
}

void TextRecognizer::end(quint64 id, RecognizedText result)
{
    if (!live_ || live_->id != id)
        return; // a read given up on at its deadline
    Live ended = std::move(*live_);
    live_.reset();
    ended.deadline.cancel();
    ended.stop->store(true);
    // live_ must be empty by now, or nothing would start. The callback goes last, working from the
    // local copy, as it may call recognize() again.
    startNext();
    ended.done(std::move(result));
}

} // namespace pindle
