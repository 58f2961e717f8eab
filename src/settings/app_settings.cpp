#include "settings/app_settings.h"

#include "platform/user_defaults.h"

#include <algorithm>

namespace pindle {

namespace {

const QString kDisabled = QStringLiteral("disabled");

const QString kDisplayPreference = QStringLiteral("displayPreference");
const QString kClipboardRecording = QStringLiteral("clipboardRecording");
const QString kClipboardMaxItems = QStringLiteral("clipboardMaxItems");
const QString kClipboardRetention = QStringLiteral("clipboardRetention");
const QString kClipboardIgnoredApps = QStringLiteral("clipboardIgnoredApps");
const QString kClipboardReturnAction = QStringLiteral("clipboardReturnAction");
const QString kClipboardClosesAfterCopy = QStringLiteral("clipboardClosesAfterCopy");
const QString kClipboardShowsCopied = QStringLiteral("clipboardShowsCopied");
const QString kScreenshotDefaultMode = QStringLiteral("screenshotDefaultMode");
const QString kScreenshotDestination = QStringLiteral("screenshotDestination");
const QString kScreenshotSaveLocation = QStringLiteral("screenshotSaveLocation");
const QString kScreenshotAfterSelection = QStringLiteral("screenshotAfterSelection");
const QString kScreenshotFolderBookmark = QStringLiteral("screenshotFolderBookmark");
const QString kScreenshotPermissionRequested = QStringLiteral("screenshotPermissionRequested");
const QString kHasSeenWelcome = QStringLiteral("hasSeenWelcome");
const QString kLivingNotchEnabled = QStringLiteral("livingNotchEnabled");
const QString kVirtualNotchEnabled = QStringLiteral("virtualNotchEnabled");
const QString kAgentsAtNotch = QStringLiteral("agentsAtNotch");
const QString kAgentCards = QStringLiteral("agentCards");
const QString kAgentSound = QStringLiteral("agentSound");
const QString kAgentAsksSound = QStringLiteral("agentAsksSound");
const QString kAgentDoneSound = QStringLiteral("agentDoneSound");

const QString kDefaultAsksSound = QStringLiteral("Ping");
const QString kDefaultDoneSound = QStringLiteral("Hero");

QVariant stored(bool value)
{
    return value;
}
QVariant stored(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}
QVariant stored(const QString& value)
{
    return value;
}
QVariant stored(const QStringList& value)
{
    return value;
}
template <typename E>
    requires std::is_enum_v<E>
QVariant stored(E value)
{
    return caseName(value);
}

// A missing sound, or one we don't know, is the default; empty means none.
QString storedSound(const std::optional<QString>& value, const QString& fallback)
{
    if (!value)
        return fallback;
    if (value->isEmpty() || AppSettings::alertSoundNames().contains(*value))
        return *value;
    return fallback;
}

} // namespace

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults)
{
    load();
}

QString AppSettings::shortcutKey(ShortcutAction action)
{
    return caseName(action) + QStringLiteral("Shortcut");
}

qint64 AppSettings::normalizedClipboardMaxItems(qint64 value)
{
    const bool allowed = std::find(clipboardMaxItemsChoices.begin(), clipboardMaxItemsChoices.end(), value)
                         != clipboardMaxItemsChoices.end();
    return allowed ? value : defaultClipboardMaxItems;
}

QStringList AppSettings::defaultClipboardIgnoredApps()
{
    return {QStringLiteral("KeePassXC"), QStringLiteral("Bitwarden"), QStringLiteral("1Password"),
            QStringLiteral("Seahorse"), QStringLiteral("kwalletmanager5")};
}

QStringList AppSettings::alertSoundNames()
{
    return {QStringLiteral("Basso"), QStringLiteral("Blow"),  QStringLiteral("Bottle"),    QStringLiteral("Frog"),
            QStringLiteral("Funk"),  QStringLiteral("Glass"), QStringLiteral("Hero"),      QStringLiteral("Morse"),
            QStringLiteral("Ping"),  QStringLiteral("Pop"),   QStringLiteral("Purr"),      QStringLiteral("Sosumi"),
            QStringLiteral("Submarine"), QStringLiteral("Tink")};
}

void AppSettings::load()
{
    const UserDefaults& d = defaults_;

    for (const ShortcutAction action : allShortcutActions) {
        const auto text = d.stringValue(shortcutKey(action));
        if (text == kDisabled)
            continue;
        const auto binding = text ? KeyBinding::fromStoredText(*text) : std::nullopt;
        shortcuts_.insert(action, binding.value_or(defaultBinding(action)));
    }

    displayPreference_ = d.stringValue(kDisplayPreference) == QStringLiteral("notchedDisplay")
                             ? DisplayPreference::notchedDisplay
                             : DisplayPreference::pointerDisplay;

    if (const auto recording = caseNamed<ClipboardRecording>(d.stringValue(kClipboardRecording))) {
        clipboardRecording_ = *recording;
    } else {
        // A new user starts recording; one who has been through the welcome
        // before (and so chose once already) starts with it off.
        clipboardRecording_ = d.boolValue(kHasSeenWelcome).value_or(false) ? ClipboardRecording::notStarted
                                                                            : ClipboardRecording::recording;
        write(kClipboardRecording, stored(clipboardRecording_));
    }

    clipboardMaxItems_ = normalizedClipboardMaxItems(d.integerValue(kClipboardMaxItems).value_or(0));
    clipboardRetention_ =
        caseNamed<ClipboardRetentionPeriod>(d.stringValue(kClipboardRetention)).value_or(ClipboardRetentionPeriod::sevenDays);

    clipboardIgnoredApps_ = defaultClipboardIgnoredApps();
    if (const auto apps = d.arrayValue(kClipboardIgnoredApps)) {
        const bool allStrings = std::all_of(apps->begin(), apps->end(),
                                            [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
        if (allStrings) {
            clipboardIgnoredApps_.clear();
            for (const QVariant& app : *apps)
                clipboardIgnoredApps_.append(app.toString());
        }
    }

    clipboardReturnAction_ = d.stringValue(kClipboardReturnAction) == QStringLiteral("paste")
                                 ? ClipboardReturnAction::paste
                                 : ClipboardReturnAction::copy;
    clipboardClosesAfterCopy_ = d.boolValue(kClipboardClosesAfterCopy).value_or(true);
    clipboardShowsCopied_ = d.boolValue(kClipboardShowsCopied).value_or(true);

    screenshotDefaultMode_ = storedCaptureMode(d.stringValue(kScreenshotDefaultMode));
    screenshotDestination_ = storedScreenshotDestination(d.stringValue(kScreenshotDestination));
    screenshotSaveLocation_ = storedScreenshotSaveLocation(d.stringValue(kScreenshotSaveLocation));
    screenshotAfterSelection_ = storedScreenshotAfterSelection(d.stringValue(kScreenshotAfterSelection));
    screenshotFolderBookmark_ = d.dataValue(kScreenshotFolderBookmark);
    screenshotPermissionRequested_ = d.boolValue(kScreenshotPermissionRequested).value_or(false);
    hasSeenWelcome_ = d.boolValue(kHasSeenWelcome).value_or(false);

    livingNotchEnabled_ = d.boolValue(kLivingNotchEnabled).value_or(true);
    virtualNotchEnabled_ = d.boolValue(kVirtualNotchEnabled).value_or(true);
    agentsAtNotch_ = d.boolValue(kAgentsAtNotch).value_or(true);
    agentSound_ = d.boolValue(kAgentSound).value_or(false);
    agentAsksSound_ = storedSound(d.stringValue(kAgentAsksSound), kDefaultAsksSound);
    agentDoneSound_ = storedSound(d.stringValue(kAgentDoneSound), kDefaultDoneSound);
    agentCards_ = d.boolValue(kAgentCards).value_or(true);
}

void AppSettings::write(const QString& key, const QVariant& value)
{
    defaults_.set(key, value);
}

template <typename T>
void AppSettings::assign(T& field, const T& value, const QString& key, void (AppSettings::*changed)())
{
    const bool differs = !(field == value);
    field = value;
    write(key, stored(value));
    if (differs)
        Q_EMIT(this->*changed)();
}

void AppSettings::setShortcuts(const Shortcuts& shortcuts)
{
    const Shortcuts previous = shortcuts_;
    shortcuts_ = shortcuts;
    for (const ShortcutAction action : allShortcutActions) {
        const auto before = previous.constFind(action);
        const auto after = shortcuts.constFind(action);
        const bool hadOne = before != previous.constEnd();
        const bool hasOne = after != shortcuts.constEnd();
        if (hadOne == hasOne && (!hasOne || *before == *after))
            continue;
        write(shortcutKey(action), hasOne ? after->storedText() : kDisabled);
    }
    if (previous != shortcuts)
        Q_EMIT shortcutsChanged();
}

void AppSettings::setDisplayPreference(DisplayPreference value)
{
    assign(displayPreference_, value, kDisplayPreference, &AppSettings::displayPreferenceChanged);
}

void AppSettings::setClipboardRecording(ClipboardRecording value)
{
    assign(clipboardRecording_, value, kClipboardRecording, &AppSettings::clipboardRecordingChanged);
}

void AppSettings::setClipboardMaxItems(qint64 value)
{
    // Stored as given: reading at the next start and retention both treat a
    // value outside the allowed set as 100.
    assign(clipboardMaxItems_, value, kClipboardMaxItems, &AppSettings::clipboardMaxItemsChanged);
}

void AppSettings::setClipboardRetention(ClipboardRetentionPeriod value)
{
    assign(clipboardRetention_, value, kClipboardRetention, &AppSettings::clipboardRetentionChanged);
}

void AppSettings::setClipboardIgnoredApps(const QStringList& value)
{
    assign(clipboardIgnoredApps_, value, kClipboardIgnoredApps, &AppSettings::clipboardIgnoredAppsChanged);
}

void AppSettings::setClipboardReturnAction(ClipboardReturnAction value)
{
    assign(clipboardReturnAction_, value, kClipboardReturnAction, &AppSettings::clipboardReturnActionChanged);
}

void AppSettings::setClipboardClosesAfterCopy(bool value)
{
    assign(clipboardClosesAfterCopy_, value, kClipboardClosesAfterCopy, &AppSettings::clipboardClosesAfterCopyChanged);
}

void AppSettings::setClipboardShowsCopied(bool value)
{
    assign(clipboardShowsCopied_, value, kClipboardShowsCopied, &AppSettings::clipboardShowsCopiedChanged);
}

void AppSettings::setScreenshotDefaultMode(CaptureMode value)
{
    assign(screenshotDefaultMode_, value, kScreenshotDefaultMode, &AppSettings::screenshotDefaultModeChanged);
}

void AppSettings::setScreenshotDestination(ScreenshotDestination value)
{
    assign(screenshotDestination_, value, kScreenshotDestination, &AppSettings::screenshotDestinationChanged);
}

void AppSettings::setScreenshotSaveLocation(ScreenshotSaveLocation value)
{
    assign(screenshotSaveLocation_, value, kScreenshotSaveLocation, &AppSettings::screenshotSaveLocationChanged);
}

void AppSettings::setScreenshotAfterSelection(ScreenshotAfterSelection value)
{
    assign(screenshotAfterSelection_, value, kScreenshotAfterSelection, &AppSettings::screenshotAfterSelectionChanged);
}

void AppSettings::setScreenshotFolderBookmark(const std::optional<QByteArray>& value)
{
    const bool differs = screenshotFolderBookmark_ != value;
    storeScreenshotFolderBookmark(value);
    if (differs)
        Q_EMIT screenshotFolderBookmarkChanged();
}

void AppSettings::storeScreenshotFolderBookmark(const std::optional<QByteArray>& value)
{
    screenshotFolderBookmark_ = value;
    if (value)
        write(kScreenshotFolderBookmark, *value);
    else
        defaults_.remove(kScreenshotFolderBookmark);
}

void AppSettings::setScreenshotPermissionRequested(bool value)
{
    assign(screenshotPermissionRequested_, value, kScreenshotPermissionRequested,
           &AppSettings::screenshotPermissionRequestedChanged);
}

void AppSettings::setHasSeenWelcome(bool value)
{
    assign(hasSeenWelcome_, value, kHasSeenWelcome, &AppSettings::hasSeenWelcomeChanged);
}

void AppSettings::setLivingNotchEnabled(bool value)
{
    assign(livingNotchEnabled_, value, kLivingNotchEnabled, &AppSettings::livingNotchEnabledChanged);
}

void AppSettings::setVirtualNotchEnabled(bool value)
{
    assign(virtualNotchEnabled_, value, kVirtualNotchEnabled, &AppSettings::virtualNotchEnabledChanged);
}

void AppSettings::setAgentsAtNotch(bool value)
{
    assign(agentsAtNotch_, value, kAgentsAtNotch, &AppSettings::agentsAtNotchChanged);
}

void AppSettings::setAgentCards(bool value)
{
    assign(agentCards_, value, kAgentCards, &AppSettings::agentCardsChanged);
}

void AppSettings::setAgentSound(bool value)
{
    assign(agentSound_, value, kAgentSound, &AppSettings::agentSoundChanged);
}

void AppSettings::setAgentAsksSound(const QString& value)
{
    assign(agentAsksSound_, value, kAgentAsksSound, &AppSettings::agentAsksSoundChanged);
}

void AppSettings::setAgentDoneSound(const QString& value)
{
    assign(agentDoneSound_, value, kAgentDoneSound, &AppSettings::agentDoneSoundChanged);
}

} // namespace pindle
