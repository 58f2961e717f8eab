/*
 * Translates panes to their raw text and back, and opens a pane through the desktop only if
 * privacyPaneURL() gives it an address.
 */
#include "system/privacy_settings_pane.h"

#include <QDesktopServices>

namespace pindle {

QString rawValue(PrivacySettingsPane pane)
{
    // No default label, so compilers can warn here about an unhandled pane.
    switch (pane) {
    case PrivacySettingsPane::accessibility:
        return QStringLiteral("Privacy_Accessibility");
    case PrivacySettingsPane::screenRecording:
        return QStringLiteral("Privacy_ScreenCapture");
    case PrivacySettingsPane::microphone:
        return QStringLiteral("Privacy_Microphone");
    case PrivacySettingsPane::speechRecognition:
        return QStringLiteral("Privacy_SpeechRecognition");
    case PrivacySettingsPane::privacyAndSecurity:
        break;
    }
    return QString();
}

std::optional<PrivacySettingsPane> privacySettingsPaneFromRawValue(const QString& raw)
{
    // Comparing against rawValue() keeps both directions in step. A new pane must also join
    // allPrivacySettingsPanes, or its text would not be found.
    for (const PrivacySettingsPane pane : allPrivacySettingsPanes) {
        if (rawValue(pane) == raw)
            return pane;
    }
    return std::nullopt;
}

std::optional<QUrl> privacyPaneURL(PrivacySettingsPane)
{
    return std::nullopt;
}

void openPrivacyPane(PrivacySettingsPane pane)
{
    if (const std::optional<QUrl> address = privacyPaneURL(pane))
        QDesktopServices::openUrl(*address);
}

} // namespace pindle
