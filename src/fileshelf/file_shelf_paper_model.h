#pragma once

#include "fileshelf/file_shelf_add_result.h"
#include "fileshelf/file_shelf_item.h"
#include "fileshelf/file_shelf_picking.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class FileShelfService;

// The file shelf paper's state and actions: the selected entry, entries
// found missing, the one message under the buttons and the two-step clear.
// Every action goes to the shelf service; results become sentences in the
// program's voice. It owns the paper's two ways out to the desktop: the
// file picker and showing a file in the file manager.
//
// Main thread only. Asynchronous actions finish through their completion,
// which runs on the main thread while the model lives.
class FileShelfPaperModel : public QObject
{
    Q_OBJECT
public:
    // Shows files in the file manager; `done` tells whether anything showed
    // them (false when no file manager, nor any folder opener, answered).
    using Reveal = std::function<void(const QList<QUrl>&, std::function<void(bool shown)> done)>;
    // Starts dragging a file out of the program; `ended` runs once the drag
    // is over, or at once when none could start.
    using BeginDrag = std::function<void(const QUrl& url, std::function<void()> ended)>;

    // With no picker or reveal given, the system's own are used.
    FileShelfPaperModel(FileShelfService& service, std::unique_ptr<FileShelfPicking> picker = {}, Reveal reveal = {},
                        QObject* parent = nullptr);
    ~FileShelfPaperModel() override;

    FileShelfService& service() const { return service_; }
    FileShelfPicking& picker() const { return *picker_; }

    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    const QSet<QUuid>& unavailableIDs() const { return unavailableIDs_; }
    const std::optional<QString>& note() const { return note_; }
    bool isConfirmingClear() const { return confirmingClear_; }

    // Observed setters: they notify only when the value changes.
    void setSelectedID(std::optional<QUuid> id);
    void setUnavailableIDs(QSet<QUuid> ids);
    void setNote(std::optional<QString> note);
    void setIsConfirmingClear(bool confirming);

    // The selected entry; the first one when the selection is stale or
    // absent; none only on an empty shelf.
    std::optional<FileShelfItem> selectedItem() const;
    // Whether files can be added now (loaded, with room).
    bool canAdd() const;
    // True while the picker is open.
    bool isPicking() const { return picking_; }

    // The paper is about to show: clears the message and the armed clear,
    // repairs the selection and looks for missing files.
    void prepareToShow(std::function<void()> done = {});
    // Opens the picker when the shelf can take files, else says why.
    void chooseFilesToAdd(std::function<void()> done = {});
    void addFiles(const QList<QUrl>& urls, std::function<void(FileShelfAddResult)> done = {});
    // Asks for every entry's file, one after another, and marks the missing.
    void refreshAvailability(std::function<void()> done = {});
    // Shows the entry's file in the file manager; false when it is missing
    // or nothing could show it (each with its note).
    void revealItem(const QUuid& id, std::function<void(bool)> done = {});
    void removeItem(const QUuid& id, std::function<void()> done = {});
    // First press arms, the second clears.
    void clearShelf(std::function<void()> done = {});
    // Drags the entry's file out; done(false) when it is missing.
    void dragItemOut(const QUuid& id, BeginDrag beginDrag, std::function<void(bool)> done = {});
    void select(const QUuid& id);
    // Up (−1) or down (+1), wrapping at either end.
    void moveSelection(int step);
    void recordAccess(const FileShelfItem& item, bool opened);

    static QString cannotOpenMessage(const QString& name);
    static QString cannotShowMessage(const QString& name);
    static QString clearedMessage();

Q_SIGNALS:
    void selectedIDChanged();
    void unavailableIDsChanged();
    void noteChanged();
    void isConfirmingClearChanged();
    // Anything the paper shows changed, here or in the service.
    void changed();

private:
    void cancelPendingClear() { setIsConfirmingClear(false); }
    void refreshNext(std::shared_ptr<QList<QUuid>> ids, qsizetype next, std::shared_ptr<QSet<QUuid>> missing,
                     quint64 round, std::function<void()> done);

    FileShelfService& service_;
    std::unique_ptr<FileShelfPicking> picker_;
    Reveal reveal_;
    std::optional<QUuid> selectedID_;
    QSet<QUuid> unavailableIDs_;
    std::optional<QString> note_;
    bool confirmingClear_ = false;
    quint64 refreshRound_ = 0;
    bool picking_ = false;
};

// Why files cannot be added: the shelf is full, or not loaded.
QString shelfCannotAddMessage(bool full);

} // namespace pindle
