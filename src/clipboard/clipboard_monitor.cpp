#include "clipboard/clipboard_monitor.h"

#include "clipboard/frontmost_app_tracking.h"
#include "clipboard/pasteboard_access.h"

namespace pindle {

ClipboardMonitor::ClipboardMonitor(PasteboardAccess& pasteboard, FrontmostAppTracking& apps, IgnoreTest isIgnored,
                                   Clock now, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      pasteboard_(pasteboard),
      apps_(apps),
      isIgnored_(std::move(isIgnored)),
      now_(std::move(now)),
      scheduler_(scheduler),
      lastChangeCount_(pasteboard.changeCount())
{
    qRegisterMetaType<PollResult>();
    pasteboard_.setChangeHandler([this] { clipboardChanged(); });
}

ClipboardMonitor::~ClipboardMonitor()
{
    pasteboard_.setChangeHandler(nullptr);
}

void ClipboardMonitor::start()
{
    if (running_)
        return;
    running_ = true;
    lastChangeCount_ = pasteboard_.changeCount();
    apps_.note(apps_.frontmost());
    apps_.keepLatest();
    apps_.start();
}

void ClipboardMonitor::stop()
{
    running_ = false;
    nextPoll_.cancel();
    ++generation_;
    apps_.stop();
}

void ClipboardMonitor::clipboardChanged()
{
    // Never inside the change report itself: a write of ours reports before
    // its writer could mark it as ours.
    if (running_ && !nextPoll_.isPending())
        nextPoll_ = scheduler_.after(Scheduler::Duration::zero(), [this] { pollWhenDue(); });
}

void ClipboardMonitor::pollWhenDue()
{
    if (!running_ || reading_ || pasteboard_.changeCount() == lastChangeCount_)
        return;
    const Scheduler::TimePoint now = scheduler_.now();
    if (lastLook_ && now < *lastLook_ + pollInterval) {
        const auto wait = std::chrono::ceil<Scheduler::Duration>(*lastLook_ + pollInterval - now);
        nextPoll_ = scheduler_.after(wait, [this] { pollWhenDue(); });
        return;
    }
    poll();
}

ClipboardMonitor::PollResult ClipboardMonitor::poll()
{
    const qint64 count = pasteboard_.changeCount();
    if (count == lastChangeCount_)
        return PollResult::unchanged();
    if (reading_) {
        // One read at a time; this change is looked at once that one is done.
        return PollResult::reading();
    }
    lastChangeCount_ = count;
    lastLook_ = scheduler_.now();

    apps_.note(apps_.frontmost());
    const QList<ActiveApplication> recent = apps_.seen();
    apps_.keepLatest();

    const auto announce = [this](PollResult result) {
        Q_EMIT polled(result);
        return result;
    };

    if (selfWrites_.erase(count) > 0)
        return announce(PollResult::skipped(ClipboardCapture::Skip::selfWritten));

    if (pasteboard_.isAccessDenied()) {
        if (onAccessDenied_)
            onAccessDenied_();
        return announce(PollResult::accessDenied());
    }

    // An ignored app that was in front at any time since the previous poll
    // blocks the copy, whichever app it came from.
    for (const ActiveApplication& application : recent) {
        if (isIgnoredApp(application))
            return announce(PollResult::ignoredApp());
    }

    struct Pending
    {
        bool insidePoll = true;
        std::optional<PollResult> result;
    };
    auto pending = std::make_shared<Pending>();
    reading_ = true;
    const quint64 generation = generation_;
    pasteboard_.read(this, [this, pending, recent, generation](const ClipboardCapture::ReadResult& read) {
        reading_ = false;
        if (generation != generation_) {
            // Stopped meanwhile: what was read is no longer wanted, but a
            // restarted monitor may have a change waiting for this read.
            pollWhenDue();
            return;
        }
        PollResult result = finishRead(read, recent);
        if (pending->insidePoll) {
            pending->result = std::move(result);
            return;
        }
        Q_EMIT polled(result);
        // A copy made while this one was being read waits for its turn.
        pollWhenDue();
    });
    pending->insidePoll = false;
    if (pending->result)
        return announce(*pending->result);
    return PollResult::reading();
}

ClipboardMonitor::PollResult ClipboardMonitor::finishRead(const ClipboardCapture::ReadResult& read,
                                                          const QList<ActiveApplication>& recent)
{
    if (!read) {
        const ClipboardCapture::Skip skip = read.error();
        if ((skip == ClipboardCapture::Skip::textTooLarge || skip == ClipboardCapture::Skip::imageTooLarge)
            && onTooLarge_)
            onTooLarge_(skip);
        return PollResult::skipped(skip);
    }

    // The app is known only when exactly one was in front since the previous
    // poll; after a quick switch between apps nobody can tell which copied.
    std::optional<ClipSource> source;
    if (recent.size() == 1) {
        const ActiveApplication& app = recent.first();
        source = ClipSource{app.identifier, app.name.isEmpty() ? std::nullopt : std::optional<QString>(app.name)};
    }
    const CapturedClip clip{read.value(), source, now_()};
    if (onCapture_)
        onCapture_(clip);
    return PollResult::captured(clip);
}

void ClipboardMonitor::markSelfWrite(qint64 changeCount)
{
    selfWrites_.insert(changeCount);
    while (selfWrites_.size() > maxSelfWrites)
        selfWrites_.erase(selfWrites_.begin());
}

bool ClipboardMonitor::isIgnoredApp(const ActiveApplication& application) const
{
    if (!isIgnored_)
        return false;
    for (const QString& name : {application.identifier, application.wmClass, application.wmInstance}) {
        if (!name.isEmpty() && isIgnored_(name))
            return true;
    }
    return false;
}

} // namespace pindle
