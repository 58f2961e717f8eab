/*
 * Records what the editor coordinator asks of its window, clipboard and saver, and queues the
 * callbacks that come with the requests. A test triggers a request, changes state while it is
 * pending, then releases the oldest callback with answer() or finish(). Those need a queued
 * callback, because takeFirst() requires a list that isn't empty.
 */
#pragma once

#include "annotation/editor/annotation_editor_coordinator.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"

#include <QList>

// Stand-ins for the editor coordinator's collaborators: answers are held
// until the test gives them, so a test can change things during a wait.
namespace pindle::test {

struct FakeWindowPresenter final : AnnotationWindowPresenting
{
    int shows = 0, fronts = 0, closes = 0, raises = 0, restores = 0;
    // Tests can also set these directly, for instance exists without visible for a hidden window.
    bool exists = false, visible = false;
    QList<DiscardReason> asked;
    QList<DiscardAnswer> answers;

    void show(const AnnotationSource&, AnnotationEditorCoordinator&) override
    {
        ++shows;
        exists = visible = true;
    }
    void bringToFront() override { ++fronts; }
    void close() override
    {
        ++closes;
        exists = visible = false;
    }
    void confirmDiscard(DiscardReason reason, DiscardAnswer answer) override
    {
        asked << reason;
        answers << std::move(answer);
    }
    void raiseConfirmation() override { ++raises; }
    bool windowExists() const override { return exists; }
    bool windowVisible() const override { return visible; }
    void restoreWindow() override
    {
        ++restores;
        visible = true;
    }
    // The callback leaves the list before it runs, so it can lead to another confirmDiscard()
    // without disturbing the queue.
    void answer(bool discard) { answers.takeFirst()(discard); }
};

struct FakeClipboardWriter final : ScreenshotClipboardWriting
{
    // Payloads stay while pending shrinks: after one finish(), payloads[1] belongs to pending[0].
    QList<ClipPayload> payloads;
    QList<std::function<void(bool)>> pending;
    void copyClip(const ClipPayload& payload, const QDateTime&, std::function<void(bool)> done) override
    {
        payloads << payload;
        pending << std::move(done);
    }
    void finish(bool copied) { pending.takeFirst()(copied); }
};

struct FakeSaver final : ScreenshotSaver
{
    // The saver's own collaborators are never reached: every save is held.
    explicit FakeSaver(ScreenshotFolderAccess& folder) : ScreenshotSaver(fileSystem, folder, panel) {}
    // This and the panel are static because the base constructor takes references to them, and
    // bases are built before a class's own members. All FakeSaver objects share them.
    static inline SystemScreenshotFileSystem fileSystem;
    struct NoPanel final : ScreenshotSavePanelPresenting
    {
        void chooseDestination(const QString&, std::function<void(std::optional<QString>)>, QWidget*) override {}
    };
    static inline NoPanel panel;
    QList<QString> suffixes;
    QList<ScreenshotSaveLocation> locations;
    QList<std::function<void(ScreenshotSaveResult)>> pending;
    QList<QWidget*> parents;
    // Each call adds one entry to all four lists; the image bytes and the time are not kept.
    void save(const QByteArray&, const QDateTime&, ScreenshotSaveLocation location, const QString& suffix,
              std::function<void(ScreenshotSaveResult)> done, QWidget* dialogParent) override
    {
        suffixes << suffix;
        parents << dialogParent;
        locations << location;
        pending << std::move(done);
    }
    void finish(const ScreenshotSaveResult& result) { pending.takeFirst()(result); }
};

} // namespace pindle::test
