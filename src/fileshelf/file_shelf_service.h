#pragma once

#include "fileshelf/file_shelf_add_result.h"
#include "fileshelf/file_shelf_bookmarking.h"
#include "fileshelf/file_shelf_item.h"
#include "fileshelf/file_shelf_store.h"
#include "platform/background_work.h"
#include "platform/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

// The file shelf while the program runs: up to 50 files and folders set
// aside by the user, as bookmarks, kept in shelf.json. It loads once at
// launch, adds files without duplicates (by file identity), removes and
// clears entries, finds an entry's file again (renewing a stale bookmark)
// and saves after every change.
//
// Main thread only. Reading file facts and making or resolving bookmarks
// run beside the main thread; each step that comes back checks the live
// shelf again, since another drop or a removal may have happened meanwhile.
// Completions run on the main thread while the service lives.
class FileShelfService : public QObject
{
    Q_OBJECT
public:
    static constexpr int capacity = fileShelfCapacity;

    // An entry's file now: where it is, or nowhere.
    struct ItemStatus
    {
        bool available = false;
        QUrl url;

        static ItemStatus unavailable() { return {}; }
        static ItemStatus at(QUrl url) { return {true, std::move(url)}; }
        friend bool operator==(const ItemStatus& a, const ItemStatus& b)
        {
            return a.available == b.available && (!a.available || a.url == b.url);
        }
    };

    // Texts the paper shows (first person, the program speaking).
    static QString damagedNotice();
    static QString newerVersionProblem();
    static QString cannotOpenProblem();
    static QString saveFailedProblem();

    FileShelfService(std::unique_ptr<FileShelfStore> store, Clock now,
                     std::shared_ptr<const FileShelfBookmarking> bookmarks = {},
                     BackgroundWork::Runner background = {}, QObject* parent = nullptr);
    ~FileShelfService() override;

    const QList<FileShelfItem>& items() const { return items_; }
    bool isReady() const { return ready_; }
    const std::optional<QString>& storageProblem() const { return storageProblem_; }
    const std::optional<QString>& notice() const { return notice_; }
    std::optional<FileShelfItem> item(const QUuid& id) const;

    FileShelfStore& store() const { return *store_; }
    const FileShelfBookmarking& bookmarks() const { return *bookmarks_; }

    // Observed setters: they notify only when the value changes.
    void setItems(QList<FileShelfItem> items);
    void setIsReady(bool ready);
    void setStorageProblem(std::optional<QString> problem);
    void setNotice(std::optional<QString> notice);

    // Loads the shelf once; later calls after success finish at once. A
    // shelf that fails to load stays unusable (and untouched) for the run.
    void load(std::function<void()> done = {});
    // Adds files in the order given; the result says where each URL went.
    // Finishes after the save of the new entries.
    void add(const QList<QUrl>& urls, std::function<void(FileShelfAddResult)> done);
    void remove(const QUuid& id, std::function<void()> done = {});
    void clear(std::function<void()> done = {});
    void itemStatus(const QUuid& id, std::function<void(ItemStatus)> done);

Q_SIGNALS:
    void itemsChanged();
    void isReadyChanged();
    void storageProblemChanged();
    void noticeChanged();

private:
    struct Prepared
    {
        enum class Verdict { ready, duplicate, full, failed };
        Verdict verdict = Verdict::failed;
        FileShelfFileInfo info;
        QByteArray bookmark;
    };
    struct Resolved
    {
        bool available = false;
        QUrl url;
        std::optional<FileShelfFileInfo> info; // renewed, with the bookmark
        QByteArray bookmark;
    };

    static QList<Prepared> prepare(const FileShelfBookmarking& bookmarks, const QList<QUrl>& urls,
                                   QList<FileShelfIdentity> known, int room);
    static Resolved resolve(const FileShelfBookmarking& bookmarks, const QByteArray& bookmark);
    void commit(const QList<QUrl>& urls, const QList<Prepared>& verdicts, std::function<void(FileShelfAddResult)> done);
    void save(std::function<void()> done);

    std::unique_ptr<FileShelfStore> store_;
    Clock now_;
    std::shared_ptr<const FileShelfBookmarking> bookmarks_;
    QList<FileShelfItem> items_;
    bool ready_ = false;
    bool loading_ = false;
    std::vector<std::function<void()>> loadWaiters_; // asked while loading
    // Looks at entries' files under way (by id and bookmark), with who waits.
    QHash<QByteArray, std::vector<std::function<void(ItemStatus)>>> resolving_;
    std::optional<QString> storageProblem_;
    std::optional<QString> notice_;
    qint64 generation_ = 0;
    BackgroundWork background_;
};

} // namespace pindle
