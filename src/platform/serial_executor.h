#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pindle {

// One worker thread that runs jobs one at a time, in the order they were
// submitted, and hands their results back to the thread that created the
// executor (the main thread).
//
// A store owns one of these and touches its database and files only from its
// jobs, so no two operations ever overlap and no lock is needed around them.
//
// Results come back through a queued call on the main thread. Each submission
// names a context object; when that object is gone by the time the result
// arrives, the completion is dropped, so a destroyed owner is never called
// back.
//
// Queued jobs are writes the user made (a copy recorded, a clip deleted), so
// they are not thrown away when the executor goes: destroying it finishes
// every job already queued, then stops. Only a deadline given to drain()
// bounds that: once it has passed, the job running then is the last one, the
// jobs still queued are dropped (and logged), and nobody waits for them any
// more, so a quit stays bounded in time. Completions not yet delivered are
// always dropped.
class SerialExecutor
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // What destruction does with jobs still queued: a store's are the user's
    // writes and are finished; reads or conversions nobody waits for any
    // more are dropped.
    enum class Queued { finish, drop };

    // The name is given to the worker thread (visible in debuggers and top).
    explicit SerialExecutor(const char* threadName = "pindle-serial", Queued atDestruction = Queued::finish);
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Runs work() on the worker, then done(result) on the main thread while
    // the context is alive. Call from the main thread.
    template <typename R>
    void submit(QObject* context, std::function<R()> work, std::function<void(R)> done)
    {
        QPointer<QObject> guard(context);
        post([this, guard, work = std::move(work), done = std::move(done)]() mutable {
            R result = work();
            // Moved, not copied: the guard's reference count is only touched
            // on the main thread, where it was made and where it is read.
            deliver([guard = std::move(guard), done = std::move(done), result = std::move(result)]() mutable {
                if (guard && done)
                    done(std::move(result));
            });
        });
    }

    // Runs a job on the worker. Exceptions that escape it are caught and logged,
    // so one faulty job cannot take the process down.
    void post(std::function<void()> job);

    // Queues a call on the main thread; dropped when the executor is destroyed
    // before it runs. Safe from the worker.
    void deliver(std::function<void()> call);

    // Blocks the calling (main) thread until every job submitted so far has
    // run, or, past a drain deadline, until the running job has ended and
    // the rest were dropped. Completions are still delivered through the
    // event loop. For shutdown paths and benchmarks; interactive code uses
    // submit().
    void waitForIdle();

    // Blocks the calling (main) thread until every job submitted so far has
    // run, or until the deadline. Answers whether the queue ran dry. For the
    // quit: once the deadline has passed, the executor runs nothing more and
    // drops what is still queued as soon as the running job ends.
    bool drain(Deadline deadline);

    // True on the worker thread: for assertions in code that must only run there.
    bool isWorkerThread() const;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool busy_ = false;
    bool ended_ = false; // the worker stopped at the drain deadline and takes no more jobs
    Queued atDestruction_ = Queued::finish;
    std::optional<Deadline> dropAfter_; // from drain(); none: finish every job
    // Lives on the creating thread; the worker posts completions to it. It is
    // deleted only after the worker has stopped, which discards whatever is
    // still queued for it.
    QObject* mailbox_ = nullptr;
    std::thread worker_;
};

} // namespace pindle
