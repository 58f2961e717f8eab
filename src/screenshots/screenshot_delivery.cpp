/*
 * Turns the outcome of a copy and a save into the sentences shown to the user. The copy's sentence
 * comes first and the save's second, a step that was not asked for adds nothing, and the reason
 * for a failed save comes from the error's own sentence.
 */
#include "screenshots/screenshot_delivery.h"

#include <QFileInfo>
#include <QStringList>

namespace pindle {

QString screenshotSaveErrorMessage(ScreenshotSaveError error)
{
    switch (error) {
    case ScreenshotSaveError::diskFull:
        return QStringLiteral("There isn't enough disk space to save it.");
    case ScreenshotSaveError::noPermission:
        return QStringLiteral("I'm not allowed to save there. Choose another folder.");
    case ScreenshotSaveError::folderUnavailable:
        return QStringLiteral("Your screenshot folder isn't available. Choose it again in Settings.");
    // Leaves the switch for the general sentence at the end, as a value outside the enum would.
    case ScreenshotSaveError::failed:
        break;
    }
    return QStringLiteral("I couldn't save it.");
}

QString ScreenshotDelivery::message() const
{
    QStringList parts;
    if (copied)
        parts << (*copied ? QStringLiteral("Copied to the clipboard.") : QStringLiteral("I couldn't copy it — try Copy again."));
    if (save) {
        switch (save->kind) {
        case ScreenshotSaveResult::Kind::saved:
            parts << QStringLiteral("Saved as \u201C") + QFileInfo(save->url.toLocalFile()).fileName()
                         + QStringLiteral("\u201D.");
            break;
        case ScreenshotSaveResult::Kind::failed:
            parts << screenshotSaveErrorMessage(save->error);
            break;
        case ScreenshotSaveResult::Kind::cancelled:
            parts << QStringLiteral("Not saved.");
            break;
        }
    }
    if (parts.isEmpty())
        return QStringLiteral("Here it is.");
    // A copy that worked and a save that failed with diskFull give "Copied to the clipboard. There
    // isn't enough disk space to save it."
    return parts.join(QLatin1Char(' '));
}

} // namespace pindle
