#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace pindle {

// Runs work beside the main thread and hands each result back to the main
// thread through a queued call on the owner, only while the owner lives.
// Work that blocks (a stat on a hung network mount) holds one worker, never
// the interface, and never delays quitting: the workers are not waited for.
//
// The runner is a seam: by default a small pool of its own; tests hand in a
// runner that keeps the jobs until they choose to run them.
class BackgroundWork
{
public:
    using Runner = std::function<void(std::function<void()>)>;

    // The default runner: a pool of workers shared by every user of it.
    static Runner pool();

    // The owner lives on the main thread and outlives this object.
    explicit BackgroundWork(QObject* owner, Runner runner = {});
    // Results not yet delivered are dropped from here on.
    ~BackgroundWork();

    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // work() runs on a worker; done(result) runs on the main thread.
    template <typename R>
    void run(std::function<R()> work, std::function<void(R)> done)
    {
        runner_([mailbox = mailbox_, work = std::move(work), done = std::move(done)]() mutable {
            R result = work();
            mailbox->deliver([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }

private:
    struct Mailbox
    {
        std::mutex mutex;
        QObject* owner = nullptr;
        void deliver(std::function<void()> call);
    };

    std::shared_ptr<Mailbox> mailbox_;
    Runner runner_;
};

} // namespace pindle
