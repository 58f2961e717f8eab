/*
 * Assembles the clipboard classes from the inside out: store, pasteboard and tracker go into the
 * service, and the actions work on that service and the same tracker.
 */
#include "support/system_clipboard_stack.h"

#include "clipboard/system_paste_environment.h"
#include "clipboard/system_pasteboard.h"

#include <QCoreApplication>

namespace pindle::testing {

SystemClipboardStack::SystemClipboardStack(qint64 ownProcessId)
{
    const qint64 own = ownProcessId ? ownProcessId : QCoreApplication::applicationPid();
    auto store = std::make_unique<ClipboardStore>(folder.filePath(QStringLiteral("Clipboard")));
    // The limits are read while the store is still held here; it moves into the service below.
    auto pasteboard = std::make_unique<SystemPasteboard>(store->limits());
    auto tracker = std::make_unique<WorkspaceAppTracker>(std::make_unique<X11ActiveWindowWatcher>(), own);
    apps = tracker.get();
    service = std::make_unique<ClipboardService>(std::move(store), std::move(pasteboard), std::move(tracker), settings,
                                                 scheduler, [this] {
                                                     // The offset is read at each call, so a change
                                                     // applies to the next entry.
                                                     return systemClock()().addSecs(clockAheadSeconds);
                                                 });
    actions = std::make_unique<ClipboardActionService>(
        *service, std::make_unique<SystemPasteEnvironment>(*apps, SystemPasteEnvironment::xtestKeys(), own));
}

SystemClipboardStack::~SystemClipboardStack() = default;

} // namespace pindle::testing
