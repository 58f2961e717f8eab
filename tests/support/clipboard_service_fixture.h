#pragma once

#include "clipboard/clipboard_service.h"
#include "platform/user_defaults.h"
#include "settings/app_settings.h"
#include "support/fake_app_tracker.h"
#include "support/fake_pasteboard.h"
#include "support/fake_scheduler.h"

#include <QTemporaryDir>

#include <memory>

namespace pindle::testing {

// Starts the service and runs the event loop until it has started.
void startAndWait(ClipboardService& service);
// The first page of the history, waited for; nothing when the store fails.
QList<ClipEntry> entriesNow(ClipboardService& service, ClipboardFilter filter = ClipboardFilter::all);

// A clipboard service over a real clip store in a temporary folder, with a
// fake clipboard, fake apps, virtual time and settings in memory. Waiting
// helpers run the event loop until the store's completions arrive.
class ClipboardServiceFixture
{
public:
    explicit ClipboardServiceFixture(ClipboardLimits limits = {});
    ~ClipboardServiceFixture();

    QString storeFolder() const { return folder.filePath(QStringLiteral("Clipboard")); }

    // start() and wait for it.
    void start();
    // Records a clip captured now (after moving time on by `later`), waits
    // and answers whether it was recorded.
    bool record(const ClipPayload& payload, std::chrono::milliseconds later = std::chrono::milliseconds(0));
    // The first page of the history, or nothing when the store fails.
    QList<ClipEntry> entries(ClipboardFilter filter = ClipboardFilter::all);

    QTemporaryDir folder;
    FakeScheduler scheduler;
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    FakePasteboard* pasteboard = nullptr; // owned by the service
    FakeAppTracker* apps = nullptr;       // owned by the service
    std::unique_ptr<ClipboardService> service;
};

} // namespace pindle::testing
