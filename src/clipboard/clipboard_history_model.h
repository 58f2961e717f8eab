#pragma once

#include "character/clipboard_reaction.h"
#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clipboard_empty_state.h"
#include "platform/scheduler.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <deque>
#include <vector>
#include <functional>
#include <optional>

namespace pindle {

class ClipboardHistorySource;

// The one clipboard history that every list of it shows: the search text and
// filter chip, the entries listed, the selection, an armed deletion, the
// messages for the user and the thumbnails of listed images. It changes the
// history only through the clipboard service and tells the mascot what is
// worth a reaction.
//
// Each property's signal fires only when its value really changes (the
// optimistic star flip and a new focus request always notify). A refresh
// whose query or filter no longer match when its answer arrives is dropped,
// so a slow answer for "a" never replaces the list for "ab". Main thread only.
class ClipboardHistoryModel : public QObject
{
    Q_OBJECT
public:
    using EmptyState = ClipboardEmptyState;
    // Reads an image entry's thumbnail away from the main thread and hands
    // the decoded image (null when unreadable) back on the main thread,
    // unless the context is gone by then. The source's own by default.
    using ThumbnailReader = std::function<void(const ClipEntry& entry, QObject* context,
                                               std::function<void(QImage)> done)>;

    static inline const QString readFailedText = QStringLiteral("I couldn't read the clipboard history.");
    static inline const QString pinFailedText = QStringLiteral("I couldn't change that pin.");
    static inline const QString deleteFailedText = QStringLiteral("I couldn't delete that.");
    static inline const QString favoriteFailedText = QStringLiteral("I couldn't change that favorite.");

    ClipboardHistoryModel(ClipboardHistorySource& service, Scheduler& scheduler, QObject* parent = nullptr);
    ~ClipboardHistoryModel() override;

    ClipboardHistorySource& service() const { return service_; }

    const QString& query() const { return query_; }
    // A different text disarms a deletion, clears the note, sends the first
    // searching reaction of a showing and reloads at once (no debounce).
    void setQuery(const QString& query);

    ClipboardFilter filter() const { return filter_; }
    // A different filter clears the selection, the armed deletion and the
    // note, and reloads.
    void setFilter(ClipboardFilter filter);

    const QList<ClipEntry>& results() const { return results_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    bool hasLoaded() const { return hasLoaded_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& note() const { return note_; }
    // The host writes the outcome of copying or pasting an entry here.
    void setNote(const std::optional<QString>& note);
    const std::optional<QUuid>& pendingDeletionID() const { return pendingDeletionID_; }
    const QHash<QUuid, QImage>& thumbnails() const { return thumbnails_; }
    int focusRequest() const { return focusRequest_; }
    const std::optional<EmptyState>& emptyState() const { return emptyState_; }

    // Installed by the companion; reactions are dropped while it is empty.
    std::function<void(CharacterChoreography::ClipboardReaction)> onReaction;
    // How long a first delete request stays armed.
    std::chrono::milliseconds deleteConfirmationWindow{3000};

    // Loads the list for the current query and filter. `done` runs once the
    // outcome was applied or dropped. Never fails: a failure ends in
    // errorMessage. While a load is under way only the newest further
    // request waits for its turn; the ones it replaces count as dropped.
    void refresh(std::function<void()> done = {});

    // Prepares a new showing of the list: optionally back to all clips, an
    // empty search that sends no reaction, nothing selected, armed or noted,
    // focus asked for, and a reload that looks puzzled at an empty history
    // while recording.
    void beginSession(bool resetFilter);

    // The "Pinned" and "Recent" sections of the listed entries.
    QList<ClipEntry> pinnedEntries() const;
    QList<ClipEntry> recentEntries() const;

    // Starts reading an image entry's thumbnail once; views call it when the
    // row comes into view. Other kinds are ignored.
    void loadThumbnailIfNeeded(const ClipEntry& entry);
    void setThumbnailReader(ThumbnailReader reader) { thumbnailReader_ = std::move(reader); }

    // --- Single entries. An absent entry means the selected one; without a
    // selection these do nothing.
    std::optional<ClipEntry> selectedEntry() const;
    // Selects a listed entry; choosing another entry disarms a deletion.
    void select(const QUuid& id);
    // Moves the selection by the offset within the list, held to its ends;
    // always disarms a deletion.
    void moveSelection(int offset);
    // Flips the pin through the service; pinning looks approving.
    void togglePin(const std::optional<ClipEntry>& entry = std::nullopt, std::function<void()> done = {});
    // Flips the star in the list at once, then writes it after every earlier
    // star write; only the last write of a burst reloads. `done` gets whether
    // the write succeeded.
    void toggleFavorite(const std::optional<ClipEntry>& entry = std::nullopt,
                        std::function<void(bool)> done = {});
    // The first request arms the entry for deleteConfirmationWindow, a second
    // one for the same entry deletes it. `done` gets whether this request
    // went on to delete.
    void requestDelete(const std::optional<ClipEntry>& entry = std::nullopt, std::function<void(bool)> done = {});
    // Disarms an armed deletion; false when none was armed (Esc then goes on
    // to its other meanings).
    bool cancelPendingDeletion();

Q_SIGNALS:
    void queryChanged();
    void filterChanged();
    void resultsChanged();
    void selectedIDChanged();
    void hasLoadedChanged();
    void errorMessageChanged();
    void noteChanged();
    void pendingDeletionIDChanged();
    void thumbnailsChanged();
    void focusRequestChanged();
    void emptyStateChanged();

private:
    struct FavoriteWrite
    {
        quint64 serial = 0;
        QUuid id;
        bool newFlag = false;
        std::function<void(bool)> done;
    };

    struct QueuedRefresh
    {
        QString query;
        ClipboardFilter filter = ClipboardFilter::all;
        std::vector<std::function<void()>> dones;
    };

    void startLoad(std::vector<std::function<void()>> dones);
    void load(std::function<void()> done);
    void react(CharacterChoreography::ClipboardReaction reaction);
    void setResults(const QList<ClipEntry>& results);
    void setSelectedID(const std::optional<QUuid>& id);
    void setPendingDeletionID(const std::optional<QUuid>& id);
    void setErrorMessage(const std::optional<QString>& message);
    void setEmptyState(const std::optional<EmptyState>& state);
    void setHasLoaded(bool loaded);
    void moveSelectionOff(const QUuid& id);
    void startNextFavoriteWrite();

    ClipboardHistorySource& service_;
    Scheduler& scheduler_;

    QString query_;
    ClipboardFilter filter_ = ClipboardFilter::all;
    QList<ClipEntry> results_;
    std::optional<QUuid> selectedID_;
    bool hasLoaded_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> note_;
    std::optional<QUuid> pendingDeletionID_;
    QHash<QUuid, QImage> thumbnails_;
    int focusRequest_ = 0;
    std::optional<EmptyState> emptyState_;

    bool hasSearchedThisSession_ = false;
    bool loading_ = false; // a request for the list is with the service
    std::optional<QueuedRefresh> queued_;
    QSet<QUuid> loadingThumbnails_;
    WaitHandle disarmTask_;
    ThumbnailReader thumbnailReader_;

    std::deque<FavoriteWrite> favoriteQueue_;
    bool favoriteWriting_ = false;
    quint64 lastFavoriteSerial_ = 0;
};

} // namespace pindle
