#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pindle {

// The consent panes a desktop may have for what some features need: posting
// keys into other apps, capturing the screen, the microphone and speech
// recognition. An X11 session asks for no such consent, so no pane has an
// address and opening one does nothing; callers hide their "Open Settings"
// buttons when privacyPaneURL() is empty.
enum class PrivacySettingsPane { accessibility, screenRecording, microphone, speechRecognition, privacyAndSecurity };

inline constexpr PrivacySettingsPane allPrivacySettingsPanes[] = {
    PrivacySettingsPane::accessibility, PrivacySettingsPane::screenRecording, PrivacySettingsPane::microphone,
    PrivacySettingsPane::speechRecognition, PrivacySettingsPane::privacyAndSecurity};

// "Privacy_Accessibility", "Privacy_ScreenCapture", "Privacy_Microphone",
// "Privacy_SpeechRecognition", and the empty text for the privacy page itself.
QString rawValue(PrivacySettingsPane pane);
// Exactly one of the raw values, case and all; anything else gives none.
std::optional<PrivacySettingsPane> privacySettingsPaneFromRawValue(const QString& raw);

// The pane's address: none on X11.
std::optional<QUrl> privacyPaneURL(PrivacySettingsPane pane);
// Opens the pane when it has an address; does nothing otherwise.
void openPrivacyPane(PrivacySettingsPane pane);

} // namespace pindle
