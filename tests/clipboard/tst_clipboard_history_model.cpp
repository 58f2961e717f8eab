#include "clipboard/clipboard_history_model.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "support/fake_scheduler.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<pindle::ClipboardEmptyState>)

namespace {

struct Fixture
{
    FakeClipboardHistorySource service;
    FakeScheduler scheduler;
    ClipboardHistoryModel model{service, scheduler};
    QList<CharacterChoreography::ClipboardReaction> reactions;

    Fixture()
    {
        model.onReaction = [this](CharacterChoreography::ClipboardReaction r) { reactions.append(r); };
    }

    // Three texts, newest first: "alpha", "beta", "gamma".
    void fillThree()
    {
        service.history = {FakeClipboardHistorySource::entry("alpha", ClipKind::text, 1),
                           FakeClipboardHistorySource::entry("beta", ClipKind::text, 2),
                           FakeClipboardHistorySource::entry("gamma", ClipKind::text, 3)};
        model.refresh();
    }
    QUuid id(int index) const { return service.history[index].id; }
    QStringList previews() const
    {
        QStringList list;
        for (const ClipEntry& e : model.results())
            list.append(e.preview);
        return list;
    }
};

} // namespace

class TestClipboardHistoryModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void staleResultIsDropped();
    void staleFailureLeavesListAlone();
    void emptyStates_data();
    void emptyStates();
    void failedRefresh();
    void selectionAcrossRefreshes();
    void searchingOncePerSession();
    void sessionStart();
    void quickStarTogglesWriteInOrder();
    void failedStarIsUndoneByRefresh();
    void unstarringInFavoritesMovesSelection_data();
    void unstarringInFavoritesMovesSelection();
    void starOfUnlistedEntryWritesNothing();
    void pinning();
    void deleteDisarmsAfterWindow();
    void deleteArmingRules();
    void deleteSelectsNeighbourAndReportsFailure();
    void moveSelection_data();
    void moveSelection();
    void operationsWithoutEntryDoNothing();
    void thumbnails();
};

void TestClipboardHistoryModel::staleResultIsDropped()
{
    Fixture f;
    f.service.history = {FakeClipboardHistorySource::entry("apple"), FakeClipboardHistorySource::entry("about")};
    f.service.autoRespond = false;
    QSignalSpy loaded(&f.model, &ClipboardHistoryModel::hasLoadedChanged);

    f.model.setQuery("a");
    f.model.setQuery("ab");
    // The search for "ab" waits for the one under way.
    QCOMPARE(f.service.waitingCalls(), QStringList({"entries:a"}));

    // The answer for "a" arrives after the query became "ab": it changes nothing.
    f.service.finishNext();
    QVERIFY(f.model.results().isEmpty());
    QVERIFY(!f.model.hasLoaded());
    QCOMPARE(loaded.count(), 0);

    QCOMPARE(f.service.waitingCalls(), QStringList({"entries:ab"}));
    f.service.finishNext();
    QCOMPARE(f.previews(), QStringList({"about"}));
    QVERIFY(f.model.hasLoaded());

    // Typing on while a search runs: only the newest text is searched next.
    f.model.setQuery("a");
    f.model.setQuery("ap");
    f.model.setQuery("app");
    QCOMPARE(f.service.waitingCalls(), QStringList({"entries:a"}));
    f.service.finishNext();
    QCOMPARE(f.service.waitingCalls(), QStringList({"entries:app"}));
    f.service.finishNext();
    QCOMPARE(f.previews(), QStringList({"apple"}));
    QCOMPARE(f.service.countCalls("entries"), 4);
}

void TestClipboardHistoryModel::staleFailureLeavesListAlone()
{
    Fixture f;
    f.fillThree();
    f.service.autoRespond = false;
    f.model.setFilter(ClipboardFilter::links);
    f.model.setFilter(ClipboardFilter::text);
    f.service.finishWaiting(0, /*fail*/ true);
    QVERIFY(!f.model.errorMessage());
    QCOMPARE(f.model.results().size(), 3);
}

void TestClipboardHistoryModel::emptyStates_data()
{
    QTest::addColumn<QStringList>("history"); // previews; "img:" makes an image, "*" a favourite
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<std::optional<ClipboardEmptyState>>("expected");

    using S = ClipboardEmptyState;
    QTest::newRow("empty history, images") << QStringList() << int(ClipboardFilter::images) << "" << std::optional(S::noClips());
    QTest::newRow("empty history, all") << QStringList() << int(ClipboardFilter::all) << "" << std::optional(S::noClips());
    QTest::newRow("no favourites") << QStringList({"a", "b"}) << int(ClipboardFilter::favorites) << ""
                                   << std::optional(S::emptyCategory(ClipboardFilter::favorites));
    QTest::newRow("no images") << QStringList({"a"}) << int(ClipboardFilter::images) << ""
                               << std::optional(S::emptyCategory(ClipboardFilter::images));
    QTest::newRow("search finds nothing") << QStringList({"a"}) << int(ClipboardFilter::all) << "zzz"
                                          << std::optional(S::noMatches());
    QTest::newRow("spaces are no search") << QStringList({"a"}) << int(ClipboardFilter::links) << "   "
                                          << std::optional(S::emptyCategory(ClipboardFilter::links));
    QTest::newRow("listed") << QStringList({"img:x", "*b"}) << int(ClipboardFilter::images) << ""
                            << std::optional<S>();
}

void TestClipboardHistoryModel::emptyStates()
{
    QFETCH(QStringList, history);
    QFETCH(int, filter);
    QFETCH(QString, query);
    QFETCH(std::optional<ClipboardEmptyState>, expected);

    Fixture f;
    for (QString preview : history) {
        const bool image = preview.startsWith("img:");
        const bool favorite = preview.startsWith('*');
        ClipEntry e = FakeClipboardHistorySource::entry(preview, image ? ClipKind::image : ClipKind::text);
        e.isFavorite = favorite;
        f.service.history.append(e);
    }
    f.model.setFilter(ClipboardFilter(filter));
    f.model.setQuery(query);
    f.model.refresh();
    QCOMPARE(f.model.emptyState(), expected);
    QVERIFY(f.model.hasLoaded());
    // A blank query still counts as a search for the mascot.
    QCOMPARE(f.reactions.contains(CharacterChoreography::ClipboardReaction::searching), !query.isEmpty());
}

void TestClipboardHistoryModel::failedRefresh()
{
    Fixture f;
    f.fillThree();
    f.model.loadThumbnailIfNeeded(f.service.history[0]); // a text: nothing
    f.service.failing = {"entries"};
    f.model.setQuery("al");
    QVERIFY(f.model.results().isEmpty());
    QCOMPARE(f.model.errorMessage(), std::optional(ClipboardHistoryModel::readFailedText));
    QVERIFY(!f.model.emptyState());
    QVERIFY(!f.model.selectedID());

    // A failed count is a failed read as well.
    f.service.failing = {"count"};
    f.model.setQuery("");
    f.model.setFilter(ClipboardFilter::links);
    QCOMPARE(f.model.errorMessage(), std::optional(ClipboardHistoryModel::readFailedText));

    f.service.failing.clear();
    f.model.setFilter(ClipboardFilter::all);
    QVERIFY(!f.model.errorMessage());
    QCOMPARE(f.model.results().size(), 3);
}

void TestClipboardHistoryModel::selectionAcrossRefreshes()
{
    Fixture f;
    f.fillThree();
    QCOMPARE(f.model.selectedID(), std::optional(f.id(0)));
    f.model.select(f.id(1));
    f.model.refresh();
    QCOMPARE(f.model.selectedID(), std::optional(f.id(1)));

    // The selected entry went: the first one is selected.
    f.service.history.removeAt(1);
    f.model.refresh();
    QCOMPARE(f.model.selectedID(), std::optional(f.id(0)));

    f.service.history.clear();
    f.model.refresh();
    QVERIFY(!f.model.selectedID());

    // An equal list does not notify.
    QSignalSpy results(&f.model, &ClipboardHistoryModel::resultsChanged);
    f.model.refresh();
    QCOMPARE(results.count(), 0);
}

void TestClipboardHistoryModel::searchingOncePerSession()
{
    Fixture f;
    f.fillThree();
    f.model.setQuery("a");
    f.model.setQuery("al");
    f.model.setQuery("");
    f.model.setQuery("b");
    QCOMPARE(f.reactions, QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::searching}));

    f.model.beginSession(false);
    QVERIFY(f.model.query().isEmpty());
    QCOMPARE(f.reactions.size(), 1); // clearing the search is no search
    f.model.setQuery("g");
    QCOMPARE(f.reactions,
             QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::searching, CharacterChoreography::ClipboardReaction::searching}));
}

void TestClipboardHistoryModel::sessionStart()
{
    Fixture f;
    f.fillThree();
    f.model.setFilter(ClipboardFilter::text);
    f.model.setQuery("be");
    f.model.requestDelete();
    f.model.setNote(QString("Copied"));
    QSignalSpy focus(&f.model, &ClipboardHistoryModel::focusRequestChanged);

    f.model.beginSession(false);
    QCOMPARE(f.model.filter(), ClipboardFilter::text);
    QVERIFY(!f.model.note());
    QVERIFY(!f.model.pendingDeletionID());
    QCOMPARE(f.model.focusRequest(), 1);
    QCOMPARE(f.model.selectedID(), std::optional(f.id(0))); // the reload picks the first
    f.model.beginSession(true);
    QCOMPARE(f.model.filter(), ClipboardFilter::all);
    QCOMPARE(focus.count(), 2);

    // An empty history looks puzzling only while recording.
    Fixture empty;
    empty.service.setStatus(ClipboardStatus::of(ClipboardStatus::Kind::paused));
    empty.model.beginSession(true);
    QVERIFY(empty.reactions.isEmpty());
    empty.service.setStatus(ClipboardStatus::of(ClipboardStatus::Kind::recording));
    empty.model.beginSession(true);
    QCOMPARE(empty.reactions, QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::puzzled}));

    // Without a reaction callback nothing is sent, and nothing breaks.
    empty.model.onReaction = nullptr;
    empty.model.beginSession(true);
}

void TestClipboardHistoryModel::quickStarTogglesWriteInOrder()
{
    Fixture f;
    f.fillThree();
    f.service.autoRespond = false;
    const ClipEntry beta = f.model.results()[1];
    QList<bool> outcomes;
    auto record = [&](bool ok) { outcomes.append(ok); };

    f.model.toggleFavorite(beta, record);
    QVERIFY(f.model.results()[1].isFavorite); // flipped at once
    f.model.toggleFavorite(beta, record);
    QVERIFY(!f.model.results()[1].isFavorite);
    f.model.toggleFavorite(beta, record);
    QVERIFY(f.model.results()[1].isFavorite);

    // One write at a time, in the order made.
    QCOMPARE(f.service.waitingCalls(), QStringList({"setFavorite:1"}));
    f.service.finishNext();
    QCOMPARE(f.service.waitingCalls(), QStringList({"setFavorite:0"}));
    f.service.finishNext(/*fail*/ true); // a failure does not stop the chain
    QCOMPARE(f.model.note(), std::optional(ClipboardHistoryModel::favoriteFailedText));
    QCOMPARE(f.service.waitingCalls(), QStringList({"setFavorite:1"}));
    f.service.finishNext();
    // Only the last write reloads.
    QCOMPARE(f.service.waitingCalls(), QStringList({"entries:"}));
    QCOMPARE(outcomes, QList<bool>({true, false}));
    f.service.finishNext();
    QCOMPARE(outcomes, QList<bool>({true, false, true}));
    QCOMPARE(f.service.countCalls("entries"), 2); // the first fill and this one

    // Each write that gave the star looked approving.
    QCOMPARE(f.reactions, QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::approving, CharacterChoreography::ClipboardReaction::approving}));
    QVERIFY(f.model.results()[1].isFavorite);
}

void TestClipboardHistoryModel::failedStarIsUndoneByRefresh()
{
    Fixture f;
    f.fillThree();
    f.service.failing = {"setFavorite"};
    bool result = true;
    f.model.toggleFavorite(std::nullopt, [&](bool ok) { result = ok; });
    QVERIFY(!result);
    QVERIFY(!f.model.results()[0].isFavorite);
    QCOMPARE(f.model.note(), std::optional(ClipboardHistoryModel::favoriteFailedText));
    QVERIFY(f.reactions.isEmpty());
}

void TestClipboardHistoryModel::unstarringInFavoritesMovesSelection_data()
{
    QTest::addColumn<int>("favorites");
    QTest::addColumn<int>("unstarred");
    QTest::addColumn<int>("expected"); // -1: nothing selected
    QTest::newRow("middle selects the one above") << 3 << 1 << 0;
    QTest::newRow("first selects the next") << 3 << 0 << 1;
    QTest::newRow("only one selects nothing") << 1 << 0 << -1;
}

void TestClipboardHistoryModel::unstarringInFavoritesMovesSelection()
{
    QFETCH(int, favorites);
    QFETCH(int, unstarred);
    QFETCH(int, expected);
    Fixture f;
    for (int i = 0; i < favorites; ++i) {
        ClipEntry e = FakeClipboardHistorySource::entry(QString::number(i), ClipKind::text, i);
        e.isFavorite = true;
        f.service.history.append(e);
    }
    f.model.setFilter(ClipboardFilter::favorites);
    f.service.autoRespond = false;
    f.model.select(f.id(unstarred));
    f.model.toggleFavorite();
    QCOMPARE(f.model.selectedID(), expected < 0 ? std::nullopt : std::optional(f.id(expected)));
    // It stays listed until the reload after the write.
    QCOMPARE(f.model.results().size(), favorites);
    while (!f.service.waiting.empty()) // the write, the reload, and a count when it empties
        f.service.finishNext();
    QCOMPARE(f.model.results().size(), favorites - 1);
}

void TestClipboardHistoryModel::starOfUnlistedEntryWritesNothing()
{
    Fixture f;
    f.fillThree();
    bool result = true;
    f.model.toggleFavorite(FakeClipboardHistorySource::entry("elsewhere"), [&](bool ok) { result = ok; });
    QVERIFY(!result);
    QCOMPARE(f.service.countCalls("setFavorite"), 0);
}

void TestClipboardHistoryModel::pinning()
{
    Fixture f;
    f.fillThree();
    f.model.select(f.id(2));
    f.model.togglePin();
    QCOMPARE(f.previews(), QStringList({"gamma", "alpha", "beta"}));
    QCOMPARE(f.model.pinnedEntries().size(), 1);
    QCOMPARE(f.model.recentEntries().size(), 2);
    QCOMPARE(f.reactions, QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::approving}));

    f.model.togglePin();
    QCOMPARE(f.reactions.size(), 1); // unpinning does not approve
    QVERIFY(f.model.pinnedEntries().isEmpty());

    f.service.failing = {"setPinned"};
    const int reloads = int(f.service.countCalls("entries"));
    f.model.togglePin();
    QCOMPARE(f.model.errorMessage(), std::optional(ClipboardHistoryModel::pinFailedText));
    QVERIFY(!f.model.selectedEntry()->isPinned);
    QCOMPARE(f.service.countCalls("entries"), reloads); // no reload after a failed pin
}

void TestClipboardHistoryModel::deleteDisarmsAfterWindow()
{
    Fixture f;
    f.fillThree();
    bool deleted = true;
    f.model.requestDelete(std::nullopt, [&](bool d) { deleted = d; });
    QVERIFY(!deleted);
    QCOMPARE(f.model.pendingDeletionID(), std::optional(f.id(0)));

    f.scheduler.advance(2999ms);
    QCOMPARE(f.model.pendingDeletionID(), std::optional(f.id(0)));
    f.scheduler.advance(1ms);
    QVERIFY(!f.model.pendingDeletionID());

    // After the window a request only arms again.
    f.model.requestDelete();
    QCOMPARE(f.model.pendingDeletionID(), std::optional(f.id(0)));
    QCOMPARE(f.service.countCalls("delete"), 0);

    // A second request within the window deletes; the old disarm wait is gone.
    f.scheduler.advance(2000ms);
    f.model.requestDelete(std::nullopt, [&](bool d) { deleted = d; });
    QVERIFY(deleted);
    QCOMPARE(f.service.countCalls("delete"), 1);
    QCOMPARE(f.previews(), QStringList({"beta", "gamma"}));
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestClipboardHistoryModel::deleteArmingRules()
{
    Fixture f;
    f.fillThree();
    const ClipEntry a = f.model.results()[0];
    const ClipEntry b = f.model.results()[1];

    f.model.requestDelete(a);
    f.model.requestDelete(b); // arms b instead
    QCOMPARE(f.model.pendingDeletionID(), std::optional(b.id));
    f.model.requestDelete(a); // arms a again, deletes nothing
    QCOMPARE(f.model.pendingDeletionID(), std::optional(a.id));
    QCOMPARE(f.service.countCalls("delete"), 0);

    f.model.select(a.id); // the selected entry itself: still armed
    QVERIFY(f.model.pendingDeletionID());
    f.model.select(b.id); // another one: disarmed
    QVERIFY(!f.model.pendingDeletionID());

    f.model.select(a.id);
    f.model.requestDelete();
    f.model.moveSelection(-1); // at the top: selection stays, deletion disarmed
    QCOMPARE(f.model.selectedID(), std::optional(a.id));
    QVERIFY(!f.model.pendingDeletionID());

    f.model.requestDelete();
    QVERIFY(f.model.cancelPendingDeletion());
    QVERIFY(!f.model.cancelPendingDeletion());

    // A query or filter change disarms as well.
    f.model.requestDelete();
    f.model.setQuery("x");
    QVERIFY(!f.model.pendingDeletionID());
    f.model.setQuery("");
    f.model.requestDelete();
    f.model.setFilter(ClipboardFilter::text);
    QVERIFY(!f.model.pendingDeletionID());
}

void TestClipboardHistoryModel::deleteSelectsNeighbourAndReportsFailure()
{
    Fixture f;
    f.fillThree();
    f.service.autoRespond = false;
    f.model.select(f.id(1));
    f.model.requestDelete();
    f.model.requestDelete();
    // The neighbour is selected before the delete is written.
    QCOMPARE(f.model.selectedID(), std::optional(f.id(0)));
    QCOMPARE(f.service.waitingCalls(), QStringList({"delete:0"}));
    f.service.finishNext(/*fail*/ true);
    QVERIFY(!f.model.errorMessage()); // only after the reload
    f.service.finishNext();
    QCOMPARE(f.model.errorMessage(), std::optional(ClipboardHistoryModel::deleteFailedText));
    QCOMPARE(f.model.results().size(), 3);
}

void TestClipboardHistoryModel::moveSelection_data()
{
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    QTest::newRow("none, down") << -1 << 1 << 1;
    QTest::newRow("none, up") << -1 << -1 << 0;
    QTest::newRow("last, down stays") << 2 << 1 << 2;
    QTest::newRow("middle, up") << 1 << -1 << 0;
}

void TestClipboardHistoryModel::moveSelection()
{
    QFETCH(int, selected);
    QFETCH(int, offset);
    QFETCH(int, expected);
    Fixture f;
    f.fillThree();
    if (selected >= 0)
        f.model.select(f.id(selected));
    else
        f.model.setFilter(ClipboardFilter::text); // a filter change clears the selection…
    if (selected < 0) {
        f.service.autoRespond = false; // …and the reload that would pick one never comes
        f.model.setFilter(ClipboardFilter::all);
        QVERIFY(!f.model.selectedID());
    }
    f.model.moveSelection(offset);
    QCOMPARE(f.model.selectedID(), std::optional(f.id(expected)));
}

void TestClipboardHistoryModel::operationsWithoutEntryDoNothing()
{
    Fixture f;
    f.model.togglePin();
    bool called = false;
    f.model.toggleFavorite(std::nullopt, [&](bool ok) { called = !ok; });
    QVERIFY(called);
    f.model.requestDelete();
    f.model.moveSelection(1);
    QVERIFY(!f.model.pendingDeletionID());
    QVERIFY(f.service.calls.empty());
}

void TestClipboardHistoryModel::thumbnails()
{
    Fixture f;
    ClipEntry image = FakeClipboardHistorySource::entry("Image, 640 × 480", ClipKind::image);
    ClipEntry other = FakeClipboardHistorySource::entry("Image, 640 × 480", ClipKind::image, 5);
    f.service.history = {image, other, FakeClipboardHistorySource::entry("text")};
    f.model.refresh();

    QList<std::function<void(QImage)>> reads;
    QStringList paths;
    f.model.setThumbnailReader([&](const ClipEntry& entry, QObject*, std::function<void(QImage)> done) {
        paths.append(entry.id.toString());
        reads.append(done);
    });
    f.model.loadThumbnailIfNeeded(f.service.history[2]); // text: nothing to read
    f.model.loadThumbnailIfNeeded(image);
    f.model.loadThumbnailIfNeeded(image); // already loading: read once
    QCOMPARE(paths.size(), 1);

    // An unreadable file leaves no mark, so the next call tries again.
    reads.takeFirst()(QImage());
    QVERIFY(f.model.thumbnails().isEmpty());
    f.model.loadThumbnailIfNeeded(image);
    QCOMPARE(paths.size(), 2);
    QImage picture(4, 3, QImage::Format_ARGB32);
    QSignalSpy changed(&f.model, &ClipboardHistoryModel::thumbnailsChanged);
    reads.takeFirst()(picture);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.model.thumbnails().value(image.id).size(), QSize(4, 3));
    f.model.loadThumbnailIfNeeded(image); // cached
    QCOMPARE(paths.size(), 2);

    // The cache keeps only listed entries.
    f.model.loadThumbnailIfNeeded(other);
    reads.takeFirst()(picture);
    QCOMPARE(f.model.thumbnails().size(), 2);
    f.service.history.removeAt(0);
    f.model.refresh();
    QCOMPARE(f.model.thumbnails().keys(), QList<QUuid>({other.id}));
}

QTEST_GUILESS_MAIN(TestClipboardHistoryModel)
#include "tst_clipboard_history_model.moc"
