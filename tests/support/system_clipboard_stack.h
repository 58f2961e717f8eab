#pragma once

#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/workspace_app_tracker.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "settings/app_settings.h"

#include <QTemporaryDir>

#include <memory>

namespace pindle::testing {

// The clipboard history as the program builds it, on the real X display:
// a clip store in a temporary folder, the X11 clipboard, the active-window
// tracker, the service and copy back with XTest paste keys, on real timers.
// `ownProcessId` says which process counts as ours (by default this one);
// a test that pastes into its own window names another. Its clock is the
// wall clock moved on by `clockAheadSeconds`, so a test can make entries' times
// differ without waiting.
class SystemClipboardStack
{
public:
    explicit SystemClipboardStack(qint64 ownProcessId = 0);
    ~SystemClipboardStack();

    QTemporaryDir folder;
    qint64 clockAheadSeconds = 0;
    SystemScheduler scheduler;
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    WorkspaceAppTracker* apps = nullptr; // owned by the service
    std::unique_ptr<ClipboardService> service;
    std::unique_ptr<ClipboardActionService> actions;
};

} // namespace pindle::testing
