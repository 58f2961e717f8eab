#pragma once

#include "platform/background_work.h"
#include "platform/scheduler.h"
#include "screenshots/screen_capturing.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

// Reads the text of pictures beside the main thread, one at a time, each
// within its deadline. A read still going at its deadline is asked to stop
// and answered as timed out there and then; the next one starts at once,
// on another worker if that read has not let go of its own yet, and what
// it still brings is dropped.
class TextRecognizer : public QObject
{
    Q_OBJECT
public:
    // Runs on a worker. The whole read keeps `deadline`, counted from the
    // call, and gives up soon after `stop` turns true.
    using Read =
        std::function<RecognizedText(const QImage& image, std::chrono::milliseconds deadline, const std::atomic_bool& stop)>;

    TextRecognizer(Read read, Scheduler& scheduler, std::chrono::milliseconds deadline,
                   BackgroundWork::Runner workers = {}, QObject* parent = nullptr);
    // Reads still going are asked to stop; nobody is answered any more.
    ~TextRecognizer() override;

    // `done` runs on the main thread, once.
    void recognize(const QImage& image, std::function<void(RecognizedText)> done);

private:
    struct Request
    {
        QImage image;
        std::function<void(RecognizedText)> done;
    };
    struct Live
    {
        quint64 id = 0;
        std::function<void(RecognizedText)> done;
        std::shared_ptr<std::atomic_bool> stop;
        WaitHandle deadline;
    };

    void startNext();
    void end(quint64 id, RecognizedText result);

    Read read_;
    Scheduler& scheduler_;
    std::chrono::milliseconds deadline_;
    BackgroundWork work_;
    std::deque<Request> waiting_;
    std::optional<Live> live_;
    quint64 nextId_ = 1;
    // The stop of every read a worker still runs, the live one and those
    // given up on.
    std::vector<std::pair<quint64, std::shared_ptr<std::atomic_bool>>> running_;
};

} // namespace pindle
