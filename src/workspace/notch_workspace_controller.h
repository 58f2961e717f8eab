#pragma once

#include "clipboard/clip_entry.h"
#include "clipboard/clipboard_returning.h"
#include "clipboard/overlay_key_command.h"
#include "clipboard/paste_environment.h"
#include "commands/command_id.h"
#include "fileshelf/file_shelf_add_result.h"
#include "platform/background_work.h"
#include "platform/scheduler.h"
#include "quicknotes/quick_note.h"
#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_types.h"
#include "workspace/network_notice.h"
#include "workspace/notch_command_row.h"
#include "workspace/notch_workspace_action.h"
#include "workspace/notch_workspace_data.h"
#include "workspace/notch_workspace_model.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class AgentCenter;
class AppSettings;
class ClipboardActionService;
class ClipboardHistoryModel;
class CommandRegistry;
class FileShelfPaperModel;
class FrameClock;
class QuickNotesPaperModel;
class QuickNotesService;
class RecentCaptures;
class ScreenshotDragSource;
class ScreenshotService;

// Joins the notch workspace to the program's services: it builds the
// snapshot every workspace view reads, performs the actions they send back,
// takes the keyboard while the workspace is open, turns what the services
// report (captures, copied text, files dropped on the notch) into notices
// and tab notes, and readies each tab's tool as it comes into view.
//
// Work that waits on a service runs through the service's completion, which
// comes back on the main thread and never once the controller is gone; the
// callbacks it hands out hold it weakly. Main thread only.
class NotchWorkspaceController : public QObject
{
    Q_OBJECT
public:
    // What it stands on. A missing model or service leaves its tab empty
    // and its actions without effect.
    struct Services
    {
        AppSettings& settings;
        CommandRegistry& commands;
        RecentCaptures& captures;
        // The paste's short waits.
        Scheduler& scheduler;
        // Drives the workspace's animations.
        FrameClock& clock;
        ClipboardHistoryModel* clipboard = nullptr;
        ClipboardActionService* clipboardActions = nullptr;
        ScreenshotService* screenshots = nullptr;
        FileShelfPaperModel* fileShelf = nullptr;
        QuickNotesPaperModel* quickNotes = nullptr;
    };

    // Made by the companion, for the whole life of the program.
    explicit NotchWorkspaceController(Services services, QObject* parent = nullptr);
    ~NotchWorkspaceController() override;

    NotchWorkspaceModel& model() { return *model_; }
    const NotchWorkspaceModel& model() const { return *model_; }
    RecentCaptures& captures() const { return services_.captures; }
    FrameClock& clock() const { return services_.clock; }

    // ---- Observed values ----
    bool isFileDragOver() const { return isFileDragOver_; }
    // Stores the value, then switches to the shelf tab during a drag.
    void setIsFileDragOver(bool over);
    // One short note per tab, cleared when the workspace stops being expanded.
    const QHash<NotchWorkspaceTab, QString>& toolNotes() const { return toolNotes_; }
    void setToolNote(NotchWorkspaceTab tab, const QString& note);
    // The particulars behind the commands tab's note (a tool's own words
    // about a failure), one click on the note away; a new note drops them.
    const QString& commandNoteDetails() const { return commandNoteDetails_; }
    void setCommandNoteDetails(const QString& details);
    // File previews of shelf items, by item id.
    const QHash<QUuid, QImage>& shelfThumbnails() const { return shelfThumbnails_; }
    // The notes and the scripts as they were when the workspace closed on
    // their tab, shown unchanged while the closing save runs.
    const std::optional<QList<QuickNote>>& closingNotes() const { return closingNotes_; }
    const std::optional<QList<QuickNote>>& closingScripts() const { return closingScripts_; }

    // ---- Set by the living notch ----
    // Makes the hosting panel take the keyboard.
    std::function<void()> takeFocus;
    // isShowing() may have changed.
    std::function<void()> onShowingChanged;
    // Gives the keyboard back to the app that had it.
    std::function<void()> giveBackFocus;
    // Whether the focused text field has selected text; whether a text
    // field has the keyboard.
    std::function<bool()> hasSelectedText = [] { return false; };
    std::function<bool()> isEditingText = [] { return false; };
    // Whether the keyboard is on a painted control of the view (a button
    // reached by Tab): Enter is that control's then.
    std::function<bool()> keyOnControl = [] { return false; };

    // ---- Set by the companion ----
    // The workspace opened.
    std::function<void()> onExpanded;
    // Runs a capture in that mode.
    std::function<void(CaptureMode)> captureScreenshot;
    // The shortcut text of each command that has one.
    std::function<QHash<CommandID, QString>()> shortcutHints = [] { return QHash<CommandID, QString>(); };
    // The shortcut that opens the command paper, and the one that wakes the
    // mascot ("Super+Shift+Space"), when they are bound and work.
    std::function<std::optional<QString>()> commandPaperShortcut = [] { return std::nullopt; };
    std::function<std::optional<QString>()> summonShortcut = [] { return std::nullopt; };

    // ---- Set by the composition root ----
    std::function<void()> takeTour = [] {};
    // Opens a capture in the annotation editor.
    std::function<void(const CapturedScreenshot&)> editCapture;
    // Opens the prompter on a script; a returned sentence says why it could not.
    std::function<std::optional<QString>(const QString& script)> playScript = [](const QString&) {
        return std::optional<QString>();
    };
    AgentCenter* agents() const { return agents_; }
    // Keeps the centre, and lets it take the keyboard back from the
    // workspace (collapsing it) before it presses keys in another app.
    void setAgents(AgentCenter* agents);
    // The prompter scripts; a placeholder that touches no file until the
    // composition root hands over the real ones.
    QuickNotesPaperModel* scripts() const { return scripts_; }
    void setScripts(std::unique_ptr<QuickNotesPaperModel> scripts);
    // Drags of recent captures out of the program.
    void setCaptureDrags(ScreenshotDragSource* drags) { captureDrags_ = drags; }

    // ---- Seams ----
    // How clips go back: over the clipboard's action service by default
    // (made on first use); tests hand in a fake. Not owned.
    void setClipboardReturning(ClipboardReturning* returning) { clipboardReturning_.set(returning); }
    // Makes a shelf file's preview away from the main thread; the image
    // (null for none) comes back on the main thread, unless the controller
    // is gone by then.
    using ShelfPreview = std::function<void(const QUrl& file, std::function<void(QImage)> done)>;
    ShelfPreview makeShelfThumbnail;
    // The preview of one file: the picture itself when it is an image of
    // sane size, else the desktop's cached thumbnail, else none. Reads the
    // file; never runs another program.
    static QImage shelfPreview(const QUrl& file);
    // The preview's size in pixels.
    static constexpr int shelfPreviewSide = 168;
    // The pause around pasting into another app.
    Scheduler::Duration pasteDelay{150};
    bool isPastingInPlace() const { return isPastingInPlace_; }
    // The app in front when the workspace last expanded: where pastes go.
    const std::optional<PasteTarget>& pasteTarget() const { return pasteTarget_; }
    // The tab whose tool was readied; none while the workspace is closed.
    const std::optional<NotchWorkspaceTab>& preparedTab() const { return preparedTab_; }

    // ---- Entry points ----
    // The snapshot every workspace view reads.
    NotchWorkspaceData makeData();
    // The latest snapshot, made again only when something it reads changed
    // since (dataChanged tells the views when to read it again).
    const NotchWorkspaceData& data();
    // The shortest time between two dataChanged: one display frame.
    static constexpr Scheduler::Duration dataChangeInterval{16};
    void perform(const NotchWorkspaceAction& action);
    // The keyboard of the expanded workspace; true when the key was used.
    bool handleKeyCommand(const OverlayKeyCommand& command);
    // Opens the commands tab on a command; pressing its shortcut again
    // while it shows closes the workspace.
    void focusCommand(const CommandID& id);
    // Opens a tab, or closes the workspace when it shows that tab already.
    void toggleTab(NotchWorkspaceTab tab);
    void collapseIfShowing();
    // Whether the workspace takes more room than the resting notch.
    bool isShowing() const;
    void showCaptureCancelled();
    // A capture now among the recent captures.
    void announceCapture(const QUuid& captureID);
    void showCaptureFailure(ScreenshotError error);
    // Text read off the screen was copied.
    void announceCopiedText(const QString& text);
    // Files dropped on the notch went to the shelf (or did not).
    void handleShelfAddResult(const FileShelfAddResult& result);
    void showShelfForFileDrag();
    // The live view's item count per tab; the open workspace grows or
    // shrinks with it.
    void updateCounts(const QHash<NotchWorkspaceTab, int>& counts);
    // A timer ended, the network changed, keep-awake went off.
    void announceAlarm(int minutes);
    void announceNetwork(const NetworkNotice& notice);
    void announceKeepAwakeOff();

    // ---- Tabs, commands and navigation ----
    void stateDidChange(NotchWorkspaceState state);
    void prepareTab(NotchWorkspaceTab tab);
    // The tab's tool follows a selection made in the workspace.
    void selectInTool(NotchWorkspaceTab tab, const QUuid& id);
    void runCommand(const CommandID& id);
    void leaveCaptureModes();
    // The row of a command among the plain rows for a query; 0 when absent.
    int indexOfCommandRow(const CommandID& id, const QString& query) const;
    // Steps back out of the tab's innermost state, else closes; always true.
    bool handleEscape();
    // Moves a tab's selection among its items, held at both ends.
    void moveSelection(NotchWorkspaceTab tab, const QList<QUuid>& ids, int offset);
    void answerWelcome(NotchWelcomeChoice choice);
    // The rows the commands tab shows now.
    QList<NotchCommandRow> commandRows() const;
    // The item ids a tab's tool shows, in its order.
    QList<QUuid> visibleItems(NotchWorkspaceTab tab);

    // ---- Clips ----
    // The listed entry with that id.
    std::optional<ClipEntry> clipWithID(const QUuid& id) const;
    // Copies the entry back and, when the settings say so, pastes it into
    // the app that was in front.
    void useClip(const ClipEntry& entry, bool keepOpen, bool pasteIfSet);
    void deliverClip(const ClipEntry& entry, const std::optional<PasteTarget>& target, bool shouldPaste, bool keepOpen);
    void pasteInPlace(const std::optional<PasteTarget>& target);
    void toggleClipPin(const ClipEntry& entry);
    void toggleClipFavorite(const ClipEntry& entry);
    void deleteClip(const QUuid& id);
    void requestClipDeletion(const ClipEntry& entry);
    // The notice after a clip went onto the clipboard.
    static NotchWorkspaceNotice copiedNotice(const ClipEntry& entry);
    static QString favoriteFailedText() { return QStringLiteral("Couldn't change that favorite"); }

    // ---- Notes, scripts, shelf and captures ----
    // The scripts on the prompter tab, else the quick notes.
    QuickNotesPaperModel* notesModelForTab() const;
    void toggleNotePin(QuickNotesPaperModel* notes, const QUuid& id);
    void deleteNote(const QUuid& id);
    void playScriptItem(const QUuid& id);
    void saveNotes(QuickNotesService& service);
    void addFiles();
    void openShelfItem(const QUuid& id);
    void removeShelfItem(const QUuid& id);
    void loadShelfThumbnail(const QUuid& id);
    void dragShelfItem(const QUuid& id, QWidget* source);
    void copyCapture(const QUuid& id);
    void saveCapture(const QUuid& id);
    void dragCapture(const QUuid& id, QWidget* source);

Q_SIGNALS:
    // Something the snapshot reads changed: the clips, notes, scripts,
    // shelf, captures, agents, settings or the controller's own values.
    // Sent at most once a frame, and only while the workspace shows;
    // changes made while it is hidden are told once it shows again.
    void dataChanged();
    void isFileDragOverChanged();
    void toolNotesChanged();
    void shelfThumbnailsChanged();
    void closingNotesChanged();
    void closingScriptsChanged();

private:
    void setToolNotes(const QHash<NotchWorkspaceTab, QString>& notes);
    void setShelfThumbnails(const QHash<QUuid, QImage>& thumbnails);
    void setClosingNotes(const std::optional<QList<QuickNote>>& notes);
    void setClosingScripts(const std::optional<QList<QuickNote>>& scripts);
    ClipboardReturning* clipboardReturning();
    const QList<CommandDescriptor>& descriptors() const;
    const QHash<CommandID, QString>& shortcutLabels();
    const std::optional<QString>& commandPaperShortcutText();
    const QList<ClipEntry>& clips();
    QList<QUuid> clipIDs();
    QList<QUuid> noteIDs(NotchWorkspaceTab tab) const;
    QList<QUuid> shelfIDs() const;
    // How far up and down move in a tab's grid: a row of cards when it
    // shows every item, else one card.
    int rowStep(NotchWorkspaceTab tab, double itemWidth) const;
    bool handleTabKey(const OverlayKeyCommand& command);
    bool handleCommandsKey(const OverlayKeyCommand& command);
    bool handleClipboardKey(const OverlayKeyCommand& command);
    bool handleNotesKey(const OverlayKeyCommand& command);
    bool handleShelfKey(const OverlayKeyCommand& command);
    bool handleCapturesKey(const OverlayKeyCommand& command);
    void finishNotesSession(QuickNotesPaperModel* notes);
    void finishShelfThumbnail(const QUuid& id, const QImage& image);
    void keepTask(WaitHandle task) { keptTasks_.keep(std::move(task)); }
    void watchDataSources();
    void watchScripts();
    void noteDataChange();
    void scheduleDataChanged();
    void sendDataChanged();
    QuickNotesPaperModel& quickNotes() const;

    Services services_;
    std::unique_ptr<NotchWorkspaceModel> model_;
    bool isFileDragOver_ = false;
    QHash<NotchWorkspaceTab, QString> toolNotes_;
    QString commandNoteDetails_;
    QHash<QUuid, QImage> shelfThumbnails_;
    QSet<QUuid> loadingShelfThumbnails_;
    std::optional<QList<QuickNote>> closingNotes_;
    std::optional<QList<QuickNote>> closingScripts_;
    bool isPastingInPlace_ = false;
    AgentCenter* agents_ = nullptr;
    QuickNotesPaperModel* scripts_ = nullptr;
    std::unique_ptr<QuickNotesPaperModel> ownScripts_;
    // Stand in for a missing notes model and for the scripts until the real
    // ones come: a notes service that is never loaded and touches no file.
    std::unique_ptr<QuickNotesService> placeholderNotes_;
    std::unique_ptr<QuickNotesPaperModel> placeholderQuickNotes_;
    std::unique_ptr<QuickNotesPaperModel> placeholderScripts_;
    std::unique_ptr<BackgroundWork> previews_;
    ScreenshotDragSource* captureDrags_ = nullptr;
    ClipboardReturningChoice clipboardReturning_;
    std::optional<PasteTarget> pasteTarget_;
    std::optional<NotchWorkspaceTab> preparedTab_;
    KeptTasks keptTasks_;
    // Snapshot parts that change seldom, made again only when their source
    // changes, so a snapshot per frame copies handles.
    mutable std::optional<QList<CommandDescriptor>> commandsCache_;
    std::optional<QList<NotchCapture>> capturesCache_;
    std::optional<QHash<QUuid, QImage>> imagesCache_;
    std::optional<QList<ClipEntry>> clipsCache_;
    // Shortcut texts come from the keyboard layout on the X server (about a
    // millisecond for all of them): read again when the workspace opens and
    // when the bindings change, not for every snapshot.
    std::optional<QHash<CommandID, QString>> shortcutLabelsCache_;
    std::optional<std::optional<QString>> commandPaperShortcutCache_;
    // The snapshot views read, and whether it (or what views were last told)
    // is behind its sources.
    std::optional<NotchWorkspaceData> data_;
    bool dataIsStale_ = true;
    bool dataChangeUntold_ = true;
    WaitHandle dataChangeWait_;
    std::optional<Scheduler::TimePoint> lastDataChange_;
    QMetaObject::Connection scriptsWatch_;
    QMetaObject::Connection scriptsProblemWatch_;
};

} // namespace pindle
