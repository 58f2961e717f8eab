/*
 * Joins a monitor that captures copies, a store that keeps them and the settings that say whether,
 * how many and how long. A captured clip goes from the monitor to record(), into the store,
 * through applyRetention() and out as a raised revision, which tells views to read again. Edits
 * such as deleting, pinning and clearing take the same way from store to revision. start() has to
 * run first: until the store has opened, updateRecording() keeps the monitor stopped. Results come
 * back through callbacks, and problems show up in status(), which is worked out anew from the
 * stored flags, the settings and the pasteboard.
 */
#include "clipboard/clipboard_service.h"

#include "clipboard/clipboard_monitor.h"
#include "clipboard/pasteboard_access.h"
#include "clipboard/system_pasteboard.h"
#include "clipboard/workspace_app_tracker.h"
#include "platform/guarded_completion.h"
#include "platform/logging.h"
#include "settings/app_settings.h"

namespace pindle {

ClipboardService::ClipboardService(std::unique_ptr<ClipboardStore> store, std::unique_ptr<PasteboardAccess> pasteboard,
                                   std::unique_ptr<FrontmostAppTracking> apps, AppSettings& settings,
                                   Scheduler& scheduler, Clock now, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      pasteboard_(std::move(pasteboard)),
      apps_(std::move(apps)),
      settings_(settings),
      now_(now ? std::move(now) : systemClock())
{
    // The settings are held weakly here: without them every app counts as
    // ignored, so nothing is recorded against the user's wishes.
    auto isIgnored = [settings = QPointer<AppSettings>(&settings)](const QString& name) {
        return !settings || ignoreListContains(settings->clipboardIgnoredApps(), name);
    };
    // The monitor gets references to the pasteboard and the tracker, not ownership, so both must
    // outlive it.
    monitor_ = std::make_unique<ClipboardMonitor>(*pasteboard_, *apps_, std::move(isIgnored), now_, scheduler);
    monitor_->setOnCapture([this](const CapturedClip& clip) {
        // The payload is copied into the callback because record() takes over its own copy of the
        // clip. onCopied_ hears of a clip only once it is stored and retention has run, so a
        // refused clip or one that arrives while paused stays unannounced.
        record(clip, this, [this, payload = clip.payload](bool recorded) {
            if (recorded && onCopied_)
                onCopied_(payload);
        });
    });
    monitor_->setOnAccessDenied([this] { setAccessDenied(true); });
    // A copy too large to record is never read whole; it is refused as the
    // store refuses one, and said the same way.
    monitor_->setOnTooLarge([](ClipboardCapture::Skip skip) {
        const auto code = skip == ClipboardCapture::Skip::textTooLarge ? ClipboardStoreError::Code::textTooLarge
                                                                        : ClipboardStoreError::Code::imageTooLarge;
        qCInfo(lcClipboard, "Clip not recorded: %s", qUtf8Printable(ClipboardStoreError::make(code).description()));
    });
    // status() reads the recording setting directly, so a change of that setting is a change of
    // status even though no field here moves.
    connect(&settings_, &AppSettings::clipboardRecordingChanged, this, &ClipboardService::statusChanged);
}

ClipboardService::~ClipboardService()
{
    // The monitor reads the pasteboard and the tracker: it goes first.
    monitor_.reset();
}

std::unique_ptr<ClipboardService> ClipboardService::makeForSystem(AppSettings& settings, Scheduler& scheduler,
                                                                  Clock now, const QString& directory)
{
    // The store comes first because the pasteboard is built with its limits, which must be read
    // before the store is moved away. The clock is copied here and moved only at its last use.
    auto store = std::make_unique<ClipboardStore>(directory, ClipboardLimits{}, now);
    auto pasteboard = std::make_unique<SystemPasteboard>(store->limits());
    return std::make_unique<ClipboardService>(std::move(store), std::move(pasteboard),
                                              WorkspaceAppTracker::makeForSystem(), settings, scheduler,
                                              std::move(now));
}

QString ClipboardService::damagedHistoryNotice()
{
    return QStringLiteral("Your clipboard history was damaged, so I started a fresh one.");
}

QString ClipboardService::newerSchemaProblem()
{
    return QStringLiteral("This history was made by a newer version of Pindle.");
}

QString ClipboardService::unavailableProblem()
{
    return QStringLiteral("Clipboard history can't be saved right now.");
}

// `done` runs whether or not the store opened and carries no error; a caller learns of failure
// from the status.
void ClipboardService::start(std::function<void()> done)
{
    store_->open(this, [this, done = std::move(done)](ClipboardStore::Result<bool> opened) {
        if (opened) {
            // A true result means the store opened but had to begin afresh, which is still a
            // success and earns only a notice.
            if (*opened)
                setNotice(damagedHistoryNotice());
            setStorageProblem(std::nullopt);
            setReady(true);
            // Ready must be set before updateRecording() looks at it, and old clips are pruned
            // before the monitor starts, so recording begins on a history already brought within
            // its limits.
            applyRetention(this, [this, done] {
                updateRecording();
                if (done)
                    done();
            });
            return;
        }
        if (opened.error().code == ClipboardStoreError::Code::newerSchema) {
            setStorageProblem(newerSchemaProblem());
        } else {
            qCCritical(lcClipboard, "Clipboard history unavailable: %s",
                       qUtf8Printable(opened.error().description()));
            setStorageProblem(unavailableProblem());
        }
        // Ready is still false here, so this call stops the monitor whatever the recording setting
        // says.
        updateRecording();
        if (done)
            done();
    });
}

void ClipboardService::record(CapturedClip clip, QObject* context, std::function<void(bool)> done)
{
    auto finish = guardedCompletion(context, std::move(done));
    // The setting is checked again for each clip, so one captured just before the user paused is
    // dropped with false and never reaches the store.
    if (settings_.clipboardRecording() != ClipboardRecording::recording) {
        finish(false);
        return;
    }
    // The store call has the service as its context and only `done` is wrapped with the caller's,
    // so the bookkeeping below belongs to the service.
    store_->insert(std::move(clip), this,
                   [this, finish](ClipboardStore::Result<ClipboardStore::InsertOutcome> inserted) {
                       if (!inserted) {
                           qCInfo(lcClipboard, "Clip not recorded: %s",
                                  qUtf8Printable(inserted.error().description()));
                           if (isStorageFailure(inserted.error()))
                               reportWriteFailure();
                           finish(false);
                           return;
                       }
                       // A successful insert proves the history can be written again, so the
                       // unavailable status goes away without a restart.
                       clearWriteFailure();
                       // Each insert may push the history past its limits. If pruning removes
                       // something, applyRetention() raises the revision itself and it rises again
                       // here, for example from 7 to 9.
                       applyRetention(this, [this, finish] {
                           bumpRevision();
                           finish(true);
                       });
                   });
}

void ClipboardService::entries(const QString& query, ClipboardFilter filter, QObject* context,
                               Completion<QList<ClipEntry>> done)
{
    // The one filter is split into two conditions for the store, a kind and a favorites-only flag,
    // and pageLimit caps how many entries come back.
    store_->page(query, kindSelected(filter), selectsFavoritesOnly(filter), pageLimit, this,
                 guardedCompletion(context, std::move(done)));
}

void ClipboardService::deleteEntry(QUuid id, QObject* context, Completion<void> done)
{
    store_->deleteEntry(id, this, [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<qint64> deleted) {
        if (!deleted) {
            finish(ClipboardStore::Result<void>::failure(deleted.error()));
            return;
        }
        // The number of deleted rows is dropped: a count of 0 also raises the revision and is
        // reported as success. The revision rises before the caller is told, so a reader woken by
        // either finds the new one.
        bumpRevision();
        finish({});
    });
}

void ClipboardService::touch(QUuid id, QObject* context, std::function<void()> done)
{
    store_->touch(id, now_(), this, [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<void>) {
        bumpRevision();
        finish();
    });
}

void ClipboardService::setPinned(bool pinned, QUuid id, QObject* context, Completion<void> done)
{
    store_->setPinned(id, pinned, this,
                      [this, pinned, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<void> written) {
                          if (!written) {
                              finish(written);
                              return;
                          }
                          // Pinning needs no cleanup, so it finishes at once; only unpinning goes
                          // through retention first.
                          if (pinned) {
                              bumpRevision();
                              finish({});
                              return;
                          }
                          // An entry that is no longer pinned may be past the limits.
                          applyRetention(this, [this, finish] {
                              bumpRevision();
                              finish({});
                          });
                      });
}

void ClipboardService::setFavorite(bool favorite, QUuid id, QObject* context, Completion<void> done)
{
    store_->setFavorite(id, favorite, this,
                        [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<void> written) {
                            if (written)
                                bumpRevision();
                            finish(written);
                        });
}

void ClipboardService::clearUnpinned(QObject* context, Completion<void> done)
{
    store_->deleteUnpinned(this, [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<qint64> deleted) {
        if (!deleted) {
            finish(ClipboardStore::Result<void>::failure(deleted.error()));
            return;
        }
        bumpRevision();
        finish({});
    });
}

void ClipboardService::clearAll(QObject* context, Completion<void> done)
{
    store_->clearAll(this, [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<qint64> deleted) {
        if (!deleted) {
            finish(ClipboardStore::Result<void>::failure(deleted.error()));
            return;
        }
        bumpRevision();
        finish({});
    });
}

// Cleanup is best effort: a failure is logged and `done` runs all the same, so start(), record()
// and setPinned() carry on and need no error path for it.
void ClipboardService::applyRetention(QObject* context, std::function<void()> done)
{
    store_->prune(int(AppSettings::normalizedClipboardMaxItems(settings_.clipboardMaxItems())), maximumAge(settings_.clipboardRetention()), now_(), this,
                  [this, finish = guardedCompletion(context, std::move(done))](ClipboardStore::Result<qint64> removed) {
                      if (!removed)
                          qCWarning(lcClipboard, "Retention cleanup failed: %s",
                                    qUtf8Printable(removed.error().description()));
                      else if (*removed > 0)
                          bumpRevision();
                      finish();
                  });
}

void ClipboardService::updateRecording()
{
    if (isReady_ && settings_.clipboardRecording() == ClipboardRecording::recording) {
        // The flag is refreshed from the pasteboard before each start, so a denial noted earlier
        // does not linger once access is back.
        setAccessDenied(pasteboard_->isAccessDenied());
        monitor_->start();
    } else {
        monitor_->stop();
    }
}

ClipboardService::Status ClipboardService::status() const
{
    // The order sets what wins: a storage problem hides the recording setting, and access is only
    // looked at while recording is on. A paused history that failed to open therefore shows as
    // unavailable, not paused.
    if (storageProblem_)
        return Status::unavailable(*storageProblem_);
    switch (settings_.clipboardRecording()) {
    case ClipboardRecording::notStarted:
        return Status::of(Status::Kind::notStarted);
    case ClipboardRecording::paused:
        return Status::of(Status::Kind::paused);
    case ClipboardRecording::recording:
        break;
    }
    // The flag holds what the monitor last reported, while the direct question catches a denial it
    // has not reported yet.
    if (accessDenied_ || pasteboard_->isAccessDenied())
        return Status::of(Status::Kind::accessDenied);
    return Status::of(Status::Kind::recording);
}

void ClipboardService::setNotice(const std::optional<QString>& notice)
{
    if (notice_ == notice)
        return;
    notice_ = notice;
    Q_EMIT noticeChanged();
}

// Ages are in seconds: 7 days is 7 × 86,400 = 604,800, and 30 days is 2,592,000. No value means no
// age limit.
std::optional<qint64> ClipboardService::maximumAge(ClipboardRetentionPeriod period)
{
    switch (period) {
    case ClipboardRetentionPeriod::oneDay:
        return 86'400;
    case ClipboardRetentionPeriod::sevenDays:
        return 604'800;
    case ClipboardRetentionPeriod::thirtyDays:
        return 2'592'000;
    case ClipboardRetentionPeriod::unlimited:
        break;
    }
    return std::nullopt;
}

bool ClipboardService::ignoreListContains(const QStringList& ignoreList, const QString& name)
{
    static const QLatin1String suffix(".desktop");
    for (const QString& entry : ignoreList) {
        // Entries may be typed loosely: " Editor.desktop " is trimmed, loses its suffix and
        // matches "editor". The name asked about is compared as it comes, apart from case. The
        // view points into `listed`, which must stay alive until the comparison is done.
        const QString listed = entry.trimmed();
        const QStringView bare = listed.endsWith(suffix, Qt::CaseInsensitive)
                                     ? QStringView(listed).chopped(suffix.size())
                                     : QStringView(listed);
        // An entry that is blank or just ".desktop" leaves nothing to compare; without this test
        // it would match an app with an empty name.
        if (!bare.isEmpty() && bare.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool ClipboardService::isStorageFailure(const ClipboardStoreError& error)
{
    // Refusals of one clip (too large, not an image) say nothing about the
    // history; a disk or database that fails does.
    using Code = ClipboardStoreError::Code;
    return error.code == Code::storage || error.code == Code::notOpen;
}

void ClipboardService::reportWriteFailure()
{
    // Only an open history can fail to write; a history that never opened
    // already says why.
    if (!isReady_)
        return;
    // Marks the problem as one raised by a failed write, so that clearWriteFailure() takes back
    // only that kind and leaves a problem from opening alone.
    writeFailed_ = true;
    setStorageProblem(unavailableProblem());
}

void ClipboardService::clearWriteFailure()
{
    if (!writeFailed_)
        return;
    writeFailed_ = false;
    setStorageProblem(std::nullopt);
}

void ClipboardService::bumpRevision()
{
    ++revision_;
    Q_EMIT revisionChanged();
}

void ClipboardService::setStorageProblem(const std::optional<QString>& problem)
{
    if (storageProblem_ == problem)
        return;
    storageProblem_ = problem;
    // status() is derived from this field, so both signals go out, and only after the new value is
    // in place.
    Q_EMIT storageProblemChanged();
    Q_EMIT statusChanged();
}

void ClipboardService::setAccessDenied(bool denied)
{
    if (accessDenied_ == denied)
        return;
    accessDenied_ = denied;
    Q_EMIT accessDeniedChanged();
    Q_EMIT statusChanged();
}

// Unlike the two setters above, this one leaves statusChanged alone, because status() does not
// read the ready flag.
void ClipboardService::setReady(bool ready)
{
    if (isReady_ == ready)
        return;
    isReady_ = ready;
    Q_EMIT isReadyChanged();
}

} // namespace pindle
