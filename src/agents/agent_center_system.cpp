// The agent centre's ways into the system: tmux, the X11 window manager and
// keyboard, the clipboard, and the usage readers' network and files.

#include "agents/agent_center.h"

#include "platform/paste_keys.h"

#include "agents/agent_usage_fetcher.h"
#include "clipboard/system_paste_environment.h"
#include "platform/paste_keys.h"
#include "platform/serial_executor.h"
#include "platform/test_run_guard.h"
#include "platform/user_defaults.h"
#include "platform/x11_active_window.h"
#include "platform/x11_key_poster.h"
#include "platform/x11_window_activation.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cerrno>

#include <signal.h>

namespace pindle {

void AgentCenter::installSystemClosures()
{
    fetcher_ = std::make_unique<AgentUsageFetcher>();
    fetch = fetcher_->asFetch();
    usageFiles_ = std::make_unique<SerialExecutor>("pindle-usage");
    typesReplies_ = defaults_.boolValue(typesRepliesKey).value_or(false);

    runScript = [this](const TmuxPlan& plan) {
        TmuxRunner::Options options;
        options.activate = [this](qint64 pid) { return activate && activate(pid); };
        return TmuxRunner(options).run(plan);
    };
    activate = [](qint64 pid) { return X11WindowActivation::activateProcess(pid); };
    copy = [](const QString& text) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    };
    // Only "no such process" counts as gone; a process of another user
    // (EPERM) is still there.
    isAlive = [](qint32 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); };
    // Key presses reach only X11 programs: in a Wayland session the reply is
    // left on the clipboard for the user.
    canPressKeys = [] {
        return !isRunningTests() && qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland")
               && X11WindowActivation::isKeyboardFree();
    };
    askToPressKeys = [] {}; // X11 asks nobody: XTest is there or not
    frontmostApp = [] { return X11WindowActivation::activeProcess(); };
    press = [](AgentKeyPress key) {
        X11KeyPoster keys;
        if (!keys.isAvailable())
            return;
        if (key == AgentKeyPress::send) {
            keys.postChord({}, 0xff0d); // XK_Return
            return;
        }
        X11ActiveWindowWatcher front;
        if (const std::unique_ptr<PasteKeyPosting> paste = makeXTestPasteKeys())
            paste->post(SystemPasteEnvironment::pasteChord(front.current()));
    };
    yieldKeyboard = [] {};
    later = [this](std::chrono::milliseconds delay, std::function<void()> action) {
        std::erase_if(waits_, [](const WaitHandle& wait) { return !wait.isPending(); });
        waits_.push_back(scheduler_.after(delay, std::move(action)));
    };
    pidOfApp = [](const QString& appID) { return X11WindowActivation::processOfApplication(appID); };
}

} // namespace pindle
