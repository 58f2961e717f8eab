#include "platform/background_work.h"

#include <QMetaObject>
#include <QThreadPool>

namespace pindle {

BackgroundWork::Runner BackgroundWork::pool()
{
    return [](std::function<void()> job) {
        // Never destroyed: a worker stuck in the kernel must not hold up the
        // end of the process.
        static QThreadPool* const workers = [] {
            auto* pool = new QThreadPool;
            // Room for a few workers stuck on mounts that do not answer
            // beside the ones doing work; idle ones end after half a minute.
            pool->setMaxThreadCount(16);
            pool->setObjectName(QStringLiteral("pindle-background"));
            return pool;
        }();
        workers->start(std::move(job));
    };
}

BackgroundWork::BackgroundWork(QObject* owner, Runner runner)
    : mailbox_(std::make_shared<Mailbox>()), runner_(runner ? std::move(runner) : pool())
{
    mailbox_->owner = owner;
}

BackgroundWork::~BackgroundWork()
{
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->owner = nullptr;
}

void BackgroundWork::Mailbox::deliver(std::function<void()> call)
{
    // Posted while the owner is known to live; calls still queued when it
    // is destroyed are discarded with it.
    std::lock_guard lock(mutex);
    if (owner)
        QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection);
}

} // namespace pindle
