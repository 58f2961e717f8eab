#pragma once

#include "settings/screenshot_settings.h"
#include "settings/key_binding.h"
#include "settings/settings_enums.h"
#include "settings/shortcut_action.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <array>
#include <optional>
#include <tuple>

namespace pindle {

class UserDefaults;

// The user's choices while the program runs, over the settings file. Every
// key is read once at construction and normalised; from then on each setter
// stores the value and writes its key at once, and emits its change signal
// only when the value really changed. Main thread only.
//
// Keys of the same settings file that belong to others and are never touched
// here: "restingPosition", "restingPositionByDisplay", "keepAwakeHoldsLid",
// "prompterWordsPerMinute", "prompterFollowsVoice", "prompterDemoAdded",
// "agentUsageOn", "agentTypesReplies", "automaticUpdateChecks".
class AppSettings : public QObject
{
    Q_OBJECT
public:
    // Actions without an entry have their shortcut turned off.
    using Shortcuts = QMap<ShortcutAction, KeyBinding>;

    // Loading writes only "clipboardRecording", and only when it was missing
    // or unreadable.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);

    UserDefaults& defaults() const { return defaults_; }

    // "summonShortcut", "clipboardShortcut", …: the action's case name and
    // "Shortcut". It holds the binding's stored text, or "disabled".
    static QString shortcutKey(ShortcutAction action);
    // The history sizes the user can choose; anything else counts as 100.
    static constexpr std::array<qint64, 5> clipboardMaxItemsChoices{25, 50, 100, 200, 500};
    static constexpr qint64 defaultClipboardMaxItems = 100;
    static qint64 normalizedClipboardMaxItems(qint64 value);
    // The ignore list of a new user: Linux password managers, by the
    // WM_CLASS of their windows. The clipboard monitor compares each entry,
    // ignoring case, with the active window's WM_CLASS (instance and class)
    // and its desktop-file id (without ".desktop"), so either form may be
    // added to the list.
    static QStringList defaultClipboardIgnoredApps();
    // The alert sounds the agent notices can play, by their stored names; the
    // empty name rings the system bell.
    static QStringList alertSoundNames();

    const Shortcuts& shortcuts() const { return shortcuts_; }
    // Writes only the keys of the actions whose binding changed.
    void setShortcuts(const Shortcuts& shortcuts);

    DisplayPreference displayPreference() const { return displayPreference_; }
    void setDisplayPreference(DisplayPreference value);

    ClipboardRecording clipboardRecording() const { return clipboardRecording_; }
    void setClipboardRecording(ClipboardRecording value);

    // Stored as given. Reading the file at start and retention take a value
    // outside the choices as 100, so no value can make retention delete
    // every clip.
    qint64 clipboardMaxItems() const { return clipboardMaxItems_; }
    void setClipboardMaxItems(qint64 value);

    ClipboardRetentionPeriod clipboardRetention() const { return clipboardRetention_; }
    void setClipboardRetention(ClipboardRetentionPeriod value);

    const QStringList& clipboardIgnoredApps() const { return clipboardIgnoredApps_; }
    void setClipboardIgnoredApps(const QStringList& value);

    ClipboardReturnAction clipboardReturnAction() const { return clipboardReturnAction_; }
    void setClipboardReturnAction(ClipboardReturnAction value);

    bool clipboardClosesAfterCopy() const { return clipboardClosesAfterCopy_; }
    void setClipboardClosesAfterCopy(bool value);

    bool clipboardShowsCopied() const { return clipboardShowsCopied_; }
    void setClipboardShowsCopied(bool value);

    CaptureMode screenshotDefaultMode() const { return screenshotDefaultMode_; }
    void setScreenshotDefaultMode(CaptureMode value);

    ScreenshotDestination screenshotDestination() const { return screenshotDestination_; }
    void setScreenshotDestination(ScreenshotDestination value);

    ScreenshotSaveLocation screenshotSaveLocation() const { return screenshotSaveLocation_; }
    void setScreenshotSaveLocation(ScreenshotSaveLocation value);

    ScreenshotAfterSelection screenshotAfterSelection() const { return screenshotAfterSelection_; }
    void setScreenshotAfterSelection(ScreenshotAfterSelection value);

    // The saved reference to the screenshot folder; nothing removes the key.
    const std::optional<QByteArray>& screenshotFolderBookmark() const { return screenshotFolderBookmark_; }
    void setScreenshotFolderBookmark(const std::optional<QByteArray>& value);
    // Stores and writes without notifying (a refreshed reference to the same
    // folder is no change for anyone watching).
    void storeScreenshotFolderBookmark(const std::optional<QByteArray>& value);

    bool screenshotPermissionRequested() const { return screenshotPermissionRequested_; }
    void setScreenshotPermissionRequested(bool value);

    bool hasSeenWelcome() const { return hasSeenWelcome_; }
    void setHasSeenWelcome(bool value);

    bool livingNotchEnabled() const { return livingNotchEnabled_; }
    void setLivingNotchEnabled(bool value);

    bool virtualNotchEnabled() const { return virtualNotchEnabled_; }
    void setVirtualNotchEnabled(bool value);

    bool agentsAtNotch() const { return agentsAtNotch_; }
    void setAgentsAtNotch(bool value);

    bool agentCards() const { return agentCards_; }
    void setAgentCards(bool value);

    bool agentSound() const { return agentSound_; }
    void setAgentSound(bool value);

    // A name from alertSoundNames(), or empty for the system bell. Written as given;
    // an unknown name reads as the default at the next start.
    const QString& agentAsksSound() const { return agentAsksSound_; }
    void setAgentAsksSound(const QString& value);

    const QString& agentDoneSound() const { return agentDoneSound_; }
    void setAgentDoneSound(const QString& value);

Q_SIGNALS:
    void shortcutsChanged();
    void displayPreferenceChanged();
    void clipboardRecordingChanged();
    void clipboardMaxItemsChanged();
    void clipboardRetentionChanged();
    void clipboardIgnoredAppsChanged();
    void clipboardReturnActionChanged();
    void clipboardClosesAfterCopyChanged();
    void clipboardShowsCopiedChanged();
    void screenshotDefaultModeChanged();
    void screenshotDestinationChanged();
    void screenshotSaveLocationChanged();
    void screenshotAfterSelectionChanged();
    void screenshotFolderBookmarkChanged();
    void screenshotPermissionRequestedChanged();
    void hasSeenWelcomeChanged();
    void livingNotchEnabledChanged();
    void virtualNotchEnabledChanged();
    void agentsAtNotchChanged();
    void agentCardsChanged();
    void agentSoundChanged();
    void agentAsksSoundChanged();
    void agentDoneSoundChanged();

private:
    struct Table;
    void load();
    template <typename T>
    void assign(T& field, const T& value, const QString& key, void (AppSettings::*changed)());
    void write(const QString& key, const QVariant& value);

    UserDefaults& defaults_;

    Shortcuts shortcuts_;
    DisplayPreference displayPreference_ = DisplayPreference::pointerDisplay;
    ClipboardRecording clipboardRecording_ = ClipboardRecording::recording;
    qint64 clipboardMaxItems_ = defaultClipboardMaxItems;
    ClipboardRetentionPeriod clipboardRetention_ = ClipboardRetentionPeriod::sevenDays;
    QStringList clipboardIgnoredApps_;
    ClipboardReturnAction clipboardReturnAction_ = ClipboardReturnAction::copy;
    bool clipboardClosesAfterCopy_ = true;
    bool clipboardShowsCopied_ = true;
    CaptureMode screenshotDefaultMode_ = CaptureMode::area;
    ScreenshotDestination screenshotDestination_ = ScreenshotDestination::copy;
    ScreenshotSaveLocation screenshotSaveLocation_ = ScreenshotSaveLocation::askEachTime;
    ScreenshotAfterSelection screenshotAfterSelection_ = ScreenshotAfterSelection::quickAnnotate;
    std::optional<QByteArray> screenshotFolderBookmark_;
    bool screenshotPermissionRequested_ = false;
    bool hasSeenWelcome_ = false;
    bool livingNotchEnabled_ = true;
    bool virtualNotchEnabled_ = true;
    bool agentsAtNotch_ = true;
    bool agentCards_ = true;
    bool agentSound_ = false;
    QString agentAsksSound_;
    QString agentDoneSound_;
};

} // namespace pindle
