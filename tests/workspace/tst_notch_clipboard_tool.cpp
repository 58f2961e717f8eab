// The clipboard tab: which clips show and in what order, why none do, what
// ends the filter row, when Show All is offered, how a card arrives, and the
// tab hosted in the view: cards drawn and found, a click selecting, the
// search field keeping what is typed through the snapshot that echoes it.

#include "clipboard/clip_display_texts.h"
#include "clipboard/favorite_star_button.h"
#include "support/notch_tool_view_fixture.h"
#include "support/paint_counter.h"
#include "support/screen_reader_ear.h"
#include "workspace/notch_clipboard_tool.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_view.h"

#include <QSignalSpy>
#include <QWheelEvent>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using Status = ClipboardStatus;

// Builds an entry with a new random id and one fixed time for all. Because the times tie, the
// order a test sees comes from list position and pinning. Two calls with the same preview are
// still different clips, so a test that needs an id must take it from the entry it stored.
ClipEntry clip(const QString& preview, ClipKind kind = ClipKind::text, bool pinned = false, bool favorite = false)
{
    ClipEntry entry;
    entry.id = QUuid::createUuid();
    entry.kind = kind;
    entry.preview = preview;
    entry.isPinned = pinned;
    entry.isFavorite = favorite;
    entry.capturedAt = entry.lastUsedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    return entry;
}

// Turns clips into their previews in list order, so a comparison checks order as well as
// membership and a failure prints readable text instead of random ids.
QStringList previews(const QList<ClipEntry>& clips)
{
    QStringList out;
    for (const ClipEntry& entry : clips)
        out << entry.preview;
    return out;
}

// Opens the clipboard tab of `f` on its clips, in a grid or a strip, shown.
NotchClipboardTool* openClips(NotchToolViewFixture& f, bool grid)
{
    // Set before the tab opens, so a test starts in the grid and not with a change from the strip
    // to it.
    if (grid)
        f.model().setShowsAll({Tab::clipboard});
    f.open(Tab::clipboard);
    // QVERIFY ends in a bare return and can't be used in a function that returns a value. A null
    // result stands for the failure instead, so each caller must check the pointer before using
    // it.
    if (!QTest::qWaitForWindowExposed(&f.window))
        return nullptr;
    return dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data to fill its table, so the two names must stay paired. The tests of shown clips, empty
// text, trailing, arrival, menus and the badge call static functions on plain values. The others
// drive a real view through NotchToolViewFixture, changing its data or model and checking what the
// tool reports, paints or asks for.
class TestNotchClipboardTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shownClips_data();
    void shownClips();
    void emptyText_data();
    void emptyText();
    void trailing_data();
    void trailing();
    void showAllAtColumnsPlusOne();
    void arrival_data();
    void arrival();
    void menuAndHelp();
    void hostedInTheView();
    void keyMovesAreHeard();
    void cardMotion_data();
    void cardMotion();
    void reopenedOnItsSelection_data();
    void reopenedOnItsSelection();
    void snapshotRepaintsOnlyWhatChanged_data();
    void snapshotRepaintsOnlyWhatChanged();
    void scrollingMeetsCardsAlreadyMade();
    void scrollShowsWhatAFreshPaintShows_data();
    void scrollShowsWhatAFreshPaintShows();
    void cardMotionRepaintsOnlyTheMovingCards_data();
    void cardMotionRepaintsOnlyTheMovingCards();
    void thumbnailAskedForAgainWhenItsCardReturns_data();
    void thumbnailAskedForAgainWhenItsCardReturns();
    void deleteBadgeCoversNoLine_data();
    void deleteBadgeCoversNoLine();
};

void TestNotchClipboardTool::shownClips_data()
{
    QTest::addColumn<QList<ClipEntry>>("clips");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<ClipboardFilter>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // One accented text, two links that differ in their last word, and one favorite image, so each
    // filter and query below has something to keep and something to drop.
    const QList<ClipEntry> mixed{clip("Café au lait"), clip("https://example.com/cafe", ClipKind::url),
                                 clip("https://example.com/tea", ClipKind::url),
                                 clip("Image, 10 × 10", ClipKind::image, false, true)};
    // Pinning moves b and d ahead without reordering either group: b stays before d, and a before
    // c.
    QTest::newRow("pinned first when pre-filtered")
        << QList<ClipEntry>{clip("a"), clip("b", ClipKind::text, true), clip("c"), clip("d", ClipKind::text, true)}
        << true << ClipboardFilter::all << QString() << QStringList{"b", "d", "a", "c"};
    // Neither the links filter nor "zzz" would let all four through. They are all expected because
    // clipsAreFiltered says the list has already been narrowed, and narrowing it again would lose
    // clips.
    QTest::newRow("pre-filtered clips are not searched again")
        << mixed << true << ClipboardFilter::links << QStringLiteral("zzz") << previews(mixed);
    // The query is trimmed, lowercased and stripped of its accent to "cafe". The tea link fails
    // the query. "Café au lait" matches it but is dropped by the links filter, so both conditions
    // must hold.
    QTest::newRow("links, accents and spaces folded")
        << mixed << false << ClipboardFilter::links << QStringLiteral("  CAFÉ\t") << QStringList{"https://example.com/cafe"};
    // The other direction: here the accent is in the clip and not in the query, so folding has to
    // apply to both sides.
    QTest::newRow("text matches without accents")
        << mixed << false << ClipboardFilter::text << QStringLiteral("cafe") << QStringList{"Café au lait"};
    // The image is kept for its favorite flag, not its kind.
    QTest::newRow("favorites") << mixed << false << ClipboardFilter::favorites << QString()
                               << QStringList{"Image, 10 × 10"};
    QTest::newRow("spaces only pass everything") << mixed << false << ClipboardFilter::all << QStringLiteral("   ")
                                                 << previews(mixed);
}

void TestNotchClipboardTool::shownClips()
{
    QFETCH(QList<ClipEntry>, clips);
    QFETCH(bool, filtered);
    QFETCH(ClipboardFilter, filter);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    NotchWorkspaceData data;
    data.clips = clips;
    data.clipsAreFiltered = filtered;
    data.clipFilter = filter;
    data.clipQuery = query;
    QCOMPARE(previews(NotchClipboardTool::shownClips(data)), expected);
}

// The rows spell out an order of precedence. Favorites without a query has its own text. After
// that a query, another filter or the presence of clips gives "No matching clips". The recording
// status decides only when none of these apply.
void TestNotchClipboardTool::emptyText_data()
{
    QTest::addColumn<ClipboardFilter>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("hasClips");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("expected");
    // Used in the rows where the status must not matter. If the status were looked at too early,
    // those rows would get the text about the history being off.
    const Status off = Status::of(Status::Kind::notStarted);
    QTest::newRow("favorites, no query, even while off")
        << ClipboardFilter::favorites << QString() << false << off
        << "No favorites yet. Star a clip (Ctrl+D) to keep it here until you remove it.";
    QTest::newRow("favorites with a query") << ClipboardFilter::favorites << "x" << false << off << "No matching clips";
    // The filter is all and the query is empty, yet the status text is not used: a list that holds
    // a clip is enough to say that nothing matched.
    QTest::newRow("clips that the local filter dropped") << ClipboardFilter::all << QString() << true << off
                                                        << "No matching clips";
    QTest::newRow("a filter other than all") << ClipboardFilter::text << QString() << false << off
                                             << "No matching clips";
    // A single space counts as a query for this text, while shownClips lets a query of spaces pass
    // everything.
    QTest::newRow("a query") << ClipboardFilter::all << " " << false << off << "No matching clips";
    QTest::newRow("not started") << ClipboardFilter::all << QString() << false << off
                                 << "Clipboard history is off. Nothing is recorded until you start it.";
    QTest::newRow("recording") << ClipboardFilter::all << QString() << false << Status::of(Status::Kind::recording)
                               << "Nothing copied yet";
    QTest::newRow("paused") << ClipboardFilter::all << QString() << false << Status::of(Status::Kind::paused)
                            << "Recording is paused";
    QTest::newRow("access denied") << ClipboardFilter::all << QString() << false
                                   << Status::of(Status::Kind::accessDenied)
                                   << "Your desktop is blocking me from reading the clipboard.";
    // This status carries its own message, which is expected back unchanged.
    QTest::newRow("unavailable") << ClipboardFilter::all << QString() << false
                                 << Status::unavailable(QStringLiteral("Clipboard history can't be saved right now."))
                                 << "Clipboard history can't be saved right now.";
}

void TestNotchClipboardTool::emptyText()
{
    QFETCH(ClipboardFilter, filter);
    QFETCH(QString, query);
    QFETCH(bool, hasClips);
    QFETCH(Status, status);
    QFETCH(QString, expected);
    NotchWorkspaceData data;
    data.clipFilter = filter;
    data.clipQuery = query;
    data.clipStatus = status;
    if (hasClips)
        data.clips << clip("a");
    QCOMPARE(NotchClipboardTool::emptyText(data), expected);
}

void TestNotchClipboardTool::trailing_data()
{
    using Kind = NotchClipboardTool::Trailing::Kind;
    // The kind travels as an int and trailing() converts its result the same way, so a mismatch
    // prints as two numbers.
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("hasClips");
    QTest::addColumn<Status::Kind>("status");
    QTest::addColumn<int>("kind");
    // Both a note and a paused history with clips are present here, so the row fails if the offer
    // to resume wins over the note.
    QTest::newRow("note over Paused · Resume") << "Copied" << true << Status::Kind::paused << int(Kind::note);
    QTest::newRow("paused with clips") << QString() << true << Status::Kind::paused << int(Kind::resume);
    QTest::newRow("paused, empty: the empty text says it") << QString() << false << Status::Kind::paused
                                                           << int(Kind::none);
    QTest::newRow("recording") << QString() << true << Status::Kind::recording << int(Kind::none);
}

void TestNotchClipboardTool::trailing()
{
    QFETCH(QString, note);
    QFETCH(bool, hasClips);
    QFETCH(Status::Kind, status);
    QFETCH(int, kind);
    NotchWorkspaceData data;
    // Without a note the key is left out entirely, so the rows with an empty note test a missing
    // entry rather than a blank one.
    if (!note.isEmpty())
        data.toolNotes.insert(Tab::clipboard, note);
    if (hasClips)
        data.clips << clip("a");
    data.clipStatus = Status::of(status);
    QCOMPARE(int(NotchClipboardTool::trailing(data).kind), kind);
}

void TestNotchClipboardTool::showAllAtColumnsPlusOne()
{
    NotchWorkspaceFixture f;
    f.model().setLayout({QSizeF(185, 32), 1920, 1048});
    const int columns = f.model().layout().gridColumns(NotchClipboardTool::cardWidth);
    QVERIFY(columns > 1);
    // The two checks sit on either side of the boundary: a number of clips equal to the columns
    // fills one row exactly, and one more no longer fits. The column count is read from the
    // layout, so the test follows a change of card width.
    QVERIFY(!NotchClipboardTool::offersShowAll(f.model(), columns));
    QVERIFY(NotchClipboardTool::offersShowAll(f.model(), columns + 1));
}

void TestNotchClipboardTool::arrival_data()
{
    QTest::addColumn<qreal>("arrival");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("opacity");
    // The expected scales lie on a line from 0.85 to 1: 0.85 + 0.15 × 0.5 = 0.925.
    QTest::newRow("half way") << 0.5 << false << 0.925 << 0.5;
    // The scale may pass its end, 0.85 + 0.15 × 1.3 = 1.045, but the opacity is held at 1.
    QTest::newRow("overshoot") << 1.3 << false << 1.045 << 1.0;
    QTest::newRow("reduced motion only fades") << 0.5 << true << 1.0 << 0.5;
    QTest::newRow("at rest") << 1.0 << false << 1.0 << 1.0;
}

void TestNotchClipboardTool::arrival()
{
    QFETCH(qreal, arrival);
    QFETCH(bool, reduceMotion);
    QFETCH(qreal, scale);
    QFETCH(qreal, opacity);
    // qFuzzyCompare compares relative to the size of the values and is no use when one of them is
    // 0. A row expecting a scale or opacity of 0 would need a different comparison here.
    QVERIFY(qFuzzyCompare(NotchClipboardTool::arrivalScale(arrival, reduceMotion), scale));
    QVERIFY(qFuzzyCompare(NotchClipboardTool::arrivalOpacity(arrival), opacity));
}

void TestNotchClipboardTool::menuAndHelp()
{
    QCOMPARE(NotchClipboardTool::menuTitles(clip("a")),
             (QStringList{"Copy", "Pin", "Add to Favorites", QString(), "Delete"}));
    // The titles name what a click would do, so a clip that is already pinned and starred gets the
    // opposite actions in the same places.
    QCOMPARE(NotchClipboardTool::menuTitles(clip("a", ClipKind::text, true, true)),
             (QStringList{"Copy", "Unpin", "Remove from Favorites", QString(), "Delete"}));
    QCOMPARE(NotchClipboardTool::chipHelp(ClipboardFilter::all), QStringLiteral("All (Ctrl+1)"));
    QCOMPARE(NotchClipboardTool::chipHelp(ClipboardFilter::favorites), QStringLiteral("Favorites (Ctrl+5)"));
}

void TestNotchClipboardTool::keyMovesAreHeard()
{
    NotchToolViewFixture f;
    f.data.clipStatus = Status::of(Status::Kind::recording);
    for (int i = 0; i < 40; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i));
    f.open(Tab::clipboard);
    auto* tool = dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
    QVERIFY(tool);
    // Made after the tab has opened, so what is announced during the opening is not part of the
    // comparison below.
    ScreenReaderEar ear;
    // The keys move the selection through the model: a card in view, then
    // one far down that the grid scrolls to.
    QStringList expected;
    // Starts at 1 because opening already selects the first shown card, as hostedInTheView checks,
    // and selecting that one again would be no move.
    for (const qsizetype to : {qsizetype(1), qsizetype(30)}) {
        const ClipEntry entry = tool->shown().at(to);
        f.model().selectItem(Tab::clipboard, entry.id);
        expected << clipAccessibilityLabel(entry);
    }
    // The whole list is compared, so a move announced twice, out of order or not at all fails.
    QCOMPARE(ear.focused(), expected);
    // The focus change alone is not enough: the move must also be reported as a selection, with
    // the same label.
    QVERIFY(ear.heard.contains((ScreenReaderEar::Heard{QAccessible::Selection, expected.last()})));
}

void TestNotchClipboardTool::hostedInTheView()
{
    NotchToolViewFixture f;
    // A reference into the fixture. Editing it below changes nothing in the view until setData
    // hands the snapshot over. The steps build on each other, so their order matters.
    NotchWorkspaceData& data = f.data;
    QList<NotchWorkspaceAction>& performed = f.performed;
    NotchWorkspaceView& view = *f.view;
    data.clipStatus = Status::of(Status::Kind::recording);
    // Clip 3 is the one image, so the count of thumbnail requests below can be exact.
    for (int i = 0; i < 40; ++i)
        data.clips << clip(QStringLiteral("clip %1").arg(i), i == 3 ? ClipKind::image : ClipKind::text);
    data.clips[5].isPinned = true;
    f.open(Tab::clipboard);
    auto* tool = dynamic_cast<NotchClipboardTool*>(view.tool(Tab::clipboard));
    QVERIFY(tool);
    // Clip 5 is pinned and leads, so the shown order is 5, 0, 1, 2, 3, 4, 6 and so on. From here a
    // position in shown() is not the same as an index into data.clips.
    QCOMPARE(tool->shown().first().preview, QStringLiteral("clip 5"));
    // With nothing chosen yet, the selection falls on the first shown card, not on the first clip
    // of the list.
    QCOMPARE(tool->selected(), std::optional(data.clips[5].id));
    // Only the cards in view are found, and the image one in view asked for its thumbnail once.
    const QList<NotchAccessibleElement>& elements = view.accessibleElements();
    const auto cards = std::count_if(elements.cbegin(), elements.cend(), [](const NotchAccessibleElement& e) {
        return e.key.startsWith(QStringLiteral("tool.clip."));
    });
    QVERIFY2(cards > 0 && cards < 40, qPrintable(QString::number(cards)));
    const auto thumbnails = std::count_if(performed.cbegin(), performed.cend(), [](const NotchWorkspaceAction& a) {
        return a.kind == NotchWorkspaceAction::Kind::loadClipThumbnail;
    });
    // Counted over everything performed since the fixture was made, so a repaint that asked a
    // second time would show up here.
    QCOMPARE(thumbnails, 1);

    // A click on the second card selects it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, f.at(tool->cardRect(1)));
    // cardRect and shown() share their index. Position 1 holds clip 0, since the pinned clip 5 has
    // moved to the front.
    QCOMPARE(f.model().selection().value(Tab::clipboard), tool->shown().at(1).id);

    // Typing sends the search; the echo and a stale snapshot leave the field's text alone.
    NotchSearchField* field = tool->searchField();
    QVERIFY(field->isVisible());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("cl"));
    // The keys arrive one at a time, so a search for "c" can precede this one. That is why only
    // the last action is compared and why a snapshot with "c" can turn up late.
    QCOMPARE(performed.last(), NotchWorkspaceAction::searchClips(QStringLiteral("cl")));
    data.clipQuery = QStringLiteral("c");
    view.setData(data);
    // Taking over the late "c" would swallow the "l" the user has just typed.
    QCOMPARE(field->text(), QStringLiteral("cl"));
    QVERIFY(view.isEditingText());
    // Esc clears the query: the field, still with the keyboard, shows the list's query.
    data.clipQuery = QStringLiteral("cl");
    // This snapshot agrees with the typed text, so the field and the list are level. The empty
    // query that follows is then a real change from outside and not an old echo, and the field has
    // to take it even while it has the focus.
    view.setData(data);
    data.clipQuery.clear();
    view.setData(data);
    QCOMPARE(field->text(), QString());
    QVERIFY(field->hasFocus());

    // The pointer over a card's star, with no button down, makes it answer; away, it rests again.
    const QRectF card = tool->cardRect(2);
    // The square aimed at is set in by 1 from the card's top right corner, so this has to follow
    // the star if its size or place on the card changes.
    const qreal side = FavoriteStarButton::side(11);
    QTest::mouseMove(&view, f.at(QRectF(card.right() - 1 - side, card.top() + 1, side, side)));
    QCOMPARE(tool->hoveredStar(), std::optional(tool->shown().at(2).id));
    // The target is lower on the same card, so it is leaving the star that ends the hover, not
    // leaving the card.
    QTest::mouseMove(&view, f.at(card.adjusted(0, 40, 0, 0)));
    QCOMPARE(tool->hoveredStar(), std::nullopt);
}

void TestNotchClipboardTool::cardMotion_data()
{
    QTest::addColumn<int>("insertAt"); // −1: the first clip is deleted instead
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("blurs");
    QTest::newRow("insertion at position 0 blurs") << 0 << false << true;
    QTest::newRow("insertion at position 12 only fades") << 12 << false << false;
    QTest::newRow("reduced motion: no motion") << 0 << true << false;
    QTest::newRow("reflow after delete") << -1 << false << true;
}

void TestNotchClipboardTool::cardMotion()
{
    QFETCH(int, insertAt);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, blurs);
    NotchToolViewFixture f;
    f.data.clipStatus = Status::of(Status::Kind::recording);
    for (int i = 0; i < 30; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i));
    // Set before the tab opens, so the opening and the change below run under the same setting.
    f.model().setReduceMotion(reduceMotion);
    // The grid, so that position 12 is in view.
    f.model().setShowsAll({Tab::clipboard});
    f.open(Tab::clipboard);
    auto* tool = dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
    QVERIFY(tool);
    f.view->grab(); // the cards' pictures are made
    // The cards must be at rest first, or movement left from the opening could pass for movement
    // caused by the change below.
    QVERIFY(!tool->isMoving());

    QUuid watched;
    qreal startShift = 0;
    if (insertAt >= 0) {
        const ClipEntry added = clip(QStringLiteral("new"));
        f.data.clips.insert(insertAt, added);
        f.view->setData(f.data);
        // No clip is pinned, so the place in the list is also the place on show.
        QCOMPARE(tool->shown().at(insertAt).id, added.id);
        watched = added.id;
        // With reduced motion the new card is at full opacity at once. There is no course to
        // follow, so the row ends here.
        if (reduceMotion) {
            QVERIFY(!tool->isMoving());
            QCOMPARE(tool->motion(watched).opacity, 1.0);
            return;
        }
        const NotchCardGridTool::CardMotion start = tool->motion(watched);
        QCOMPARE(start.opacity, 0.0);
        QCOMPARE(start.blur > 0, blurs);
        // y grows downwards, so a positive shift means the card starts below its place.
        QVERIFY(start.shift.y() > 0); // it rises into its place
        f.run(0.15);
        const NotchCardGridTool::CardMotion during = tool->motion(watched);
        // Strictly between the two ends: the card has neither jumped to its place nor failed to
        // start.
        QVERIFY2(during.opacity > 0 && during.opacity < 1, qPrintable(QString::number(during.opacity)));
        QCOMPARE(during.blur > 0, blurs);
    } else {
        const QUuid gone = tool->shown().at(0).id;
        watched = tool->shown().at(1).id;
        // The old place minus the new one. The second card takes over the first one's place, so it
        // must start with exactly this shift to look unmoved in the first frame.
        const QPointF from = tool->cardRect(1).topLeft() - tool->cardRect(0).topLeft();
        f.data.clips.removeFirst();
        f.view->setData(f.data);
        QCOMPARE(tool->shown().first().id, watched);
        // The next card starts at its old place; the deleted one fades out blurring where it was.
        QCOMPARE(tool->motion(watched).shift, from);
        // The deleted clip is no longer in shown(), but its motion can still be looked up by id
        // until it has faded out.
        const NotchCardGridTool::CardMotion leaving = tool->motion(gone);
        QVERIFY(leaving.leaving);
        QCOMPARE(leaving.opacity, 1.0);
        startShift = from.x();
        f.run(0.15);
        const qreal during = tool->motion(watched).shift.x();
        // Sizes are compared rather than signed values, so the check doesn't depend on the
        // direction of the move. The shift must have shrunk without having reached 0.
        QVERIFY2(std::abs(during) < std::abs(startShift) && std::abs(during) > 0, qPrintable(QString::number(during)));
        QCOMPARE(tool->motion(gone).blur > 0, blurs);
    }
    // Together with the 0.15 s above this gives the motion 0.75 s to finish. Both branches must
    // then end with full opacity and no shift.
    f.run(0.6);
    QVERIFY(!tool->isMoving());
    const NotchCardGridTool::CardMotion rest = tool->motion(watched);
    QCOMPARE(rest.opacity, 1.0);
    QCOMPARE(rest.shift, QPointF());
}

void TestNotchClipboardTool::snapshotRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    // "card" means nothing outside that card is painted, "cards" that more is painted but nothing
    // above the cards, and "tab" that the tool names no area, so everything is painted again.
    QTest::addColumn<QString>("repaints");
    QTest::newRow("a clip starred") << "star" << "card";
    QTest::newRow("its thumbnail arrives") << "thumbnail" << "card";
    QTest::newRow("Ctrl+Del armed on it") << "delete" << "card";
    QTest::newRow("a clip added: the cards move") << "added" << "cards";
    QTest::newRow("another filter") << "filter" << "tab";
}

// A snapshot that changes one clip paints its card again; one that moves
// the cards paints them, not the search field and the chips above.
void TestNotchClipboardTool::snapshotRepaintsOnlyWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, repaints);
    NotchToolViewFixture f;
    // More than a row, so Show All is there before and after.
    for (int i = 0; i < 12; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i), i == 2 ? ClipKind::image : ClipKind::text);
    f.open(Tab::clipboard);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Paints still waiting from the opening are delivered before the counter is installed.
    // Otherwise they would count as caused by the snapshot.
    QCoreApplication::processEvents();
    auto* tool = dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
    QVERIFY(tool);
    // The card's rect in the view's coordinates, with 13 allowed on each side for what is painted
    // beyond its edge, then widened to whole pixels. Nothing is pinned, so card 2 shows clip 2.
    const QRect card = tool->cardRect(2).adjusted(-13, -13, 13, 13).translated(f.toolOrigin()).toAlignedRect();
    const QRect aboveCards = QRectF(f.toolOrigin(), QSizeF(tool->cardRect(0).right(), 50)).toAlignedRect();
    PaintCounter counter;
    f.view->installEventFilter(&counter);
    // A reference into the list. The "added" branch prepends, which can move the entries, so it
    // must not be used after that.
    ClipEntry& changed = f.data.clips[2];
    if (change == QLatin1String("star")) {
        changed.isFavorite = true;
    } else if (change == QLatin1String("thumbnail")) {
        QImage thumbnail(40, 30, QImage::Format_RGB32);
        thumbnail.fill(Qt::darkCyan);
        f.data.images.insert(changed.id, thumbnail);
    } else if (change == QLatin1String("delete")) {
        f.data.pendingClipDeletion = changed.id;
    } else if (change == QLatin1String("added")) {
        f.data.clips.prepend(clip(QStringLiteral("new")));
    } else {
        f.data.clipFilter = ClipboardFilter::text;
    }
    f.refresh();
    // No value means the whole tab is to be painted, which is different from an empty list of
    // rects.
    const std::optional<QList<QRectF>> area = tool->updatedArea();
    QCOMPARE(area.has_value(), repaints != QLatin1String("tab"));
    if (area) {
        QRegion marked;
        for (const QRectF& rect : *area)
            marked += rect.translated(f.toolOrigin()).toAlignedRect();
        QVERIFY(!marked.isEmpty());
        QVERIFY(!marked.intersects(aboveCards));
        // The check works both ways: a change to one card must stay inside its rect, and a change
        // that moves cards must reach beyond it, so marking too little fails as well.
        QCOMPARE((marked - card).isEmpty(), repaints == QLatin1String("card"));
    }
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
    // The same test on what was really painted, since the marked area is only a request.
    QCOMPARE((counter.region - card).isEmpty(), repaints == QLatin1String("card"));
}

// Cards about to scroll into view are made a few per paint ahead of the
// scroll, so no step makes a whole row at once, and a step back makes none.
void TestNotchClipboardTool::scrollingMeetsCardsAlreadyMade()
{
    NotchToolViewFixture f;
    for (int i = 0; i < 80; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i));
    f.model().setShowsAll({Tab::clipboard});
    f.open(Tab::clipboard);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCoreApplication::processEvents();
    auto* tool = dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
    QVERIFY(tool);
    const QPoint at = f.at(tool->cardRect(0));
    const auto step = [&](int delta) {
        QWheelEvent wheel(at, f.view->mapToGlobal(at), QPoint(0, delta), QPoint(), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.view.get(), &wheel);
        // Read after the wheel event is handled and before its paint is delivered, so the
        // difference is the number of pictures made in that paint.
        const quint64 made = tool->picturesMade();
        QCoreApplication::processEvents();
        return tool->picturesMade() - made;
    };
    quint64 most = 0;
    for (int i = 0; i < 40; ++i)
        most = std::max(most, step(-12));
    // Without this, the limit below could be met by a grid that never moved. Passing four card
    // heights shows that new rows did come into view.
    QVERIFY(tool->scroll() > 4 * NotchClipboardTool::cardHeight);
    // The worst single step counts, not the average, because one paint that makes a whole row is
    // what a user would feel.
    QVERIFY2(most <= quint64(2), qPrintable(QString::number(most)));
    // These cards were on show a moment ago, so their pictures must still be there.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(step(12), quint64(0));
}

void TestNotchClipboardTool::scrollShowsWhatAFreshPaintShows_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("steps");
    // Wheel notches (eighths of a degree), a touchpad's pixels, or cards
    // selected one after another as the arrow keys select them.
    QTest::newRow("grid, wheel down and back") << true << "wheel" << QList<int>{-120, -120, -120, -240, 120, -120};
    // With round brackets this is forty steps of -360, not a list of two numbers. Steps that come
    // after the end is reached test a wheel that moves nothing.
    QTest::newRow("grid, to its end") << true << "wheel" << QList<int>(40, -360);
    QTest::newRow("grid, touchpad") << true << "pixels" << QList<int>{-7, -13, -1, -40, 9};
    QTest::newRow("strip, sideways") << false << "wheel" << QList<int>{-120, -120, -240, 120};
    QTest::newRow("grid, arrow keys") << true << "select" << QList<int>{4, 9, 14, 19, 24, 29, 34, 3};
    QTest::newRow("strip, arrow keys") << false << "select" << QList<int>{3, 6, 9, 12, 2};
}

// However the cards scroll, the view shows what a paint of the whole
// workspace would: the pixels kept from before the scroll, moved, and the
// strip it uncovered. A wheel step paints little more than that strip.
void TestNotchClipboardTool::scrollShowsWhatAFreshPaintShows()
{
    QFETCH(bool, grid);
    QFETCH(QString, how);
    QFETCH(QList<int>, steps);
    NotchToolViewFixture f;
    for (int i = 0; i < 60; ++i) {
        // The image rule is tried first: clip 8 fits both (8 % 5 is 3 and 8 % 7 is 1) and becomes
        // an image, while clip 1 becomes a link.
        const ClipKind kind = i % 5 == 3 ? ClipKind::image : i % 7 == 1 ? ClipKind::url : ClipKind::text;
        f.data.clips << clip(kind == ClipKind::url ? QStringLiteral("https://example.com/%1").arg(i)
                                                   : QStringLiteral("clip %1 #FF8800\nsecond line").arg(i),
                             kind, i % 4 == 0, i % 3 == 0);
        if (kind == ClipKind::image) {
            QImage thumbnail(264, 140, QImage::Format_RGB32);
            // The hue changes with the index, for example 51 for clip 3 and 136 for clip 8, so a
            // picture left on the wrong card shows up in the pixel comparison.
            thumbnail.fill(QColor::fromHsv(i * 17 % 360, 160, 210));
            f.data.images.insert(f.data.clips.last().id, thumbnail);
        }
    }
    NotchClipboardTool* tool = openClips(f, grid);
    QVERIFY(tool);
    const QPoint at = f.at(tool->cardRect(0));
    const auto shot = [&] {
        QCoreApplication::processEvents();
        return f.view->grab().toImage();
    };
    // Settles the first paint, so the steps begin from a view that has been drawn once.
    shot();
    for (const int step : std::as_const(steps)) {
        // Empties the record of earlier paints, including the fresh one of the step before, so
        // that what is taken below belongs to this step.
        tool->takePaintedArea();
        const qreal before = tool->scroll();
        if (how == QLatin1String("select")) {
            // The step is an index into the list as stored, not as shown. Fifteen clips are pinned
            // and come first, so clip 4 stands at position 1 and clip 9 at position 21, and the
            // view jumps further than the numbers suggest.
            f.model().selectItem(Tab::clipboard, f.data.clips[step].id);
            f.refresh();
        } else {
            const bool pixels = how == QLatin1String("pixels");
            const QPoint delta = grid ? QPoint(0, step) : QPoint(step, 0);
            // The constructor takes the pixel delta before the angle delta. One of them stays
            // empty, so each row tests a single kind of input.
            QWheelEvent wheel(at, f.view->mapToGlobal(at), pixels ? delta : QPoint(), pixels ? QPoint() : delta,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(f.view.get(), &wheel);
        }
        const QImage scrolled = shot();
        // Taken before the fresh shot below, which paints everything and would hide how little the
        // scroll needed.
        const QRegion painted = tool->takePaintedArea();
        const qreal moved = std::abs(tool->scroll() - before);
        // Selecting also changes which card is marked, so those steps aren't held to the limit. A
        // step at the end of the cards moves nothing and has no strip to measure.
        if (how != QLatin1String("select") && moved > 0) {
            // The uncovered strip, and the thin bands over the chips and the
            // hints, on whole pixels.
            qsizetype area = 0;
            for (const QRect& rect : painted)
                area += qsizetype(rect.width()) * rect.height();
            const QRect bounds = painted.boundingRect();
            // For the grid, a scroll of 20 in an area 600 wide allows (20 + 2) × 600 for the strip
            // and 8 × 600 for the bands, 18000 in all. In the strip the uncovered part is as tall
            // as the area, so its height is used there.
            const qreal most = (moved + 2) * (grid ? bounds.width() : bounds.height()) + 8 * bounds.width();
            QVERIFY2(area <= most, qPrintable(QStringLiteral("painted %1 for a scroll of %2 (%3 × %4 around)")
                                                  .arg(area).arg(moved).arg(bounds.width()).arg(bounds.height())));
        }
        // Called with the time unchanged, so no animation moves on and a difference between the
        // two shots can come only from how they were painted.
        f.view->frameTick(f.now); // the kept picture goes
        const QImage fresh = shot();
        QCOMPARE(scrolled.size(), fresh.size());
        QCOMPARE(scrolled.devicePixelRatio(), fresh.devicePixelRatio());
        // Compared pixel by pixel so that a failure names the scroll position, the place and both
        // colours, which a plain comparison of images would not.
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                if (scrolled.pixel(x, y) != fresh.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("scrolled to %1: pixel %2,%3 is %4, freshly painted %5")
                                         .arg(tool->scroll()).arg(x).arg(y)
                                         .arg(scrolled.pixel(x, y), 8, 16).arg(fresh.pixel(x, y), 8, 16)));
    }
    // If the steps had scrolled nowhere, both shots would agree without testing anything.
    QVERIFY(tool->scroll() > 0);
}

void TestNotchClipboardTool::cardMotionRepaintsOnlyTheMovingCards_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("insertAt"); // −1: the clip at `removeAt` is deleted instead
    QTest::addColumn<int>("removeAt");
    QTest::newRow("a clip added to the strip") << false << 0 << -1;
    QTest::newRow("a clip added in the grid's third row") << true << 14 << -1;
    QTest::newRow("a clip deleted from the grid's third row") << true << -1 << 14;
}

// While cards move after a clip comes or goes, each frame paints where the
// moving cards were and where they are, not the search field and the chips
// above, nor the cards that stay; and what shows at rest is what a fresh
// paint shows.
void TestNotchClipboardTool::cardMotionRepaintsOnlyTheMovingCards()
{
    QFETCH(bool, grid);
    QFETCH(int, insertAt);
    QFETCH(int, removeAt);
    NotchToolViewFixture f;
    f.data.clipStatus = Status::of(Status::Kind::recording);
    for (int i = 0; i < 40; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i), ClipKind::text, false, i % 3 == 0);
    NotchClipboardTool* tool = openClips(f, grid);
    QVERIFY(tool);
    QCoreApplication::processEvents();
    const QPointF origin = f.toolOrigin();
    // Down to where the cards' pins may reach over the chips.
    const QRect chrome = QRectF(origin, QSizeF(f.view->expandedLayout()->tool.width(), tool->cardRect(0).top() - 21))
                             .toAlignedRect();
    // The first row stays where it is in the grid.
    QRegion staying;
    // In the strip a clip added at the front shifts the cards after it, so nothing is expected to
    // stay and the region is left empty.
    if (grid)
        for (int i = 0; i < 3; ++i)
            staying += tool->cardRect(i).translated(origin).toAlignedRect();

    if (insertAt >= 0)
        f.data.clips.insert(insertAt, clip(QStringLiteral("new")));
    else
        f.data.clips.removeAt(removeAt);
    f.refresh();
    // Delivers the paint of the change itself, which may cover more, before the counter is
    // installed. What it then collects comes from the frames of the motion.
    QCoreApplication::processEvents();
    QVERIFY(tool->isMoving());
    PaintCounter counter;
    f.view->installEventFilter(&counter);
    // The limit of 50 frames turns a motion that never ends into a failure just below instead of a
    // test that hangs.
    for (int frame = 0; frame < 50 && tool->isMoving(); ++frame) {
        f.frame(false);
        QCoreApplication::processEvents();
    }
    QVERIFY(!tool->isMoving());
    QVERIFY(counter.paints > 0);
    QVERIFY2(!counter.region.intersects(chrome), "the search field and the chips painted again");
    QVERIFY2(!counter.region.intersects(staying), "cards that stay painted again");

    f.run(0.5);
    QCoreApplication::processEvents();
    // Reads what is on the screen. Grabbing the view would make it paint again and hide a stale
    // spot left by the partial paints.
    const QImage shown = f.window.screen()->grabWindow(f.window.winId()).toImage();
    f.view->frameTick(f.now); // the kept picture goes
    f.view->update();
    QCoreApplication::processEvents();
    const QImage fresh = f.window.screen()->grabWindow(f.window.winId()).toImage();
    // Two failed grabs would be equal null images and pass the comparison, so the image is checked
    // first.
    QVERIFY(!fresh.isNull());
    QCOMPARE(shown, fresh);
}

void TestNotchClipboardTool::thumbnailAskedForAgainWhenItsCardReturns_data()
{
    QTest::addColumn<QString>("hiddenBy");
    QTest::newRow("a search") << "search";
    QTest::newRow("the Text filter") << "filter";
}

// The history keeps only the thumbnails of the clips it lists: an image
// clip a search hid comes back without one, and its card asks again
// rather than staying grey.
void TestNotchClipboardTool::thumbnailAskedForAgainWhenItsCardReturns()
{
    QFETCH(QString, hiddenBy);
    NotchToolViewFixture f;
    f.data.clipStatus = Status::of(Status::Kind::recording);
    f.data.clips << clip(QStringLiteral("zz text")) << clip(QStringLiteral("Image 40×30"), ClipKind::image);
    // Makes the tool apply the query and the filter itself. With a list marked as already
    // filtered, the image would stay on show and the test would hide nothing.
    f.data.clipsAreFiltered = false;
    const QUuid image = f.data.clips[1].id;
    NotchClipboardTool* tool = openClips(f, false);
    QVERIFY(tool);
    const auto asked = [&] {
        return std::count_if(f.performed.cbegin(), f.performed.cend(), [&](const NotchWorkspaceAction& a) {
            return a.kind == NotchWorkspaceAction::Kind::loadClipThumbnail && a.id == image;
        });
    };
    // Asked for once on opening. This is the base for the count of two at the end.
    QCOMPARE(asked(), 1);
    QImage thumbnail(40, 30, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    f.data.images.insert(image, thumbnail);
    f.refresh();

    if (hiddenBy == QLatin1String("search"))
        f.data.clipQuery = QStringLiteral("zz");
    else
        f.data.clipFilter = ClipboardFilter::text;
    // Taken out together with the hiding, so the card comes back with no picture to show.
    f.data.images.remove(image);
    f.refresh();
    QCOMPARE(tool->shown().size(), 1);
    // Both are reset whichever of them hid the card, and the other reset changes nothing.
    f.data.clipQuery.clear();
    f.data.clipFilter = ClipboardFilter::all;
    f.refresh();
    QCOMPARE(tool->shown().size(), 2);
    // Exactly one more request: none would leave the card without its picture, and more would mean
    // that it asks again while an answer is pending.
    QCOMPARE(asked(), 2);
}

void TestNotchClipboardTool::deleteBadgeCoversNoLine_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("an image card: its size line stays readable") << true;
    QTest::newRow("a paper card") << false;
}

// The badge of an armed delete sits on the card with all its words, and an
// image card's size line under the picture stays clear of it.
void TestNotchClipboardTool::deleteBadgeCoversNoLine()
{
    QFETCH(bool, image);
    // The card is placed away from the origin, so a badge worked out without the card's own
    // position would fall outside it.
    const QRectF card(40, 30, NotchClipboardTool::cardWidth, NotchClipboardTool::cardHeight);
    const NotchClipboardTool::BadgePlace place = NotchClipboardTool::deleteBadgePlace(card, image);
    QVERIFY(card.contains(place.badge));
    const QFontMetricsF metrics(place.font);
    // Measured in the font the place itself returns, so shrinking the text to fit is allowed but
    // cutting it off is not.
    QVERIFY(metrics.horizontalAdvance(NotchClipboardTool::deleteBadge()) <= place.badge.width());
    QVERIFY(metrics.height() <= place.badge.height());
    if (image) {
        QVERIFY(card.contains(place.keptLine));
        QVERIFY2(!place.badge.intersects(place.keptLine), "the badge covers the size line");
        // On the picture, not hanging over its edge.
        QVERIFY(QRectF(card.topLeft(), QSizeF(card.width(), NotchClipboardTool::photoHeight)).contains(place.badge));
    }
}

// The macro needs only the class declaration, so a test may still be defined after it, as the last
// one is. The .moc include has to stay because a class with Q_OBJECT is declared in this source
// file.
QTEST_MAIN(TestNotchClipboardTool)
#include "tst_notch_clipboard_tool.moc"

void TestNotchClipboardTool::reopenedOnItsSelection_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("atTheStart");
    QTest::newRow("strip, the first card") << false << 0 << true;
    // Clip 25 is far enough along that the strip must have scrolled for it to be in view. Clip 39
    // in the next row is the last of the forty, which tests the far end of the grid.
    QTest::newRow("strip, a card past the view") << false << 25 << false;
    QTest::newRow("grid, a card past the view") << true << 39 << false;
}

// The keys act on the selected card (Ctrl+Del twice deletes it), so a tab
// opened again on a selection far along shows that card, not the first ones.
void TestNotchClipboardTool::reopenedOnItsSelection()
{
    QFETCH(bool, grid);
    QFETCH(int, selected);
    QFETCH(bool, atTheStart);
    NotchToolViewFixture f;
    f.data.clipStatus = Status::of(Status::Kind::recording);
    for (int i = 0; i < 40; ++i)
        f.data.clips << clip(QStringLiteral("clip %1").arg(i));
    if (grid)
        f.model().setShowsAll({Tab::clipboard});
    f.open(Tab::clipboard);
    auto* tool = dynamic_cast<NotchClipboardTool*>(f.view->tool(Tab::clipboard));
    QVERIFY(tool);
    // Selected while the tab is open, then closed and opened again, so the selection has to be
    // kept by the model across the closing.
    f.model().selectItem(Tab::clipboard, f.data.clips[selected].id);
    f.model().collapse();
    // Lets the closing finish, so the tab is really opened anew and not turned back half way.
    f.run(1.5);
    f.open(Tab::clipboard);

    QCOMPARE(tool->selected(), std::optional(f.data.clips[selected].id));
    // Holds in both directions: a selection on the first card must not scroll at all, and one
    // further along must.
    QCOMPARE(tool->scroll() == 0, atTheStart);
    const QRectF card = tool->cardRect(selected);
    // Card rects move with the scroll and are measured from the tool's own corner, so the visible
    // area starts at 0,0. The whole card must lie inside it, and a card cut by the edge fails.
    const QRectF inView(QPointF(), f.view->expandedLayout()->tool.size());
    QVERIFY2(inView.contains(card), qPrintable(QStringLiteral("card %1,%2 %3x%4 in %5x%6")
                                                   .arg(card.x()).arg(card.y()).arg(card.width())
                                                   .arg(card.height()).arg(inView.width()).arg(inView.height())));
}
