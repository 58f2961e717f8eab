/*
 * Builds a clipboard service on a store in a folder and turns its callback calls into blocking
 * ones. The free helpers work on any service; the fixture's start() and entries() hand them its
 * own.
 */
#include "support/clipboard_service_fixture.h"

#include "support/await_completion.h"

namespace pindle::testing {

ClipboardServiceFixture::ClipboardServiceFixture(ClipboardLimits limits)
{
    auto ownedPasteboard = std::make_unique<FakePasteboard>();
    auto ownedApps = std::make_unique<FakeAppTracker>();
    // The raw pointers are taken before the moves below empty the unique_ptrs. They stay usable
    // only as long as the service, which then owns both fakes.
    pasteboard = ownedPasteboard.get();
    apps = ownedApps.get();
    service = std::make_unique<ClipboardService>(
        std::make_unique<ClipboardStore>(storeFolder(), limits, scheduler.wallClock()), std::move(ownedPasteboard),
        std::move(ownedApps), settings, scheduler, scheduler.wallClock());
}

ClipboardServiceFixture::~ClipboardServiceFixture() = default;

void startAndWait(ClipboardService& service)
{
    awaitCompletion<bool>([&](QObject*, std::function<void(bool)> done) { service.start([done] { done(true); }); });
}

QList<ClipEntry> entriesNow(ClipboardService& service, ClipboardFilter filter)
{
    using Page = ClipboardStore::Result<QList<ClipEntry>>;
    const Page page = awaitCompletion<Page>([&](QObject* context, std::function<void(Page)> done) {
        service.entries({}, filter, context, done);
    });
    // A failed page turns into an empty list, so callers can't tell it from an empty history.
    return page ? *page : QList<ClipEntry>{};
}

void ClipboardServiceFixture::start()
{
    startAndWait(*service);
}

bool ClipboardServiceFixture::record(const ClipPayload& payload, std::chrono::milliseconds later)
{
    // Time moves first, so the clip's capture time already includes `later`.
    scheduler.advance(later);
    const CapturedClip clip{payload, std::nullopt, scheduler.wallNow()};
    return awaitCompletion<bool>(
        [&](QObject* context, std::function<void(bool)> done) { service->record(clip, context, done); });
}

QList<ClipEntry> ClipboardServiceFixture::entries(ClipboardFilter filter)
{
    return entriesNow(*service, filter);
}

} // namespace pindle::testing
