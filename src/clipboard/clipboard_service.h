#pragma once

#include "clipboard/captured_clip.h"
#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clipboard_status.h"
#include "clipboard/clipboard_store.h"
#include "platform/clock.h"
#include "settings/settings_enums.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class AppSettings;
class ClipboardMonitor;
class FrontmostAppTracking;
class PasteboardAccess;
class Scheduler;

// The clipboard history while the program runs: opens the clip store at
// launch and says when the history cannot be used, records what the monitor
// captures while recording is on, keeps the history within the user's size
// and age limits, serves the history views, decides when the monitor runs
// and computes the one status every clipboard view shows. Views reload when
// revision() rises.
//
// Operations that reach the store finish through a completion on the main
// thread. A completion given with a context object is dropped when that
// object is gone; none is called once the service is gone. Main thread only.
class ClipboardService : public QObject
{
    Q_OBJECT
public:
    using Status = ClipboardStatus;

    template <typename T>
    using Completion = ClipboardStore::Completion<T>;

    // One page of the history holds at most this many entries.
    static constexpr int pageLimit = 500;

    // The monitor is made here, over the pasteboard and the app tracker,
    // starting from the pasteboard's change count at this moment. The
    // service owns the store, the pasteboard, the tracker and the monitor.
    ClipboardService(std::unique_ptr<ClipboardStore> store, std::unique_ptr<PasteboardAccess> pasteboard,
                     std::unique_ptr<FrontmostAppTracking> apps, AppSettings& settings, Scheduler& scheduler,
                     Clock now, QObject* parent = nullptr);
    ~ClipboardService() override;

    // Over the clip store in `directory` (by default Pindle's "Clipboard"
    // folder), the X11 clipboard and the active window.
    static std::unique_ptr<ClipboardService> makeForSystem(AppSettings& settings, Scheduler& scheduler, Clock now,
                                                           const QString& directory = ClipboardStore::defaultDirectory());

    // The user-facing texts.
    static QString damagedHistoryNotice();
    static QString newerSchemaProblem();
    static QString unavailableProblem();

    qint64 revision() const { return revision_; }
    const std::optional<QString>& storageProblem() const { return storageProblem_; }
    const std::optional<QString>& notice() const { return notice_; }
    bool accessDenied() const { return accessDenied_; }
    bool isReady() const { return isReady_; }

    ClipboardStore& store() const { return *store_; }
    PasteboardAccess& pasteboard() const { return *pasteboard_; }
    FrontmostAppTracking& apps() const { return *apps_; }
    ClipboardMonitor& monitor() const { return *monitor_; }
    AppSettings& settings() const { return settings_; }

    // Called with the payload of each clip that the monitor captured and
    // that was recorded (never for clips recorded directly through record()).
    void setOnCopied(std::function<void(const ClipPayload&)> onCopied) { onCopied_ = std::move(onCopied); }

    // Opens the history, applies retention and starts recording when the
    // setting says so. Called once at launch.
    void start(std::function<void()> done = {});

    // Stores a clip, or moves the same content to the top; answers whether
    // it did. While recording is not on, answers false at once.
    void record(CapturedClip clip, QObject* context, std::function<void(bool)> done);

    // One page of the history for a search text and a filter.
    void entries(const QString& query, ClipboardFilter filter, QObject* context, Completion<QList<ClipEntry>> done);
    void deleteEntry(QUuid id, QObject* context, Completion<void> done);
    // Marks an entry as just used; never fails, and the revision rises
    // either way.
    void touch(QUuid id, QObject* context, std::function<void()> done);
    // Unpinning applies retention before the revision rises.
    void setPinned(bool pinned, QUuid id, QObject* context, Completion<void> done);
    void setFavorite(bool favorite, QUuid id, QObject* context, Completion<void> done);
    // Removes every entry that is neither pinned nor a favourite.
    void clearUnpinned(QObject* context, Completion<void> done);
    void clearAll(QObject* context, Completion<void> done);
    // Removes what the size and age limits no longer allow; never fails.
    void applyRetention(QObject* context = nullptr, std::function<void()> done = {});

    // Starts the monitor when the history is usable and recording is on,
    // stops it otherwise. Call right after changing the recording setting.
    void updateRecording();

    Status status() const;
    void setNotice(const std::optional<QString>& notice);

    // The retention setting as a maximum age in seconds; none for unlimited.
    static std::optional<qint64> maximumAge(ClipboardRetentionPeriod period);
    // Whether the ignore list names an app by this name: case does not
    // matter, and a desktop-file id may be listed with its ".desktop".
    static bool ignoreListContains(const QStringList& ignoreList, const QString& name);

Q_SIGNALS:
    void revisionChanged();
    void storageProblemChanged();
    void noticeChanged();
    void accessDeniedChanged();
    void isReadyChanged();
    // Whenever something the status is made of changes.
    void statusChanged();

private:
    static bool isStorageFailure(const ClipboardStoreError& error);
    // A write to an open history failed: the status says so until a later
    // write succeeds. Recording goes on meanwhile, so a freed disk or a
    // released lock heals it.
    void reportWriteFailure();
    void clearWriteFailure();
    void bumpRevision();
    void setStorageProblem(const std::optional<QString>& problem);
    void setAccessDenied(bool denied);
    void setReady(bool ready);

    std::unique_ptr<ClipboardStore> store_;
    std::unique_ptr<PasteboardAccess> pasteboard_;
    std::unique_ptr<FrontmostAppTracking> apps_;
    AppSettings& settings_;
    Clock now_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::function<void(const ClipPayload&)> onCopied_;

    qint64 revision_ = 0;
    std::optional<QString> storageProblem_;
    std::optional<QString> notice_;
    bool accessDenied_ = false;
    bool isReady_ = false;
    bool writeFailed_ = false; // storageProblem_ comes from a failed write
};

} // namespace pindle
