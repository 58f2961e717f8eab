#pragma once

#include "clipboard/captured_clip.h"
#include "clipboard/clipboard_capture.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QObject>

#include <functional>
#include <optional>
#include <set>

namespace pindle {

class FrontmostAppTracking;
class PasteboardAccess;
struct ActiveApplication;

// Notices what other apps copy while recording is on. On a change it drops
// our own writes, refuses to look when access is denied, skips copies made
// while an ignored app was in front, has the contents read and classified,
// works out which app the copy came from and hands the clip to its capture
// callback.
//
// The clipboard tells of each change, and the monitor looks (polls) only
// then, so nothing runs while nothing is copied. It looks at once at a copy
// that follows a quiet `pollInterval`; after a look, the next one waits
// until `pollInterval` has passed, so copies made in quick succession
// collapse into one look at the last of them, as a poll twice a second
// would see them.
//
// Reading another app's clipboard may take time (that app has to answer), so
// the read can finish after poll() has returned: poll() then answers
// `reading`, and the rest of the poll runs when the contents arrive. With a
// pasteboard that reads at once, a poll decides everything before it
// returns. Either way the outcome of a poll that saw a change is announced
// through polled(). Main thread only.
class ClipboardMonitor : public QObject
{
    Q_OBJECT
public:
    struct PollResult
    {
        enum class Kind {
            skipped,      // see `skip`
            captured,     // see `clip`
            unchanged,    // nothing new on the clipboard
            ignoredApp,   // an app on the ignore list was in front
            accessDenied, // the user refused access; nothing was read
            reading,      // the contents are being read; the outcome follows through polled()
        };
        Kind kind = Kind::unchanged;
        ClipboardCapture::Skip skip = ClipboardCapture::Skip::unsupported; // only for skipped
        std::optional<CapturedClip> clip;                                   // only for captured

        static PollResult skipped(ClipboardCapture::Skip reason) { return {Kind::skipped, reason, {}}; }
        static PollResult captured(CapturedClip clip) { return {Kind::captured, {}, std::move(clip)}; }
        static PollResult unchanged() { return {Kind::unchanged, {}, {}}; }
        static PollResult ignoredApp() { return {Kind::ignoredApp, {}, {}}; }
        static PollResult accessDenied() { return {Kind::accessDenied, {}, {}}; }
        static PollResult reading() { return {Kind::reading, {}, {}}; }

        bool operator==(const PollResult&) const = default;
    };

    // Whether copies made while the app with this name was in front are left
    // out. It is asked for each of an app's names: its identifier and both
    // parts of its window class.
    using IgnoreTest = std::function<bool(const QString& name)>;

    // The least time between two looks at the clipboard's contents.
    static constexpr Scheduler::Duration pollInterval{500};
    // Self-writes remembered at most; change counts only grow, so the
    // smallest is the oldest and goes first.
    static constexpr std::size_t maxSelfWrites = 16;

    // Starts from the pasteboard's change count at this moment.
    ClipboardMonitor(PasteboardAccess& pasteboard, FrontmostAppTracking& apps, IgnoreTest isIgnored, Clock now,
                     Scheduler& scheduler, QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    void setOnCapture(std::function<void(const CapturedClip&)> onCapture) { onCapture_ = std::move(onCapture); }
    void setOnAccessDenied(std::function<void()> onAccessDenied) { onAccessDenied_ = std::move(onAccessDenied); }
    // Called for a copy that was left unread because it is larger than what
    // is recorded (textTooLarge or imageTooLarge).
    void setOnTooLarge(std::function<void(ClipboardCapture::Skip)> onTooLarge) { onTooLarge_ = std::move(onTooLarge); }

    // Looks at every change from now until stopped. Whatever is on the
    // clipboard when it starts, and anything copied while stopped, is never
    // captured. Starting a running monitor does nothing.
    void start();
    // Stops looking and following apps; a read still under way is dropped.
    void stop();
    bool isRunning() const { return running_; }

    PollResult poll();

    // Remembers a change count that we produced by writing the clipboard, so
    // that the poll which sees it skips it.
    void markSelfWrite(qint64 changeCount);

    qint64 lastChangeCount() const { return lastChangeCount_; }
    const std::set<qint64>& selfWrites() const { return selfWrites_; }
    bool isReading() const { return reading_; }

Q_SIGNALS:
    // The outcome of every poll that saw a change (never `unchanged` or
    // `reading`), once it is known.
    void polled(const pindle::ClipboardMonitor::PollResult& result);

private:
    void clipboardChanged();
    // Plans the next look when the clipboard moved on since the last one.
    void pollWhenDue();
    bool isIgnoredApp(const ActiveApplication& application) const;
    PollResult finishRead(const ClipboardCapture::ReadResult& read, const QList<ActiveApplication>& recent);

    PasteboardAccess& pasteboard_;
    FrontmostAppTracking& apps_;
    IgnoreTest isIgnored_;
    Clock now_;
    Scheduler& scheduler_;
    std::function<void(const CapturedClip&)> onCapture_;
    std::function<void(ClipboardCapture::Skip)> onTooLarge_;
    std::function<void()> onAccessDenied_;
    bool running_ = false;
    WaitHandle nextPoll_;
    std::optional<Scheduler::TimePoint> lastLook_; // when a poll last saw a change
    qint64 lastChangeCount_ = 0;
    std::set<qint64> selfWrites_;
    bool reading_ = false;
    quint64 generation_ = 0; // rises at every stop, so a read started before it is dropped
};

} // namespace pindle

Q_DECLARE_METATYPE(pindle::ClipboardMonitor::PollResult)
