#include "platform/serial_executor.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

#include <pthread.h>

namespace pindle {

SerialExecutor::SerialExecutor(const char* threadName, Queued atDestruction)
    : atDestruction_(atDestruction), mailbox_(new QObject)
{
    worker_ = std::thread([this] { run(); });
    // Linux limits thread names to 15 characters.
    char name[16] = {};
    qstrncpy(name, threadName, sizeof name);
    pthread_setname_np(worker_.native_handle(), name);
}

SerialExecutor::~SerialExecutor()
{
    std::deque<std::function<void()>> unwanted;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (atDestruction_ == Queued::drop)
            unwanted.swap(jobs_);
    }
    wake_.notify_all();
    // The worker finishes the queue (within the drain deadline) and stops;
    // past the deadline it has dropped what was left.
    if (worker_.joinable())
        worker_.join();
    unwanted.clear();
    // Deleting the mailbox discards the completions still queued for it.
    delete mailbox_;
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || ended_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialExecutor::deliver(std::function<void()> call)
{
    QMetaObject::invokeMethod(mailbox_, std::move(call), Qt::QueuedConnection);
}

void SerialExecutor::waitForIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || ended_ || (jobs_.empty() && !busy_); });
}

bool SerialExecutor::drain(Deadline deadline)
{
    std::unique_lock lock(mutex_);
    if (!dropAfter_ || deadline < *dropAfter_)
        dropAfter_ = deadline;
    return idle_.wait_until(lock, deadline, [this] { return ended_ || (jobs_.empty() && !busy_); }) && !ended_;
}

bool SerialExecutor::isWorkerThread() const
{
    return std::this_thread::get_id() == worker_.get_id();
}

void SerialExecutor::run()
{
    std::deque<std::function<void()>> dropped;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_ && jobs_.empty())
                break;
            // Once the quit's time is up nothing more runs: what is still
            // queued is dropped here, so nobody waits for it.
            if (dropAfter_ && std::chrono::steady_clock::now() >= *dropAfter_) {
                ended_ = true;
                dropped.swap(jobs_);
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        try {
            job();
        } catch (const std::exception& error) {
            qWarning("A background job failed: %s", error.what());
        } catch (...) {
            qWarning("A background job failed with an unknown error.");
        }
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
    idle_.notify_all();
    if (!dropped.empty())
        qWarning("%zu background jobs were dropped at the end of the quit's time limit.", dropped.size());
    dropped.clear();
}

} // namespace pindle
