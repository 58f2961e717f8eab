#pragma once

#include "screenshots/screenshot_types.h"
#include "settings/screenshot_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <functional>

class QWidget;

namespace pindle {

class ScreenshotFileSystem;
class ScreenshotFolderAccess;
class ScreenshotSavePanelPresenting;

// "Screenshot 2026-03-04 at 09.05.07": the capture's time in the zone.
QString screenshotFileName(const QDateTime& capturedAt, const QTimeZone& zone = QTimeZone::systemTimeZone());

// Writes screenshots as PNG files: into the chosen folder under a dated
// name that never replaces a file (" (2)", " (3)", … up to 1000), or where
// the user says in a save panel.
class ScreenshotSaver
{
public:
    static constexpr int mostNames = 1000;

    ScreenshotSaver(ScreenshotFileSystem& fileSystem, ScreenshotFolderAccess& folder,
                    ScreenshotSavePanelPresenting& panel);
    virtual ~ScreenshotSaver() = default;

    // The suffix goes between the dated name and the extension
    // (" (edited)"). `done` runs on the main thread, possibly at once. A
    // save dialog belongs to `dialogParent` when one is given, so it stacks
    // above that window (a full-screen one included).
    // (Virtual so that callers' tests can hold its answers.)
    virtual void save(const QByteArray& png, const QDateTime& capturedAt, ScreenshotSaveLocation location,
                      const QString& suffix, std::function<void(ScreenshotSaveResult)> done,
                      QWidget* dialogParent = nullptr);

private:
    std::optional<ScreenshotSaveResult> saveIntoFolder(const QByteArray& png, const QString& base);
    void saveThroughPanel(const QByteArray& png, const QString& base, bool folderFailed,
                          std::function<void(ScreenshotSaveResult)> done, QWidget* dialogParent);

    ScreenshotFileSystem& fileSystem_;
    ScreenshotFolderAccess& folder_;
    ScreenshotSavePanelPresenting& panel_;
};

} // namespace pindle
