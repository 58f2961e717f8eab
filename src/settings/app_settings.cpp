/*
 * Loads the user's choices from the settings file into fields once, at construction, and from then
 * on writes each changed choice straight back to the file. Most settings are described by a table
 * of key, field, signal and reader; loading walks the whole table, while a setter names its field
 * and lets the table find the matching entry. Those setters end in one shared assign step that
 * stores the value, writes the key and signals a real change. Shortcuts, clipboard recording and
 * the screenshot folder reference are handled outside the table, because their defaults or stored
 * forms need more than a single reader. Loading has to fill the table's fields before it settles
 * clipboard recording, whose default depends on one of them.
 */
#include "settings/app_settings.h"

#include "platform/user_defaults.h"

#include <algorithm>

namespace pindle {

namespace {

// Written for a shortcut that is turned off, so that it can be told apart from a missing key,
// which means the default binding.
const QString kDisabled = QStringLiteral("disabled");

// Kept out of the table because its default is not a constant: load() derives it from whether the
// welcome was seen.
const QString kClipboardRecording = QStringLiteral("clipboardRecording");
const QString kHasSeenWelcome = QStringLiteral("hasSeenWelcome");
const QString kScreenshotFolderBookmark = QStringLiteral("screenshotFolderBookmark");

// Both fallbacks are returned without a check, so they have to stay among alertSoundNames().
const QString kDefaultAsksSound = QStringLiteral("Ping");
const QString kDefaultDoneSound = QStringLiteral("Hero");

// One overload per kind of value, so that assign() can write any setting through the same call.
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
// Enums are stored by case name, the form readCase() looks up again. Renaming a case therefore
// makes values already in files unreadable, and they load as the default.
template <typename E>
    requires std::is_enum_v<E>
QVariant stored(E value)
{
    return caseName(value);
}

// A missing sound, or one we don't know, is the default; empty means none.
QString storedSound(const std::optional<QString>& value, const QString& fallback)
{
    // A missing value and an empty one differ here: the first takes the fallback, the second is a
    // choice and is kept.
    if (!value)
        return fallback;
    if (value->isEmpty() || AppSettings::alertSoundNames().contains(*value))
        return *value;
    return fallback;
}

// Readers: each turns what the file holds (or nothing) into a usable value,
// the setting's default standing in for what is missing or unusable.
template <bool fallback>
bool readBool(const UserDefaults& d, const QString& key)
{
    // The default is a template argument, not a parameter, so that readBool<true> is a plain
    // function with the signature Entry::read expects.
    return d.boolValue(key).value_or(fallback);
}

template <typename E, E fallback>
E readCase(const UserDefaults& d, const QString& key)
{
    // A missing string and a name that matches no case both end in the fallback.
    return caseNamed<E>(d.stringValue(key)).value_or(fallback);
}

qint64 readMaxItems(const UserDefaults& d, const QString& key)
{
    // A missing number becomes 0, which is not one of the choices, so it normalises to 100 just as
    // a stored 60 does; a stored 200 is kept.
    return AppSettings::normalizedClipboardMaxItems(d.integerValue(key).value_or(0));
}

// A stored empty list stays empty; a list holding anything but strings is
// the default.
QStringList readIgnoredApps(const UserDefaults& d, const QString& key)
{
    const auto apps = d.arrayValue(key);
    // The missing list is tested first, since the elements can't be looked at without one. For an
    // empty list all_of is true, which is how it gets past this test and stays empty.
    if (!apps
        || !std::all_of(apps->begin(), apps->end(), [](const QVariant& v) { return v.typeId() == QMetaType::QString; }))
        return AppSettings::defaultClipboardIgnoredApps();
    QStringList names;
    for (const QVariant& app : *apps)
        names.append(app.toString());
    return names;
}

QString readAsksSound(const UserDefaults& d, const QString& key)
{
    return storedSound(d.stringValue(key), kDefaultAsksSound);
}

QString readDoneSound(const UserDefaults& d, const QString& key)
{
    return storedSound(d.stringValue(key), kDefaultDoneSound);
}

} // namespace

// One entry per plain setting: its key, its field, its change signal, and
// how a stored value is read (with the default for what is missing or
// unusable). Loading, every setter and the signals go by this one table.
struct AppSettings::Table
{
    // The value type differs from entry to entry, so the entries sit in a tuple and are visited by
    // templates instead of a loop.
    template <typename T>
    struct Entry
    {
        const char* key;
        T AppSettings::*field;
        void (AppSettings::*changed)();
        // Gets the key passed in, so one reader can serve many settings.
        T (*read)(const UserDefaults&, const QString&);
    };

    static const auto& entries()
    {
        using S = AppSettings;
        // Built on first use and shared afterwards. The field pointer is what identifies an entry
        // in set(), so a field belongs in one entry only; in two, a single set would write both
        // keys.
        static const auto table = std::make_tuple(
            Entry<DisplayPreference>{"displayPreference", &S::displayPreference_, &S::displayPreferenceChanged,
                                     readCase<DisplayPreference, DisplayPreference::pointerDisplay>},
            Entry<qint64>{"clipboardMaxItems", &S::clipboardMaxItems_, &S::clipboardMaxItemsChanged, readMaxItems},
            Entry<ClipboardRetentionPeriod>{
                "clipboardRetention", &S::clipboardRetention_, &S::clipboardRetentionChanged,
                readCase<ClipboardRetentionPeriod, ClipboardRetentionPeriod::sevenDays>},
            Entry<QStringList>{"clipboardIgnoredApps", &S::clipboardIgnoredApps_, &S::clipboardIgnoredAppsChanged,
                               readIgnoredApps},
            Entry<ClipboardReturnAction>{"clipboardReturnAction", &S::clipboardReturnAction_,
                                         &S::clipboardReturnActionChanged,
                                         readCase<ClipboardReturnAction, ClipboardReturnAction::copy>},
            Entry<bool>{"clipboardClosesAfterCopy", &S::clipboardClosesAfterCopy_, &S::clipboardClosesAfterCopyChanged,
                        readBool<true>},
            Entry<bool>{"clipboardShowsCopied", &S::clipboardShowsCopied_, &S::clipboardShowsCopiedChanged,
                        readBool<true>},
            Entry<CaptureMode>{"screenshotDefaultMode", &S::screenshotDefaultMode_, &S::screenshotDefaultModeChanged,
                               readCase<CaptureMode, CaptureMode::area>},
            Entry<ScreenshotDestination>{"screenshotDestination", &S::screenshotDestination_,
                                         &S::screenshotDestinationChanged,
                                         readCase<ScreenshotDestination, ScreenshotDestination::copy>},
            Entry<ScreenshotSaveLocation>{"screenshotSaveLocation", &S::screenshotSaveLocation_,
                                          &S::screenshotSaveLocationChanged,
                                          readCase<ScreenshotSaveLocation, ScreenshotSaveLocation::askEachTime>},
            Entry<ScreenshotAfterSelection>{
                "screenshotAfterSelection", &S::screenshotAfterSelection_, &S::screenshotAfterSelectionChanged,
                readCase<ScreenshotAfterSelection, ScreenshotAfterSelection::quickAnnotate>},
            Entry<bool>{"screenshotPermissionRequested", &S::screenshotPermissionRequested_,
                        &S::screenshotPermissionRequestedChanged, readBool<false>},
            Entry<bool>{"hasSeenWelcome", &S::hasSeenWelcome_, &S::hasSeenWelcomeChanged, readBool<false>},
            Entry<bool>{"livingNotchEnabled", &S::livingNotchEnabled_, &S::livingNotchEnabledChanged, readBool<true>},
            Entry<bool>{"virtualNotchEnabled", &S::virtualNotchEnabled_, &S::virtualNotchEnabledChanged,
                        readBool<true>},
            Entry<bool>{"agentsAtNotch", &S::agentsAtNotch_, &S::agentsAtNotchChanged, readBool<true>},
            Entry<bool>{"agentCards", &S::agentCards_, &S::agentCardsChanged, readBool<true>},
            Entry<bool>{"agentSound", &S::agentSound_, &S::agentSoundChanged, readBool<false>},
            Entry<QString>{"agentAsksSound", &S::agentAsksSound_, &S::agentAsksSoundChanged, readAsksSound},
            Entry<QString>{"agentDoneSound", &S::agentDoneSound_, &S::agentDoneSoundChanged, readDoneSound});
        return table;
    }

    static void load(AppSettings& settings)
    {
        // The fold calls loadOne() for each entry in table order. No reader looks at another
        // setting, so that order is free.
        std::apply([&](const auto&... entry) { (loadOne(settings, entry), ...); }, entries());
    }

    template <typename T>
    static void loadOne(AppSettings& settings, const Entry<T>& entry)
    {
        // Assigns the field directly, without assign(), so loading neither writes the key back nor
        // signals.
        settings.*(entry.field) = entry.read(settings.defaults_, QString::fromLatin1(entry.key));
    }

    // Stores the value in the field the entry names, writes its key, and
    // signals when it changed.
    template <typename T>
    static void set(AppSettings& settings, T AppSettings::*field, const T& value)
    {
        // Offers the value to every entry; setIfFor() lets only the one with this field act. A
        // field that has no entry would be neither stored nor written, with no error to show for
        // it.
        std::apply([&](const auto&... entry) { (setIfFor(settings, entry, field, value), ...); }, entries());
    }

    template <typename E, typename T>
    static void setIfFor(AppSettings& settings, const Entry<E>& entry, T AppSettings::*field, const T& value)
    {
        // Needed at compile time, because member pointers of different types can't be compared.
        // The type alone is not enough: for agentCards_ the nine bool entries get this far, and
        // the pointer comparison below picks the one.
        if constexpr (std::is_same_v<E, T>) {
            if (entry.field == field)
                settings.assign(settings.*field, value, QString::fromLatin1(entry.key), entry.changed);
        }
    }
};

// Keeps a reference to the defaults, which must outlive this object. Nothing is signalled during
// loading, so users read the getters for the starting values.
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
    // Only exact matches count; there is no rounding to the nearest choice, so 99 and 1000 both
    // become 100.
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
    // Stored sounds are checked against these names when read, so dropping one turns a saved
    // choice of it into the default at the next start.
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
        // A missing text does not equal the marker and goes on to the default below. A disabled
        // action is skipped and so has no entry, which is how the map says "off".
        if (text == kDisabled)
            continue;
        // Text that can't be parsed ends up like missing text: the action gets its default
        // binding.
        const auto binding = text ? KeyBinding::fromStoredText(*text) : std::nullopt;
        shortcuts_.insert(action, binding.value_or(defaultBinding(action)));
    }

    // Has to come before the recording choice below, which reads hasSeenWelcome_.
    Table::load(*this);

    if (const auto recording = caseNamed<ClipboardRecording>(d.stringValue(kClipboardRecording))) {
        clipboardRecording_ = *recording;
    } else {
        // A new user starts recording; one who has been through the welcome
        // before (and so chose once already) starts with it off.
        clipboardRecording_ = hasSeenWelcome_ ? ClipboardRecording::notStarted : ClipboardRecording::recording;
        // Written at once so the choice is fixed. Left unwritten, a new user who then finished the
        // welcome would be taken for a returning one at the next start and find recording off.
        write(kClipboardRecording, stored(clipboardRecording_));
    }
    screenshotFolderBookmark_ = d.dataValue(kScreenshotFolderBookmark);
}

void AppSettings::write(const QString& key, const QVariant& value)
{
    defaults_.set(key, value);
}

template <typename T>
void AppSettings::assign(T& field, const T& value, const QString& key, void (AppSettings::*changed)())
{
    // Compared before the field is overwritten. The write below happens even for an equal value,
    // which puts a default that so far existed only in memory into the file; only the signal
    // depends on the difference.
    const bool differs = !(field == value);
    field = value;
    write(key, stored(value));
    if (differs)
        Q_EMIT(this->*changed)();
}

void AppSettings::setShortcuts(const Shortcuts& shortcuts)
{
    // The old map is kept to find out which actions changed once the new one is in place.
    const Shortcuts previous = shortcuts_;
    shortcuts_ = shortcuts;
    for (const ShortcutAction action : allShortcutActions) {
        const auto before = previous.constFind(action);
        const auto after = shortcuts.constFind(action);
        const bool hadOne = before != previous.constEnd();
        const bool hasOne = after != shortcuts.constEnd();
        // Unchanged means off both times, or on both times with equal bindings. hasOne is tested
        // before the iterators are read, as both are at the end when the action is off.
        if (hadOne == hasOne && (!hasOne || *before == *after))
            continue;
        // Turning an action off writes the marker instead of removing the key; without a key, the
        // default binding would be back at the next start.
        write(shortcutKey(action), hasOne ? after->storedText() : kDisabled);
    }
    // One signal for the whole set, sent after the keys are written, however many actions changed.
    if (previous != shortcuts)
        Q_EMIT shortcutsChanged();
}

void AppSettings::setDisplayPreference(DisplayPreference value)
{
    // The member pointer selects the table entry, and its type must match the value's exactly. The
    // setters below that call Table::set work the same way.
    Table::set(*this, &AppSettings::displayPreference_, value);
}

void AppSettings::setClipboardRecording(ClipboardRecording value)
{
    // Calls assign() directly with its own key and signal, as this setting has no table entry.
    assign(clipboardRecording_, value, kClipboardRecording, &AppSettings::clipboardRecordingChanged);
}

void AppSettings::setClipboardMaxItems(qint64 value)
{
    // Stored as given: reading at the next start and retention both treat a
    // value outside the allowed set as 100.
    Table::set(*this, &AppSettings::clipboardMaxItems_, value);
}

void AppSettings::setClipboardRetention(ClipboardRetentionPeriod value)
{
    Table::set(*this, &AppSettings::clipboardRetention_, value);
}

void AppSettings::setClipboardIgnoredApps(const QStringList& value)
{
    // The list is compared and written as a whole, so a mere change of order also counts as a
    // change and is signalled.
    Table::set(*this, &AppSettings::clipboardIgnoredApps_, value);
}

void AppSettings::setClipboardReturnAction(ClipboardReturnAction value)
{
    Table::set(*this, &AppSettings::clipboardReturnAction_, value);
}

void AppSettings::setClipboardClosesAfterCopy(bool value)
{
    Table::set(*this, &AppSettings::clipboardClosesAfterCopy_, value);
}

void AppSettings::setClipboardShowsCopied(bool value)
{
    Table::set(*this, &AppSettings::clipboardShowsCopied_, value);
}

void AppSettings::setScreenshotDefaultMode(CaptureMode value)
{
    Table::set(*this, &AppSettings::screenshotDefaultMode_, value);
}

void AppSettings::setScreenshotDestination(ScreenshotDestination value)
{
    Table::set(*this, &AppSettings::screenshotDestination_, value);
}

void AppSettings::setScreenshotSaveLocation(ScreenshotSaveLocation value)
{
    Table::set(*this, &AppSettings::screenshotSaveLocation_, value);
}

void AppSettings::setScreenshotAfterSelection(ScreenshotAfterSelection value)
{
    Table::set(*this, &AppSettings::screenshotAfterSelection_, value);
}

void AppSettings::setScreenshotFolderBookmark(const std::optional<QByteArray>& value)
{
    // Must be worked out before the store call, which overwrites the field.
    const bool differs = screenshotFolderBookmark_ != value;
    storeScreenshotFolderBookmark(value);
    if (differs)
        Q_EMIT screenshotFolderBookmarkChanged();
}

void AppSettings::storeScreenshotFolderBookmark(const std::optional<QByteArray>& value)
{
    screenshotFolderBookmark_ = value;
    // No value removes the key, so the next load finds none either. An empty but present byte
    // array is still a value and is written.
    if (value)
        write(kScreenshotFolderBookmark, *value);
    else
        defaults_.remove(kScreenshotFolderBookmark);
}

void AppSettings::setScreenshotPermissionRequested(bool value)
{
    Table::set(*this, &AppSettings::screenshotPermissionRequested_, value);
}

void AppSettings::setHasSeenWelcome(bool value)
{
    // Leaves clipboard recording as it is; the two are linked only in load(), when no usable
    // recording choice is stored.
    Table::set(*this, &AppSettings::hasSeenWelcome_, value);
}

void AppSettings::setLivingNotchEnabled(bool value)
{
    Table::set(*this, &AppSettings::livingNotchEnabled_, value);
}

void AppSettings::setVirtualNotchEnabled(bool value)
{
    Table::set(*this, &AppSettings::virtualNotchEnabled_, value);
}

void AppSettings::setAgentsAtNotch(bool value)
{
    Table::set(*this, &AppSettings::agentsAtNotch_, value);
}

void AppSettings::setAgentCards(bool value)
{
    Table::set(*this, &AppSettings::agentCards_, value);
}

void AppSettings::setAgentSound(bool value)
{
    // Touches only the switch; the two chosen sound names stay stored for when it is turned on
    // again.
    Table::set(*this, &AppSettings::agentSound_, value);
}

void AppSettings::setAgentAsksSound(const QString& value)
{
    Table::set(*this, &AppSettings::agentAsksSound_, value);
}

void AppSettings::setAgentDoneSound(const QString& value)
{
    // Checked against the same names as the other sound when next read, but an unknown one falls
    // back to "Hero" here and to "Ping" there.
    Table::set(*this, &AppSettings::agentDoneSound_, value);
}

} // namespace pindle
