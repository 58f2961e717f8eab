// The workspace's view: its tab bar, chrome, commands tab and status pill,
// the search field's focus across snapshots and the fade-in, what it
// repaints and what it sends back, over the program's models on fakes.

#include "paper/materialize.h"
#include "support/notch_tool_view_fixture.h"
#include "support/notch_view_fixture.h"
#include "support/screen_reader_ear.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_housing_view.h"
#include "workspace/notch_search_field.h"

#include <QInputMethodEvent>
#include <QSignalSpy>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using Kind = NotchWorkspaceNotice::Kind;
using Action = NotchWorkspaceAction;

// Registers commands whose handlers write their id to the given list, which must therefore outlive
// the registry's use of them. Beyond the seven named ids they are numbered by position, so the
// eighth is "extra-7".
void registerCommands(CommandRegistry& commands, QStringList* ran, int count = 5)
{
    const QStringList ids{"screenshot", "pick-colour", "timer", "keep-awake", "speed-test", "settings", "tour"};
    for (int i = 0; i < count; ++i) {
        const QString id = ids.value(i, QStringLiteral("extra-%1").arg(i));
        Command c = command(id, [ran, id] {
            *ran << id;
            return CommandOutcome::closeNotepad();
        });
        // The title equals the id, which lets the accessibility tests find a tile by names such as
        // "timer".
        c.descriptor.title = id;
        commands.registerCommand(c, {});
    }
}

// The view over the fixture's controller with five commands, its actions
// kept and performed.
struct ViewFixture : NotchViewFixture
{
    // Ids of the commands that ran, in order. The registered handlers hold a pointer to this list,
    // so the fixture has to stay where it was built.
    QStringList ran;

    // The base is complete before the commands are registered, so a refresh has to bring them into
    // the view before a test looks at it.
    explicit ViewFixture(int commandCount = 5) : NotchViewFixture({.actionsReachController = true})
    {
        registerCommands(commands, &ran, commandCount);
        refresh();
    }
    // A failed comparison in here leaves just this helper: the test is marked as failed but its
    // remaining lines still run.
    void open(Tab tab)
    {
        NotchViewFixture::open(tab);
        QCOMPARE(model().state(), NotchWorkspaceState::expanded);
    }
    // Needs an expanded workspace, since the layout is dereferenced without a check. Fetch it
    // again after a refresh or a run, when the view may have laid itself out anew.
    const NotchExpandedView::Layout& layout() const { return *view->expandedLayout(); }
    // Paints the view as a 2x screen would.
    void paintAtTwice() const
    {
        // The image has twice the pixels but keeps the view's own coordinates through its pixel
        // ratio. It is thrown away: callers want the pictures the view keeps after painting at
        // this scale.
        QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        view->render(&image);
    }
    NotchSearchField& search() const { return *view->commandSearchField(); }
};

} // namespace


// Tests that need the view build a fixture of their own, so models and clocks start fresh for each
// row. Blurred pictures and shadows are counted by functions that take no view, so those counts
// are not tied to one fixture.
class TestNotchWorkspaceView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabPill_data();
    void tabPill();
    void narrowBar_data();
    void narrowBar();
    void liftable_data();
    void liftable();
    void commandSelection_data();
    void commandSelection();
    void commandNoteFitsItsRow_data();
    void commandNoteFitsItsRow();
    void commandNoteDetails_data();
    void commandNoteDetails();
    void chooserTiles_data();
    void chooserTiles();
    void statusHold_data();
    void statusHold();
    void statusClick_data();
    void statusClick();
    void capturePermissionNoticeClick();
    void searchFieldKeepsTheUser_data();
    void searchFieldKeepsTheUser();
    void typingDuringTheGrow_data();
    void typingDuringTheGrow();
    void restIsQuiet();
    void picturesLetGoOf_data();
    void picturesLetGoOf();
    void aWorkspaceRestingClosedLetsGoOfItsPictures_data();
    void aWorkspaceRestingClosedLetsGoOfItsPictures();
    void theGrowPaintsItsContentOnce();
    void theSettleKeepsTheContentAsLaidOut_data();
    void theSettleKeepsTheContentAsLaidOut();
    void materializingLooksAsPaintedDirectly_data();
    void materializingLooksAsPaintedDirectly();
    void liveActivityBesideTheNotch_data();
    void liveActivityBesideTheNotch();
    void headerAndTabClicks();
    void accessibility();
    void keyMovesAreHeard_data();
    void keyMovesAreHeard();
    void wordsThatComeUpAreHeard_data();
    void wordsThatComeUpAreHeard();
    void anotherTabIsHeardSelected();
};

void TestNotchWorkspaceView::tabPill_data()
{
    QTest::addColumn<Tab>("from");
    QTest::addColumn<Tab>("to");
    // The tab that decides the direction, given apart from where the pill stands. The two differ
    // in one row, to show that direction comes from this value and not from the pill's place.
    QTest::addColumn<Tab>("previous");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the same tab leaves the pill") << Tab::shelf << Tab::shelf << Tab::commands << false << "stays";
    QTest::newRow("a later tab: the front edge leads") << Tab::commands << Tab::shelf << Tab::commands << false
                                                      << "forward";
    QTest::newRow("an earlier tab: the front edge leads back")
        << Tab::shelf << Tab::clipboard << Tab::shelf << false << "backward";
    QTest::newRow("the previous tab equal to the new one counts as forward")
        << Tab::shelf << Tab::clipboard << Tab::clipboard << false << "forward";
    QTest::newRow("reduced motion jumps") << Tab::commands << Tab::agents << Tab::commands << true << "jumps";
}

// Drives the tab bar without a view, with times given by hand: placed at 0, sent to the new tab at
// 1.0, looked at 0.08 s later and again at 3.
void TestNotchWorkspaceView::tabPill()
{
    QFETCH(Tab, from);
    QFETCH(Tab, to);
    QFETCH(Tab, previous);
    QFETCH(bool, reduceMotion);
    QFETCH(QString, expected);
    const NotchWorkspaceTiming& timing = NotchWorkspaceTiming::standard();
    NotchTabBar bar;
    // From a tab to itself, so the pill is simply placed there and the motion below has a known
    // start.
    bar.follow(from, from, 680, false, timing, reduceMotion, 0);
    const QRectF start = bar.pill(0);
    const QRectF target = NotchTabBar::tabFrames(680, false).value(int(to));
    QCOMPARE(start, NotchTabBar::tabFrames(680, false).value(int(from)));
    bar.follow(to, previous, 680, false, timing, reduceMotion, 1.0);
    const QRectF early = bar.pill(1.08);
    // Shares of the way done by the left and the right edge, which hold for both directions: 0 is
    // the old tab's edge and 1 the new one's. When the tab stays the same both are zero over zero,
    // and that branch doesn't use them.
    const qreal leading = (early.left() - start.left()) / (target.left() - start.left());
    const qreal trailing = (early.right() - start.right()) / (target.right() - start.right());
    if (expected == QLatin1String("stays")) {
        QCOMPARE(early, start);
        QVERIFY(!bar.isMoving(1.08));
    } else if (expected == QLatin1String("jumps")) {
        QCOMPARE(early, target);
        QVERIFY(!bar.isMoving(1.0));
    } else {
        QVERIFY(bar.isMoving(1.08));
        // Forward means that the right edge is further along, backward the left one. A pill going
        // right is pulled out by its right edge while the left follows.
        if (expected == QLatin1String("forward"))
            QVERIFY2(trailing > leading, qPrintable(QStringLiteral("%1 %2").arg(leading).arg(trailing)));
        else
            QVERIFY2(leading > trailing, qPrintable(QStringLiteral("%1 %2").arg(leading).arg(trailing)));
        // Left out for the row whose previous tab is the new one: there the right edge leads
        // although the pill moves left, so the pill gets narrower on the way instead of wider.
        if (previous == from)
            QVERIFY(early.width() > start.width()); // stretched while it travels
        QVERIFY(!bar.isMoving(3));
        QCOMPARE(bar.pill(3), target);
    }
}

// The workspace leaves 32 points of the screen's width free and stops at 680: 500 gives 468, 591
// gives 559, and 1512 is capped. The bar turns narrow below 560, so the last two rows stand on
// either side of that limit.
void TestNotchWorkspaceView::narrowBar_data()
{
    QTest::addColumn<QSizeF>("notch");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("185 on 1512") << QSizeF(185, 32) << 1512.0 << 680.0 << false;
    QTest::newRow("400 on 500") << QSizeF(400, 32) << 500.0 << 468.0 << true;
    QTest::newRow("just under 560") << QSizeF(185, 32) << 591.0 << 559.0 << true;
    QTest::newRow("560 exactly") << QSizeF(185, 32) << 592.0 << 560.0 << false;
}

void TestNotchWorkspaceView::narrowBar()
{
    QFETCH(QSizeF, notch);
    QFETCH(double, screen);
    QFETCH(double, width);
    QFETCH(bool, narrow);
    ViewFixture f;
    f.model().setLayout({notch, screen, 1048});
    f.open(Tab::commands);
    QCOMPARE(f.layout().size.width(), width);
    QCOMPARE(f.layout().narrow, narrow);
    // Symbols only, 10 points from the capsule's sides, when narrow.
    const QRectF commands = NotchTabBar::tabFrames(width, narrow).first();
    // Narrow, a tab is its symbol of 11 points and two sides of 10, 31 in all. Wide, it must
    // exceed 11 + 22 + 5 = 38, which symbol and sides alone would not reach.
    if (narrow)
        QCOMPARE(commands.width(), 11.0 + 2 * 10);
    else
        QVERIFY(commands.width() > 11 + 2 * 11 + 5);
    // The header's close area lies exactly over the notch.
    QCOMPARE(f.layout().closeArea.width(), notch.width());
    // The close area is given in the content's coordinates, so the content's origin is added
    // before its centre is compared with the middle of the view, where the notch is.
    QCOMPARE(f.view->contentOrigin().x() + f.layout().closeArea.center().x(), f.view->width() / 2.0);
}

void TestNotchWorkspaceView::liftable_data()
{
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("draggedOut");
    QTest::newRow("40 points stay") << QPointF(40, 0) << false << false << false;
    QTest::newRow("40.1 points go out") << QPointF(40.1, 0) << false << false << true;
    // The distance is measured in a straight line: 24 across and 32 down make 40, which is exactly
    // the limit and so still stays.
    QTest::newRow("40 points on a slant stay") << QPointF(24, 32) << false << false << false;
    // A press that moves less than 4 points counts as a click and not as a drag, so it lifts
    // nothing and sends nothing.
    QTest::newRow("under 4 points is a click") << QPointF(3.9, 0) << false << true << false;
    QTest::newRow("reduced motion: out, no lift, no spring") << QPointF(0, 60) << true << false << true;
}

// Takes one card through press, move and release with times given by hand. The card reports
// through its callback, so the list of sent actions is the record of what left it.
void TestNotchWorkspaceView::liftable()
{
    QFETCH(QPointF, drag);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, click);
    QFETCH(bool, draggedOut);
    QList<Action> sent;
    const QUuid id = QUuid::createUuid();
    NotchLiftable card(id, [&](const Action& action) { sent << action; });
    card.press(QPointF(100, 100), 0);
    const bool dragging = card.move(QPointF(100, 100) + drag);
    QCOMPARE(dragging, !click);
    QCOMPARE(card.showsBadge(), !click);
    // A card being dragged grows to 1.06. A click leaves it at 1.0, and so does reduced motion,
    // although the badge still appears in that case.
    QCOMPARE(card.scale(reduceMotion), !click && !reduceMotion ? 1.06 : 1.0);
    // The release tells its caller whether the press was a click, so that the caller can act on
    // it; going out is sent through the callback instead.
    QCOMPARE(card.release(QPointF(100, 100) + drag, reduceMotion, 0), click);
    QCOMPARE(sent.size(), draggedOut ? 1 : 0);
    if (draggedOut)
        QCOMPARE(sent.first(), Action::about(Action::Kind::dragOut, id));
    // Every drag ends back at its place: at once under reduced motion, else on a spring.
    if (!click && !reduceMotion) {
        // Shortly after the release the card is still away from its place, which shows that it
        // travels back instead of jumping.
        QVERIFY(card.isReturning(0.05));
        QVERIFY(!card.offset(0.05).isNull());
    }
    // Under reduced motion the offset must be gone at the very time of the release; otherwise five
    // seconds leave room for the spring to come to rest.
    QCOMPARE(card.offset(reduceMotion ? 0 : 5), QPointF());
    QVERIFY(!card.isReturning(5));
}

void TestNotchWorkspaceView::commandSelection_data()
{
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("selected");
    // An empty name marks the row in which nothing matches, and commandSelection() takes its early
    // way out on it.
    QTest::addColumn<QString>("runs");
    // The model may hold an index past the end, for instance from a longer list. The view shows
    // the last tile instead: 9 with five tiles becomes 4.
    QTest::newRow("stored 9 of 5: the fifth runs") << 9 << QString() << 4 << "speed-test";
    QTest::newRow("stored 1") << 1 << QString() << 1 << "pick-colour";
    QTest::newRow("nothing matches") << 0 << QStringLiteral("zzzz") << 0 << QString();
}

void TestNotchWorkspaceView::commandSelection()
{
    QFETCH(int, storedIndex);
    QFETCH(QString, query);
    QFETCH(int, selected);
    QFETCH(QString, runs);
    ViewFixture f;
    f.window.show();
    // Focus is given to a widget in an active window, so hasFocus() further down depends on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.open(Tab::commands);
    f.model().setCommandQuery(query);
    f.model().setCommandIndex(storedIndex);
    f.refresh();
    const NotchCommandsTab::Layout& commands = f.layout().commands;
    QCOMPARE(f.model().commandIndex(), storedIndex); // capped in the view only
    if (runs.isEmpty()) {
        QVERIFY(commands.tiles.isEmpty());
        // "No matching commands" stands under the field; Enter is not the tab's.
        QVERIFY(!NotchCommandsTab::handleKey(Qt::Key_Return, f.model(), commands, {}));
        return;
    }
    QCOMPARE(commands.tiles.size(), 5);
    QCOMPARE(commands.selected, selected);
    // Checked on each tile, because a second tile drawn as selected would not show in the layout's
    // single index.
    for (qsizetype i = 0; i < commands.tiles.size(); ++i)
        QCOMPARE(commands.tiles[i].selected, i == selected);
    QVERIFY(f.search().hasFocus());
    // The key goes to the search field, as it does for a user, and has to find its way from there
    // to the selected tile.
    QTest::keyClick(&f.search(), Qt::Key_Return);
    QCOMPARE(f.ran, QStringList{runs});
}

void TestNotchWorkspaceView::chooserTiles_data()
{
    // The expected shortcuts stand in the order of the tiles: area, window, display, text. An
    // empty string means that the tile shows none.
    QTest::addColumn<CaptureMode>("defaultMode");
    QTest::addColumn<QStringList>("shortcuts");
    QTest::newRow("area by default") << CaptureMode::area
                                     << QStringList{"Super+Shift+S", "", "", "Super+Shift+T"};
    QTest::newRow("text by default, its own shortcut wins")
        << CaptureMode::text << QStringList{"", "", "", "Super+Shift+T"};
    QTest::newRow("window by default") << CaptureMode::window
                                       << QStringList{"", "Super+Shift+S", "", "Super+Shift+T"};
}

// Needs no view: rows are made from one command descriptor, and the tab's own functions are asked
// what a tile would show and send.
void TestNotchWorkspaceView::chooserTiles()
{
    QFETCH(CaptureMode, defaultMode);
    QFETCH(QStringList, shortcuts);
    CommandDescriptor screenshot;
    screenshot.id = CommandID(QStringLiteral("screenshot"));
    screenshot.title = QStringLiteral("Screenshot");
    // The screenshot's shortcut belongs to whichever mode is the default, while text has a command
    // id of its own. With text as the default its own shortcut is shown, not the screenshot's.
    const QHash<CommandID, QString> labels{{CommandID(QStringLiteral("screenshot")), QStringLiteral("Super+Shift+S")},
                                           {CommandID(QStringLiteral("text-capture")), QStringLiteral("Super+Shift+T")}};
    // One screenshot command becomes four rows, one for each capture mode, and the lists below
    // rely on their order.
    const QList<NotchCommandRow> rows = NotchCommandRow::makeRows({}, {screenshot}, true, std::nullopt);
    QCOMPARE(rows.size(), 4);
    const QStringList labelsShown{"Area", "Window", "Display", "Text"};
    const QStringList helps{"Selected area", "Window", "Full display", "Text on screen"};
    const QStringList symbols{"rectangle.dashed", "macwindow", "display", "text.viewfinder"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(NotchCommandsTab::tileLabel(rows[i]), labelsShown[i]);
        QCOMPARE(NotchCommandsTab::helpText(rows[i]), helps[i]);
        QCOMPARE(NotchCommandsTab::tileSymbol(rows[i]), symbols[i]);
        QCOMPARE(NotchCommandsTab::shortcutLabel(rows[i], labels, defaultMode).value_or(QString()), shortcuts[i]);
        // The tile sends its own mode, whatever the default is, so every chooser row must carry
        // one.
        QCOMPARE(NotchCommandsTab::actionFor(rows[i]), Action::captureScreenshot(*rows[i].mode));
    }
    // Without a label a command's tile shows its title, which is its help in either case.
    NotchCommandRow plain{screenshot, std::nullopt};
    QCOMPARE(NotchCommandsTab::tileLabel(plain), QStringLiteral("Screenshot"));
    // A label takes the title's place on the tile only; the help keeps the full title.
    plain.command.label = QStringLiteral("Shot");
    QCOMPARE(NotchCommandsTab::tileLabel(plain), QStringLiteral("Shot"));
    QCOMPARE(NotchCommandsTab::helpText(plain), QStringLiteral("Screenshot"));
}

void TestNotchWorkspaceView::statusHold_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("stillShownAt");
    QTest::addColumn<double>("goneAt");
    // Both notices come at 0 and 2 s; the hold is 2.6 s.
    QTest::newRow("an equal notice keeps its hold") << "same" << 2.5 << 2.7;
    // The hold starts over with a different notice: 2 + 2.6 = 4.6 s, looked at just before and
    // just after. For the equal notice it still ends at 2.6 s, counted from the first one.
    QTest::newRow("another notice starts its own") << "other" << 4.5 << 4.7;
    // A question has no hold to run out. The negative time tells statusHold() to skip the check
    // that it has gone.
    QTest::newRow("a question stays") << "question" << 30.0 << -1.0;
}

void TestNotchWorkspaceView::statusHold()
{
    QFETCH(QString, second);
    QFETCH(double, stillShownAt);
    QFETCH(double, goneAt);
    ViewFixture f;
    f.open(Tab::commands);
    // Opening may already have moved the fixture's time, so the moments in the table are counted
    // from here.
    const double start = f.now;
    const NotchWorkspaceNotice first = NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("alpha"));
    NotchWorkspaceNotice next = first;
    if (second == QLatin1String("other"))
        next = NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("beta"));
    else if (second == QLatin1String("question"))
        next = NotchWorkspaceNotice::agentAsks(
            {QStringLiteral("s1"), AgentKind::claude, QStringLiteral("Run tests?"), QString(), true, {}});
    f.model().showNotice(first);
    QCOMPARE(f.model().status(), first);
    f.run(2.0);
    f.model().showNotice(next);
    // The second notice takes over at once and doesn't wait for the first one's hold to end.
    QCOMPARE(f.model().status(), next);
    // run() takes a length and not a moment, so the time already spent is taken off: for 4.5 with
    // 2 s gone it runs 2.5 s more.
    f.run(stillShownAt - (f.now - start));
    QCOMPARE(f.model().status(), next);
    if (goneAt > 0) {
        f.run(goneAt - (f.now - start));
        QVERIFY(!f.model().status());
    }
}

void TestNotchWorkspaceView::statusClick_data()
{
    QTest::addColumn<NotchWorkspaceNotice>("notice");
    QTest::addColumn<Tab>("tab");
    // Whether the click takes the pill away. It is a column of its own because the offline notice
    // clears without leaving the tab, while the capture notice does neither.
    QTest::addColumn<bool>("cleared");
    QTest::newRow("copied opens the clipboard")
        << NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("alpha")) << Tab::clipboard << true;
    QTest::newRow("offline clears") << NotchWorkspaceNotice::network(NetworkNotice::offline()) << Tab::commands << true;
    QTest::newRow("a file on the shelf opens the shelf")
        << NotchWorkspaceNotice::fileAdded(QStringLiteral("a.txt"), false) << Tab::shelf << true;
    // No settings pane asks for consent on X11: the pill's tooltip says what to do.
    QTest::newRow("screen capture unavailable stays put")
        << NotchWorkspaceNotice::plain(Kind::capturePermission) << Tab::commands << false;
}

void TestNotchWorkspaceView::statusClick()
{
    QFETCH(NotchWorkspaceNotice, notice);
    QFETCH(Tab, tab);
    QFETCH(bool, cleared);
    ViewFixture f;
    f.window.show();
    f.open(Tab::commands);
    f.model().showNotice(notice);
    f.run(0.5);
    // The pill's place is known in the content's coordinates; the content's origin turns it into a
    // point of the view, where the mouse event is sent.
    const QPointF pill = f.view->contentOrigin() + f.layout().statusPill.center();
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, pill.toPoint());
    // Half a second before the click and one after it make 1.5 s, less than the hold of 2.6 s. A
    // pill that is gone by now was cleared by the click and didn't simply run out.
    f.run(1.0);
    QCOMPARE(f.model().tab(), tab);
    QCOMPARE(!f.model().status(), cleared);
    QCOMPARE(f.model().state(), NotchWorkspaceState::expanded);
    // The click is settled inside the workspace: it changes the tab or the status and performs no
    // action outside it.
    QCOMPARE(f.performed.size(), 0);
}

// The compact notice that screen capture is unavailable: a click opens
// nothing and closes nothing; its tooltip gives the X11 help.
void TestNotchWorkspaceView::capturePermissionNoticeClick()
{
    ViewFixture f;
    f.window.show();
    f.model().showNotice(NotchWorkspaceNotice::plain(Kind::capturePermission));
    f.run(0.6);
    const QRectF housing = f.view->housingRect();
    // Aims at the middle of the housing, 40 points above its lower edge, so that the click lands
    // on the notice and not beside it.
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, QPoint(int(housing.center().x()), int(housing.bottom()) - 40));
    f.run(0.5);
    QCOMPARE(f.performed.size(), 0);
    // Checked before the next line reads the notice's kind, since a click that closed it would
    // leave nothing to read.
    QVERIFY(f.model().notice());
    QCOMPARE(f.model().notice()->kind(), Kind::capturePermission);
    QVERIFY(f.model().state() != NotchWorkspaceState::expanded);
}

void TestNotchWorkspaceView::searchFieldKeepsTheUser_data()
{
    QTest::addColumn<bool>("composing");
    QTest::newRow("caret and selection") << false;
    QTest::newRow("a running composition") << true;
}

// Puts the field in a state that a careless update would lose, sends 600 snapshots through the
// view and compares. The second row does the same in the middle of an input method's composition.
void TestNotchWorkspaceView::searchFieldKeepsTheUser()
{
    QFETCH(bool, composing);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.open(Tab::commands);
    NotchSearchField& field = f.search();
    QVERIFY(field.isVisible());
    QVERIFY(field.hasFocus());
    QTest::keyClicks(&field, QStringLiteral("scre"));
    QCOMPARE(f.model().commandQuery(), QStringLiteral("scre"));
    // A selection inside the word is easily lost: setting the same text again would usually drop
    // it and move the caret, even though the text looked unchanged.
    field.setSelection(1, 2);
    if (composing) {
        // Uncommitted text of an input method. Replacing the field's text during this would break
        // off what the user is composing.
        QInputMethodEvent preedit(QStringLiteral("en"), {});
        QCoreApplication::sendEvent(&field, &preedit);
        QVERIFY(field.isComposing());
    }
    // Read after the composition has begun, so that whatever it did to the caret or selection is
    // part of what must be kept.
    const QString text = field.text();
    const int cursor = field.cursorPosition();
    const QString selected = field.selectedText();
    // Both the list of children and the number of widgets below them are kept, to show that
    // snapshots reuse the widgets and don't build them anew.
    const QObjectList children = f.view->children();
    const qsizetype widgets = f.view->findChildren<QWidget*>().size();
    for (int i = 0; i < 600; ++i) {
        // Snapshots come, echoing the typed text, with a new selection.
        f.model().setCommandIndex(i % 3);
        f.refresh();
        // A frame is run at every sixtieth snapshot, ten in all, so the updates are mixed with
        // real painting time and not merely queued.
        if (i % 60 == 0)
            f.run(1.0 / 60);
    }
    QCOMPARE(f.view->children(), children);
    QCOMPARE(f.view->findChildren<QWidget*>().size(), widgets);
    QCOMPARE(f.view->commandSearchField(), &field);
    QVERIFY(field.hasFocus());
    QCOMPARE(field.text(), text);
    QCOMPARE(field.cursorPosition(), cursor);
    QCOMPARE(field.selectedText(), selected);
    QCOMPARE(field.isComposing(), composing);
    // A query set elsewhere is what the tiles follow: the field shows it in
    // place, keeping the keyboard; a running composition keeps the field.
    f.model().setCommandQuery(QStringLiteral("other"));
    f.refresh();
    f.run(1.0 / 60);
    QVERIFY(field.hasFocus());
    // Without a composition the field takes the query from elsewhere. With one it keeps its own
    // text, as a change would cut the composition off.
    QCOMPARE(field.text(), composing ? text : QStringLiteral("other"));
    QCOMPARE(field.isComposing(), composing);
}

void TestNotchWorkspaceView::typingDuringTheGrow_data()
{
    // Frames to run before typing. Zero is the moment right after the call, and three frames are
    // 0.05 s into the grow.
    QTest::addColumn<int>("frames");
    QTest::newRow("as the grow starts, nothing shown yet") << 0;
    QTest::newRow("while the content fades in") << 3;
}

void TestNotchWorkspaceView::typingDuringTheGrow()
{
    QFETCH(int, frames);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // Starts the grow and leaves it there; the test then decides how far it gets.
    f.model().expandToTab(Tab::commands);
    f.run(frames / 60.0);
    const NotchWorkspaceFrame& frame = f.model().animator().frame();
    // Makes sure that the content is still fading. Were it complete, the checks below would pass
    // without testing anything of the grow.
    QVERIFY2(frame.content < 0.999, qPrintable(QString::number(frame.content)));
    NotchSearchField& field = f.search();
    // Shown and focused, its pixels from the fading picture.
    QVERIFY(field.isVisible());
    QVERIFY(field.hasFocus());
    QVERIFY(!field.paintsItself());
    // Typed where the keyboard is, as a user types.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tim"));
    QCOMPARE(field.text(), QStringLiteral("tim"));
    QCOMPARE(f.model().commandQuery(), QStringLiteral("tim"));
    // The picture is drawn without a fault at this frame.
    QVERIFY(!f.view->grab().isNull());
    // Long enough for the grow to settle, after which the field takes over its own painting. The
    // text and the focus have to survive that change.
    f.run(1.5);
    QVERIFY(field.paintsItself());
    QVERIFY(field.hasFocus());
    QCOMPARE(field.text(), QStringLiteral("tim"));
}

// Closes the workspace, waits for the motion to end and then expects no work: both clocks have
// stopped, and two more seconds bring no further paint.
void TestNotchWorkspaceView::restIsQuiet()
{
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.open(Tab::commands);
    f.model().collapse();
    f.run(2);
    QVERIFY(!f.clock.isRunning());
    QVERIFY(!f.viewClock.isRunning());
    // Paints already asked for are let through before counting, or they would show up later as if
    // the resting view had made them.
    QCoreApplication::processEvents();
    const int paints = f.view->paintCount();
    f.run(2);
    QCoreApplication::processEvents();
    QCOMPARE(f.view->paintCount(), paints);
}

void TestNotchWorkspaceView::picturesLetGoOf_data()
{
    QTest::addColumn<bool>("collapse");
    QTest::newRow("once the grow settles") << false;
    QTest::newRow("once the workspace has collapsed") << true;
}

// The pictures a grow makes at 2× are let go of once it settles, and a
// collapsed workspace keeps no shadow, and its content's picture only
// until it has rested closed half a minute.
void TestNotchWorkspaceView::picturesLetGoOf()
{
    // Both rows share the grow and the settled checks; the first one ends there and the second
    // goes on to close the workspace.
    QFETCH(bool, collapse);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::commands);
    // Six frames, 0.1 s into the grow, when the content is still on its way and has to be drawn
    // through a blurred picture.
    f.run(6 / 60.0);
    QVERIFY(f.model().animator().frame().content < 0.999);
    f.paintAtTwice();
    QVERIFY(keptMaterializedBytes() > 0); // the blurred content had its picture
    f.run(1.5);
    // The counts below hold for a settled workspace, so the motion must be over before they are
    // taken.
    QVERIFY(!f.model().animator().isPlaying());
    // Settled frames, twice: the content's picture is made and kept, and
    // the shadow of a size drawn again is scaled up.
    f.paintAtTwice();
    f.paintAtTwice();
    QCOMPARE(keptMaterializedBytes(), 0);
    QVERIFY(f.view->keptPictureBytes() > 0);
    // Shows that the open housing does keep a shadow, without which finding none after the close
    // would say nothing.
    const qsizetype openShadows = NotchHousingView::keptShadowBytes();
    QVERIFY(openShadows > 0);
    if (!collapse)
        return;
    f.model().collapse();
    // Every frame of the close painted, as a screen shows it: the
    // shrinking housing's shadows are drawn on the way.
    for (int frame = 0; frame < 120; ++frame) {
        f.run(1 / 60.0);
        f.paintAtTwice();
    }
    QVERIFY(!f.model().animator().isPlaying());
    f.paintAtTwice();
    QVERIFY(f.view->keptPictureBytes() > 0);
    // At rest closed the housing casts no shadow: none is kept.
    QCOMPARE(NotchHousingView::keptShadowBytes(), 0);
    // Moves the scheduler and not the frames: the wait of half a minute is a timer there, since no
    // frame clock runs at rest.
    f.scheduler.advance(std::chrono::seconds(31));
    QCOMPARE(f.view->keptPictureBytes(), 0);
    QCOMPARE(keptMaterializedBytes(), 0);
    QCOMPARE(NotchHousingView::keptShadowBytes(), 0);
}

void TestNotchWorkspaceView::aWorkspaceRestingClosedLetsGoOfItsPictures_data()
{
    // Seconds closed, spent in two equal halves. The reopening row opens and closes the workspace
    // once between them, after 10 of its 20 s.
    QTest::addColumn<double>("closedFor");
    QTest::addColumn<bool>("reopens");
    QTest::addColumn<bool>("letsGo");
    QTest::newRow("closed a moment") << 5.0 << false << false;
    QTest::newRow("closed half a minute") << 31.0 << false << true;
    QTest::newRow("opened again within it") << 20.0 << true << false;
}

// The tab bar's and key hints' pictures, the tools' cards and the memory of
// the content's picture make the next open quick; at 2x they are megabytes. Once the workspace has rested
// closed half a minute they go, and the next open makes them again.
void TestNotchWorkspaceView::aWorkspaceRestingClosedLetsGoOfItsPictures()
{
    QFETCH(double, closedFor);
    QFETCH(bool, reopens);
    QFETCH(bool, letsGo);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.open(Tab::clipboard);
    f.paintAtTwice();
    // The amount after one painted open serves as the measure: closing must keep it, and the last
    // open must reach it again.
    const qsizetype open = f.view->openingPictureBytes();
    QVERIFY(open > 0);
    QVERIFY(f.view->tool(Tab::clipboard)->keptPictureBytes() > 0);
    f.model().collapse();
    f.run(2);
    f.paintAtTwice();
    // Closing by itself frees nothing, so an open soon afterwards still finds its pictures.
    QCOMPARE(f.view->openingPictureBytes(), open);
    f.scheduler.advance(std::chrono::milliseconds(qint64(closedFor * 1000 / 2)));
    if (reopens) {
        f.open(Tab::clipboard);
        f.model().collapse();
        f.run(2);
    }
    f.scheduler.advance(std::chrono::milliseconds(qint64(closedFor * 1000 / 2)));
    QCOMPARE(f.view->openingPictureBytes() == 0, letsGo);
    // The next open paints as the first did.
    f.open(Tab::clipboard);
    f.paintAtTwice();
    // The same number of bytes as at first, whether the pictures were kept or had to be made
    // again.
    QCOMPARE(f.view->openingPictureBytes(), open);
}

void TestNotchWorkspaceView::theGrowPaintsItsContentOnce()
{
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(Tab::commands);
    // Once into the picture on the first frame that shows it, every later
    // frame drawn from it, blurred or sharp; at most twice more for the
    // spring's last wobble about the content's height.
    int frames = 0;
    // Ends when the motion stops its clock. The limit of 180 frames, 3 s, keeps a motion that
    // never settles from hanging the test, and the check after the loop tells the two endings
    // apart.
    for (; frames < 180 && f.clock.isRunning(); ++frames) {
        f.frame();
        // Paints at once. Asking for an update instead could merge several frames into one paint
        // and hide a repaint of the content.
        f.view->repaint();
    }
    QVERIFY(!f.clock.isRunning());
    const int paints = f.view->contentPaintCount();
    QVERIFY2(paints >= 1 && paints <= 3, qPrintable(QStringLiteral("%1 paints in %2 frames").arg(paints).arg(frames)));
}

void TestNotchWorkspaceView::theSettleKeepsTheContentAsLaidOut_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 2.0}) {
        QTest::addRow("commands, %gx", ratio) << Tab::commands << ratio;
        QTest::addRow("clipboard, %gx", ratio) << Tab::clipboard << ratio;
    }
}

// The spring's last wobble dips a hair below the content's height and
// comes back: the content keeps its layout and its picture all the while.
void TestNotchWorkspaceView::theSettleKeepsTheContentAsLaidOut()
{
    QFETCH(Tab, tab);
    QFETCH(qreal, ratio);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(tab);
    // The size is scaled before it is made whole, and the pixel ratio brings the view's
    // coordinates back, so each row paints at its screen's true resolution.
    QImage image((QSizeF(f.window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The number of content paints once the first sharp frame has been drawn. It stays empty until
    // then, which also shows later whether such a frame came at all.
    std::optional<int> paintsOnceSharp;
    qreal lowest = 1e9;
    for (int frames = 0; frames < 180 && f.clock.isRunning(); ++frames) {
        f.frame();
        image.fill(Qt::transparent);
        f.view->render(&image);
        const NotchWorkspaceFrame& frame = f.model().animator().frame();
        // Frames still fading may paint the content. What is tested starts where the content
        // counts as fully shown.
        if (frame.content < 0.999)
            continue;
        if (!paintsOnceSharp)
            paintsOnceSharp = f.view->contentPaintCount();
        // Keeps the smallest height seen on sharp frames, so that the last check can prove that
        // there was a dip to withstand.
        lowest = std::min(lowest, frame.size.height());
    }
    QVERIFY(!f.clock.isRunning());
    QVERIFY(paintsOnceSharp);
    QCOMPARE(f.view->contentPaintCount(), *paintsOnceSharp);
    // The layout has the height the content asks for, not the height of the housing at some moment
    // of the wobble.
    QCOMPARE(f.view->expandedLayout()->size.height(), f.model().frameSize(f.model().animator().frame().shows).height());
    // The wobble did dip below the content's height on its way to rest.
    QVERIFY2(lowest < f.view->expandedLayout()->size.height(), qPrintable(QString::number(lowest)));
}

void TestNotchWorkspaceView::materializingLooksAsPaintedDirectly_data()
{
    QTest::addColumn<bool>("collapsing");
    QTest::addColumn<double>("content");
    QTest::addColumn<qreal>("ratio");
    // The uneven ratio of 1.25 is among them because picture edges then fall between whole pixels,
    // where a kept picture is most likely to differ from direct painting.
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        const QString at = QString::number(ratio) + QLatin1Char('x');
        QTest::addRow("growing, blurred, %s", qPrintable(at)) << false << 0.3 << ratio;
        QTest::addRow("growing, barely blurred, %s", qPrintable(at)) << false << 0.75 << ratio;
        QTest::addRow("growing, sharp and shrunk, %s", qPrintable(at)) << false << 0.93 << ratio;
        QTest::addRow("leaving, blurred, %s", qPrintable(at)) << true << 0.5 << ratio;
        QTest::addRow("leaving, barely blurred, %s", qPrintable(at)) << true << 0.85 << ratio;
    }
}

// Stops a motion part of the way, paints the same moment from the kept picture and then directly,
// and compares the two images pixel by pixel.
void TestNotchWorkspaceView::materializingLooksAsPaintedDirectly()
{
    QFETCH(bool, collapsing);
    QFETCH(double, content);
    QFETCH(qreal, ratio);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const auto render = [&] {
        QImage image((QSizeF(f.view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        f.view->render(&image);
        return image;
    };
    if (collapsing) {
        f.open(Tab::commands);
        render(); // the settled content's picture
        f.model().collapse();
    } else {
        f.model().expandToTab(Tab::commands);
    }
    // To the first frame past the wanted progress on the way.
    for (int i = 0; i < 120; ++i) {
        f.frame();
        const double now = f.model().animator().frame().content;
        // The content's share falls while leaving and rises while growing, so the comparison turns
        // with the direction. Leaving at 0.5 stops on the first frame at or below it.
        if (collapsing ? now <= content : now >= content)
            break;
        // Frames on the way are painted as on a screen, so pictures are made and reused as they
        // would be there. The frame to be compared has not been painted yet when the loop ends.
        render();
    }
    const double reached = f.model().animator().frame().content;
    // One frame may step well past the wanted share. It still has to be between the ends, since a
    // finished motion has no half-shown content to compare.
    QVERIFY2(reached > 0 && reached < 0.999, qPrintable(QString::number(reached)));
    const QImage fromPicture = render();
    // A motion running in the content paints it straight through.
    f.viewClock.start();
    // No time has passed since the other image, so both show one moment and differ just in how the
    // content was painted. The clock is stopped again straight away.
    const QImage direct = render();
    f.viewClock.stop();
    QCOMPARE(fromPicture.size(), direct.size());
    // The housing in the image's own pixels, widened to whole ones and cut to the image, so that
    // the loops below don't read outside a scan line.
    const QRect area = QRectF(f.view->housingRect().topLeft() * ratio, f.view->housingRect().size() * ratio)
                           .toAlignedRect() & fromPicture.rect();
    double total = 0;
    int far = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(fromPicture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(direct.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // The largest difference among red, green, blue and alpha, from 0 to 255. A pixel that
            // is wrong in one channel alone thus counts in full.
            const int d = std::max({qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x])),
                                    qAbs(qBlue(a[x]) - qBlue(b[x])), qAbs(qAlpha(a[x]) - qAlpha(b[x]))});
            total += d;
            far += d > 96 ? 1 : 0;
        }
    }
    // Two limits work together: the average catches a slight change everywhere, and the count of
    // far pixels catches a small spot that the average would hide. An area of 400 by 200 pixels
    // allows fewer than 400 far ones.
    const double pixels = double(area.width()) * area.height();
    // Drawn from a picture, a shrunk frame is a little softer: no more.
    QVERIFY2(total / pixels < 2.5, qPrintable(QString::number(total / pixels)));
    QVERIFY2(far < pixels / 200, qPrintable(QString::number(far)));
}

void TestNotchWorkspaceView::liveActivityBesideTheNotch_data()
{
    // Which activity is set, whether the workspace covers it, whether it is then shown and whether
    // its text repaints as time goes by. A shown activity need not tick, as the caps lock row has
    // it.
    QTest::addColumn<QString>("activity");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("a running timer at rest") << "timer" << false << true << true;
    QTest::newRow("caps lock at rest has no running time") << "caps" << false << true << false;
    QTest::newRow("nothing to show") << "none" << false << false << false;
    QTest::newRow("a timer behind the expanded workspace") << "timer" << true << false << false;
}

// Beside the resting notch the live activity shows; a running time repaints
// its own text once a second, and nothing runs while it does not show.
void TestNotchWorkspaceView::liveActivityBesideTheNotch()
{
    QFETCH(QString, activity);
    QFETCH(bool, expanded);
    QFETCH(bool, shown);
    QFETCH(bool, ticks);
    ViewFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    if (expanded)
        f.open(Tab::commands);
    // The timer ends 90 s from the scheduler's present time, far longer than this test runs, so it
    // doesn't finish in the middle of it.
    if (activity == QLatin1String("timer"))
        f.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{f.scheduler.wallNow().addSecs(90)}});
    else if (activity == QLatin1String("caps"))
        f.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::CapsLock{true}});
    f.run(1);
    QCoreApplication::processEvents();
    QCOMPARE(f.view->showsLiveActivity(), shown);
    // The running time must not keep the view's frame clock going; one repaint a second doesn't
    // need sixty frames.
    QVERIFY(!f.viewClock.isRunning());

    // Frames with the paints each lets through, with no new snapshot (a
    // snapshot repaints the expanded workspace): what they covered, and how many.
    const auto watch = [&f](double seconds) {
        std::pair<QRegion, int> painted;
        for (int frame = 0; frame < int(std::lround(seconds * 60)); ++frame) {
            // The counter tells whether this frame painted. Without a change the last paint region
            // would belong to an earlier frame and be added wrongly.
            const int before = f.view->paintCount();
            f.frame(false);
            QCoreApplication::processEvents();
            if (f.view->paintCount() != before)
                painted.first += f.view->lastPaintRegion(), ++painted.second;
        }
        return painted;
    };
    // Taken before watching starts, as the place to compare the painted region with.
    const QRect live = f.view->liveActivityRect().toAlignedRect();
    const auto [region, paints] = watch(3);
    if (ticks) {
        // Three seconds bring about three ticks. One fewer or one more is accepted, since the
        // watch may begin anywhere within a second.
        QVERIFY2(paints >= 2 && paints <= 4, qPrintable(QString::number(paints)));
        QVERIFY(live.adjusted(-2, -2, 2, 2).contains(region.boundingRect()));
        // A repaint of the whole activity would also lie within its place, so the width is checked
        // too: under a third of it means that the rest was left alone.
        QVERIFY2(region.boundingRect().width() < live.width() / 3, "only the text");
    } else {
        // A blinking caret may repaint its field, never the live activity's place.
        QVERIFY2(!region.intersects(live), qPrintable(QString("%1 paints, %2,%3 %4x%5").arg(paints).arg(region.boundingRect().x()).arg(region.boundingRect().y()).arg(region.boundingRect().width()).arg(region.boundingRect().height())));
    }
    if (expanded) {
        // Back at rest it shows and runs again.
        f.model().collapse();
        f.run(1.5);
        QVERIFY(f.view->showsLiveActivity());
        QCoreApplication::processEvents();
        // Two seconds are long enough to hold a tick, so a running time must have painted its
        // place at least once.
        QVERIFY(watch(2).first.intersects(live));
        // Withdrawn, it stops.
        f.model().setLiveActivity(std::nullopt);
        f.run(0.5);
        QCoreApplication::processEvents();
        QVERIFY(!f.view->showsLiveActivity());
        // Stricter than before: with the activity withdrawn and the workspace closed, not a single
        // paint may come from any part of the view.
        QCOMPARE(watch(2).second, 0);
    }
}

void TestNotchWorkspaceView::headerAndTabClicks()
{
    ViewFixture f;
    f.window.show();
    f.open(Tab::commands);
    const NotchTabBar& bar = f.view->expandedView().tabBar();
    // Three places are added up: the content's origin in the view, the bar's corner in the content
    // and the tab's centre in the bar.
    const QPointF shelf = f.view->contentOrigin() + f.layout().tabBar.topLeft() + bar.frames().value(int(Tab::shelf)).center();
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, shelf.toPoint());
    f.run(1.5);
    QCOMPARE(f.model().tab(), Tab::shelf);
    // The area over the notch closes the workspace.
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, QPoint(f.view->width() / 2, 10));
    f.run(1.5);
    QCOMPARE(f.model().state(), NotchWorkspaceState::resting);
}

void TestNotchWorkspaceView::accessibility()
{
    ViewFixture f;
    f.window.show();
    f.open(Tab::commands);
    // A capture comes in while another tab is open, which is what gives the Captures tab its "New
    // items" description below.
    f.model().showNotice(NotchWorkspaceNotice::plain(Kind::captured), QUuid::createUuid());
    f.model().setCommandIndex(2);
    f.refresh();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.view.get());
    QVERIFY(view);
    QHash<QString, QAccessibleInterface*> byName;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        QVERIFY(child && child->isValid());
        // Names serve as keys, so of two children with the same name the later one is kept. The
        // names looked up below are expected to be distinct.
        byName.insert(child->text(QAccessible::Name), child);
    }
    QVERIFY(byName.contains(QStringLiteral("Close the workspace")));
    QCOMPARE(byName.value(QStringLiteral("Commands"))->role(), QAccessible::PageTab);
    QVERIFY(byName.value(QStringLiteral("Commands"))->state().selected);
    QVERIFY(!byName.value(QStringLiteral("Captures"))->state().selected);
    QCOMPARE(byName.value(QStringLiteral("Captures"))->text(QAccessible::Description), QStringLiteral("New items"));
    // Index 2 is the third command registered, "timer".
    QVERIFY(byName.value(QStringLiteral("timer"))->state().selected);
    QVERIFY(byName.contains(QStringLiteral("Keyboard: ←→ select, Enter run, Ctrl+Shift+[ ] tabs, Esc close")));
    // The search field is named by its prompt, not only described by it.
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.search())->text(QAccessible::Name),
             QStringLiteral("Search commands"));
    // A tile's press runs it, as a click does.
    QAccessibleActionInterface* press = byName.value(QStringLiteral("keep-awake"))->actionInterface();
    QVERIFY(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.ran, QStringList{QStringLiteral("keep-awake")});
}

void TestNotchWorkspaceView::keyMovesAreHeard_data()
{
    QTest::addColumn<int>("index"); // the arrows' move; -1: none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("focused");

    // Index 3 is the fourth command registered, so its name is what the reader should hear.
    QTest::newRow("arrow to a tile") << 3 << QString() << QStringList{"keep-awake"};
    QTest::newRow("arrow back to the first") << 0 << QString() << QStringList{"screenshot"};
    // Typing puts the selection on the first match: the field keeps the reader.
    QTest::newRow("typing a search") << -1 << QStringLiteral("ti") << QStringList{};
}

void TestNotchWorkspaceView::keyMovesAreHeard()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QStringList, focused);

    ViewFixture f;
    f.window.show();
    f.open(Tab::commands);
    // Starts from the third tile, so that moving to 3 and to 0 are both real changes which have to
    // be told.
    f.model().setCommandIndex(2);
    f.refresh();
    // Begins to listen after the set-up, which keeps the events of opening and of the first
    // selection out of the comparison.
    ScreenReaderEar ear;
    if (index >= 0)
        f.model().setCommandIndex(index);
    if (!typed.isEmpty())
        QTest::keyClicks(&f.search(), typed);
    // The whole list is compared: one move gives one focus event, and typing gives none, which
    // would otherwise pull the reader out of the field.
    QCOMPARE(ear.focused(), focused);
    for (const QString& name : focused)
        QVERIFY(ear.heard.contains((ScreenReaderEar::Heard{QAccessible::Selection, name})));
}

void TestNotchWorkspaceView::wordsThatComeUpAreHeard_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("heard");

    QTest::newRow("a command's result note") << int(Tab::commands)
                                             << QStringLiteral("Your desktop didn't take the keep-awake request, "
                                                               "so your computer may still go to sleep.");
    QTest::newRow("an armed delete's badge") << int(Tab::clipboard) << QStringLiteral("Ctrl+Del again to delete");
}

// Brings up the words through data set by hand, then looks at three things: that they are told,
// that they can be found as text, and when they are told again.
void TestNotchWorkspaceView::wordsThatComeUpAreHeard()
{
    QFETCH(int, tab);
    QFETCH(QString, heard);

    NotchToolViewFixture f;
    f.data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::recording);
    // The armed delete needs an entry to point at, and the first clip's id is used for it. The
    // fixed time keeps the entries the same from run to run.
    for (int i = 0; i < 3; ++i) {
        ClipEntry entry;
        entry.id = QUuid::createUuid();
        entry.preview = QStringLiteral("clip %1").arg(i);
        entry.capturedAt = entry.lastUsedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        f.data.clips << entry;
    }
    f.open(Tab(tab));
    ScreenReaderEar ear;
    // Two sources for the words: a tool's note on the commands tab, or a clip waiting for its
    // second key press on the clipboard tab.
    if (Tab(tab) == Tab::commands)
        f.data.toolNotes.insert(Tab::commands, heard);
    else
        f.data.pendingClipDeletion = f.data.clips.first().id;
    f.refresh();
    QCOMPARE(ear.renamed(), QStringList{heard});
    // Read where it shows, as plain words.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.view.get());
    bool found = false;
    for (int i = 0; i < view->childCount(); ++i)
        found = found || (view->child(i)->text(QAccessible::Name) == heard
                          && view->child(i)->role() == QAccessible::StaticText);
    QVERIFY(found);
    // The same words shown again are not told again; gone and back, they are.
    f.run(0.2);
    QCOMPARE(ear.renamed().size(), 1);
    // Clears both sources, although a row uses one, so that the words are gone in either case
    // before they return.
    f.data.toolNotes.clear();
    f.data.pendingClipDeletion.reset();
    f.refresh();
    if (Tab(tab) == Tab::commands)
        f.data.toolNotes.insert(Tab::commands, heard);
    else
        f.data.pendingClipDeletion = f.data.clips.first().id;
    f.refresh();
    // Two entries now: telling again depends on the words having been away for a refresh, not on
    // their being different.
    QCOMPARE(ear.renamed(), (QStringList{heard, heard}));
}

// The painted tabs are no widgets: a reader is told that another page tab
// is selected, and that the last one no longer is, and finds them so at
// once, while the tabs still cross-fade.
void TestNotchWorkspaceView::anotherTabIsHeardSelected()
{
    // No time is run after the tab is selected, so what the reader finds belongs to the first
    // moment of the cross-fade.
    ViewFixture f;
    f.window.show();
    f.open(Tab::clipboard);
    f.refresh();
    ScreenReaderEar ear;
    f.model().selectTab(Tab::notes);
    const QString left = NotchTabBar::title(Tab::clipboard);
    const QString chosen = NotchTabBar::title(Tab::notes);
    QVERIFY(ear.heard.contains((ScreenReaderEar::Heard{QAccessible::Selection, left})));
    QVERIFY(ear.heard.contains((ScreenReaderEar::Heard{QAccessible::Selection, chosen})));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.view.get());
    QVERIFY(view);
    // Collects the names of the selected page tabs, so that two selected at once, the old and the
    // new, would fail as well as none.
    QStringList selected;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        if (child->role() == QAccessible::PageTab && child->state().selected)
            selected << child->text(QAccessible::Name);
    }
    QCOMPARE(selected, QStringList{chosen});
}

void TestNotchWorkspaceView::commandNoteFitsItsRow_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("a short note") << "Timer cancelled";
    QTest::newRow("the keep-awake warning")
        << "Your desktop didn't take the keep-awake request, so your computer may still go to sleep.";
    QTest::newRow("choosing a capture") << "The window picker didn't open. Try again in a moment.";
}

// The commands tab's note reads whole beside the search field, which gives
// way to it; neither covers the other.
void TestNotchWorkspaceView::commandNoteFitsItsRow()
{
    QFETCH(QString, note);
    ViewFixture f;
    f.open(Tab::commands);
    f.c->setToolNote(Tab::commands, note);
    f.refresh();
    const NotchCommandsTab::Layout& commands = f.layout().commands;
    QCOMPARE(commands.noteText, note);
    QVERIFY(commands.topRow.contains(commands.note));
    QVERIFY(!commands.note.intersects(commands.searchField));
    // The field may give up width to the note, but not below the narrowest width at which it can
    // still be used.
    QVERIFY(commands.searchField.width() >= NotchCommandsTab::narrowestSearch);
    const OneLineText line = NotchCommandsTab::noteLine(commands);
    QVERIFY2(!line.isCut(), qPrintable(line.shownText()));
    // The line is measured in fractions of a point, so a hundredth is allowed before it counts as
    // too wide.
    QVERIFY(line.size().width() <= commands.note.width() + 0.01);
}

void TestNotchWorkspaceView::commandNoteDetails_data()
{
    QTest::addColumn<QString>("details"); // empty: none behind the note
    QTest::addColumn<bool>("byReader");   // the reader's press instead of a click

    const QString said = QStringLiteral("speedtest-cli said: Cannot retrieve speedtest configuration");
    QTest::newRow("details, clicked") << said << false;
    QTest::newRow("details, pressed by a reader") << said << true;
    QTest::newRow("no details, clicked") << QString() << false;
    QTest::newRow("no details, pressed by a reader") << QString() << true;
}

// A note with the tool's own words behind it gives way to them on a click or
// a reader's press; a note without any is only words.
void TestNotchWorkspaceView::commandNoteDetails()
{
    QFETCH(QString, details);
    QFETCH(bool, byReader);
    const QString note = QStringLiteral("There's no internet connection, so the speed test couldn't reach speedtest.net.");
    ViewFixture f;
    f.window.show();
    f.open(Tab::commands);
    f.c->setToolNote(Tab::commands, note);
    f.c->setCommandNoteDetails(details);
    f.refresh();
    QCOMPARE(f.layout().commands.noteText, note);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.view.get());
    QAccessibleInterface* shown = nullptr;
    // Finds the note among the view's accessible children by its words, which is how a reader
    // would come upon it.
    for (int i = 0; i < view->childCount(); ++i)
        if (view->child(i)->text(QAccessible::Name) == note)
            shown = view->child(i);
    QVERIFY(shown);
    QAccessibleActionInterface* press = shown->actionInterface();
    // Without a press the child may have no action interface or one that doesn't list it; both
    // count as not pressable.
    const bool pressable = press && press->actionNames().contains(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressable, !details.isEmpty());
    QCOMPARE(shown->role(), details.isEmpty() ? QAccessible::StaticText : QAccessible::Button);
    // A reader has nothing to press on a plain note, so that row does nothing here and expects the
    // note unchanged. The mouse is clicked in either case.
    if (byReader && pressable) {
        press->doAction(QAccessibleActionInterface::pressAction());
    } else if (!byReader) {
        // The note's place is given within the tool, so the tool's corner is added between the
        // content's origin and the note's centre.
        const QPointF at = f.view->contentOrigin() + f.layout().tool.topLeft() + f.layout().commands.note.center();
        QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, at.toPoint());
    }
    f.refresh();
    QCOMPARE(f.layout().commands.noteText, details.isEmpty() ? note : details);
    // The details shown are the note now, with nothing further behind them.
    QVERIFY(!f.layout().commands.noteHasDetails);
    // Neither the click nor the press may fall through to a command's tile.
    QVERIFY(f.ran.isEmpty());
}

// Needs a full application with widgets, since these tests show windows, move the focus and paint.
QTEST_MAIN(TestNotchWorkspaceView)
#include "tst_notch_workspace_view.moc"
