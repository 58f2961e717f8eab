#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pindle {

// Why a save failed.
enum class ScreenshotSaveError { diskFull, noPermission, folderUnavailable, failed };

QString screenshotSaveErrorMessage(ScreenshotSaveError error);

// How one save ended.
struct ScreenshotSaveResult
{
    enum class Kind { saved, failed, cancelled };
    Kind kind = Kind::cancelled;
    QUrl url;                                                  // saved
    ScreenshotSaveError error = ScreenshotSaveError::failed;   // failed

    static ScreenshotSaveResult saved(QUrl url) { return {Kind::saved, std::move(url)}; }
    static ScreenshotSaveResult failedWith(ScreenshotSaveError error) { return {Kind::failed, {}, error}; }
    static ScreenshotSaveResult cancelled() { return {Kind::cancelled}; }

    friend bool operator==(const ScreenshotSaveResult& a, const ScreenshotSaveResult& b)
    {
        return a.kind == b.kind && (a.kind != Kind::saved || a.url == b.url)
               && (a.kind != Kind::failed || a.error == b.error);
    }
};

// What was done with a capture: copied (when a copy was asked) and saved
// (when a save was asked).
struct ScreenshotDelivery
{
    std::optional<bool> copied;
    std::optional<ScreenshotSaveResult> save;

    friend bool operator==(const ScreenshotDelivery&, const ScreenshotDelivery&) = default;

    // "Copied to the clipboard. Saved as “…”." and the like.
    QString message() const;
};

} // namespace pindle
