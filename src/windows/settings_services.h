#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pindle {

class ActivationPolicy;
class AgentCenter;
class AlertSoundPlaying;
class AppSettings;
class AppUpdater;
class BookmarkedScreenshotFolder;
class ClipboardService;
class KeepAwake;
class LoginItem;
class RunningAppListing;
class ShortcutRecorder;
class ShortcutRegistry;

// Whether the living notch can show on some display now, and when that
// changes. Whoever knows (the living notch controller) sets it.
class LivingNotchAvailability : public QObject
{
    Q_OBJECT
public:
    explicit LivingNotchAvailability(std::function<bool()> read, QObject* parent = nullptr)
        : QObject(parent), read_(std::move(read))
    {
    }
    bool isAvailable() const { return read_ && read_(); }

Q_SIGNALS:
    void changed();

private:
    std::function<bool()> read_;
};

// A question with one action and Cancel, asked before something is deleted
// or reset. True when the user chose the action.
struct Confirmation
{
    QString title;
    QString message;
    QString action;
    bool destructive = false;
};
using Confirming = std::function<bool(QWidget* parent, const Confirmation& confirmation)>;

// Everything the settings pages read and change. The application builds it;
// tests hand in fakes for the desktop's parts. The services are borrowed;
// the desktop seams are shared with whoever made them.
struct SettingsServices
{
    AppSettings* settings = nullptr;
    ShortcutRegistry* shortcuts = nullptr;
    ShortcutRecorder* recorder = nullptr;
    ClipboardService* clipboard = nullptr;
    AgentCenter* agents = nullptr;
    BookmarkedScreenshotFolder* screenshotFolder = nullptr;
    AppUpdater* updater = nullptr;
    AlertSoundPlaying* sounds = nullptr;
    // Whether there is a lid, for the help's words; none in some tests.
    KeepAwake* keepAwake = nullptr;

    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<RunningAppListing> runningApps;
    std::shared_ptr<ActivationPolicy> activationPolicy;
    std::shared_ptr<LivingNotchAvailability> livingNotch;

    // Opens the onboarding on the feature pages.
    std::function<void()> takeTour;
    // Makes the notch's live indicator follow a change at once.
    std::function<void()> refreshLiveActivity;
    // Whether keys can be sent into other apps (the XTest extension).
    std::function<bool()> canSendKeys;
    // Whether the screen can be captured (not under XWayland).
    std::function<bool()> canCaptureScreen;
    // Modal choosers; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    std::function<std::optional<QString>(QWidget* parent)> chooseDesktopFile;
    Confirming confirm;
    // Pindle's process, left out of the running apps.
    qint64 ownProcessId = 0;
    // The running program's version and build; empty when unknown.
    QString version;
    QString build;
};

// The desktop's own dialog: Cancel and one action, the action in the
// destructive role when it deletes.
bool confirmWithMessageBox(QWidget* parent, const Confirmation& confirmation);

} // namespace pindle
