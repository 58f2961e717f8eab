/*
 * Drives the clipboard paper through a fake history source and virtual time and checks what it
 * shows and what it passes on. Clips are put into the source, the model reads them on refresh() or
 * on a new revision, and the view turns its results into headers, rows, hints and notes. Clicks
 * and keys go the other way, either into the model (selection, filter, query, star, delete) or out
 * to the host's actions, which the fixture logs as text. Setting up a clip without a reload leaves
 * the view unchanged, so the order is source first, then model, then view. Row layout and texts
 * are tested on ClipRow objects alone, with a fixed date.
 */
#include "clipboard/clip_list_view.h"
#include "clipboard/clip_row.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "paper/paper_fonts.h"
#include "paper/paper_search_field.h"
#include "paper/search_reflow.h"
#include "support/fake_scheduler.h"
#include "support/paint_counter.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using Kind = ClipboardStatus::Kind;

// The members are built from top to bottom: the model needs the service and the scheduler, and the
// view needs the model. Destruction runs the other way, so the view goes first.
struct Fixture
{
    FakeClipboardHistorySource service;
    FakeScheduler scheduler;
    ClipboardHistoryModel model{service, scheduler};
    ClipboardPaperView view{model, scheduler, scheduler.wallClock()};
    // One line per action the host was asked for, such as "copy:first", in the order of the calls.
    QStringList calls;

    Fixture()
    {
        // Wrapping and scrolling depend on the size, so it is fixed before anything is laid out.
        view.resize(400, 480);
        // No paste action and no way back are set here. Tests that need them take actions(),
        // change the copy and set it again, which keeps the logging callbacks.
        ClipboardPaperActions actions;
        actions.primary = [this](const ClipEntry& e) { calls.append("primary:" + e.preview); };
        actions.copy = [this](const ClipEntry& e) { calls.append("copy:" + e.preview); };
        actions.back = [this] { calls.append("back"); };
        view.setActions(actions);
    }
    // Changes the fake source only; the model learns of the clip on the next refresh() or
    // revision. The number of clips so far is passed along, so each entry is made with a different
    // index.
    void add(const QString& preview, bool pinned = false, ClipKind kind = ClipKind::text)
    {
        ClipEntry e = FakeClipboardHistorySource::entry(preview, kind, int(service.history.size()));
        e.isPinned = pinned;
        service.history.append(e);
    }
    // The message and the list exclude each other, so an empty message means that the list is up,
    // even when it has no rows yet.
    bool listShown() const { return view.messageText().isEmpty(); }
};

} // namespace

class TestClipboardPaperView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageChoice_data();
    void messageChoice();
    void hintLine_data();
    void hintLine();
    void hintWrapsRatherThanShrinks_data();
    void hintWrapsRatherThanShrinks();
    void recordingControl_data();
    void recordingControl();
    void sections_data();
    void sections();
    void chipsAndSearch();
    void noteLine();
    void focusRetries();
    void revisionReloads();
    void rowClicksReachModelAndHost();
    void agesFollowTheClock_data();
    void agesFollowTheClock();
    void rowsAreWholeOrTheListScrolls_data();
    void rowsAreWholeOrTheListScrolls();
    void rowLayout();
    void rowTexts();
    void accessibility();
};

// The rows fix which message wins. Not started, unavailable and a failed read hide clips that
// exist, while blocked access gives way to the list as soon as there is something to show.
void TestClipboardPaperView::messageChoice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("failRead");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("message"); // empty: the list shows

    const QString intro = ClipboardPaperView::introText;
    QTest::newRow("not started, with entries") << int(Kind::notStarted) << 2 << false << true << intro;
    QTest::newRow("blocked, empty") << int(Kind::accessDenied) << 0 << false << true
                                    << ClipboardPaperView::accessDeniedText;
    QTest::newRow("blocked, entries listed") << int(Kind::accessDenied) << 2 << false << true << QString();
    // The text comes from the status itself, not from the view.
    QTest::newRow("unavailable, entries") << int(Kind::unavailable) << 2 << false << true << "Broken store.";
    QTest::newRow("read failed") << int(Kind::recording) << 2 << true << true
                                 << ClipboardHistoryModel::readFailedText;
    QTest::newRow("empty, recording") << int(Kind::recording) << 0 << false << true
                                      << "Nothing here yet. Copy some text, a link or a picture and I'll keep it on "
                                         "this page.";
    QTest::newRow("empty, paused") << int(Kind::paused) << 0 << false << true
                                   << "Recording is paused, and there's nothing saved yet.";
    // Until a load has finished the view cannot know that the history is empty, so it does not say
    // so.
    QTest::newRow("before the first load") << int(Kind::recording) << 0 << false << false << QString();
}

void TestClipboardPaperView::messageChoice()
{
    QFETCH(int, status);
    QFETCH(int, stored);
    QFETCH(bool, failRead);
    QFETCH(bool, loaded);
    QFETCH(QString, message);
    Fixture f;
    for (int i = 0; i < stored; ++i)
        f.add(QString("clip %1").arg(i));
    // The unavailable status carries a reason and is therefore made by a function of its own.
    f.service.setStatus(Kind(status) == Kind::unavailable ? ClipboardStatus::unavailable("Broken store.")
                                                          : ClipboardStatus::of(Kind(status)));
    // The failure has to be in place before refresh(), which is the call that runs into it.
    if (failRead)
        f.service.failing = {"entries"};
    if (loaded)
        f.model.refresh();
    QCOMPARE(f.view.messageText(), message);
    // The window is never shown in this test, so the button below is checked with isVisibleTo,
    // which tells whether it would be visible if the view were; isVisible would be false for each
    // row.
    QCOMPARE(f.listShown(), message.isEmpty());
    // Only the intro offers to start recording.
    for (QAbstractButton* button : f.view.findChildren<QAbstractButton*>())
        if (button->text() == u"Start remembering")
            QCOMPARE(button->isVisibleTo(&f.view), Kind(status) == Kind::notStarted);
}

// Two words vary independently: the first item follows the paste action, the last one canGoBack.
void TestClipboardPaperView::hintLine_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("canGoBack");
    QTest::addColumn<QString>("hint");
    QTest::newRow("from commands, pastes")
        << true << true << true
        << "Enter paste  Shift+Enter keep open  Ctrl+P pin  Ctrl+D star  Ctrl+Backspace delete  Esc back";
    QTest::newRow("direct, copies")
        << true << false << false
        << "Enter copy  Shift+Enter keep open  Ctrl+P pin  Ctrl+D star  Ctrl+Backspace delete  Esc close";
    // Without clips the keys that act on a row are left out, and the paste action makes no
    // difference.
    QTest::newRow("empty, direct") << false << true << false << "Esc  close";
    QTest::newRow("empty, from commands") << false << false << true << "Esc  back";
}

void TestClipboardPaperView::hintLine()
{
    QFETCH(bool, entries);
    QFETCH(bool, paste);
    QFETCH(bool, canGoBack);
    QFETCH(QString, hint);
    Fixture f;
    if (entries)
        f.add("one");
    f.model.refresh();
    ClipboardPaperActions actions = f.view.actions();
    // The mere presence of the callback turns "copy" into "paste"; it is never called here.
    if (paste)
        actions.paste = [](const ClipEntry&) {};
    actions.canGoBack = canGoBack;
    f.view.setActions(actions);
    QCOMPARE(f.view.hintText(), hint);
    // The rows offer their paste button under the same condition.
    if (entries)
        QCOMPARE(f.view.list()->row(0).buttons().contains(ClipRow::Part::paste), paste);
}

void TestClipboardPaperView::hintWrapsRatherThanShrinks_data()
{
    // The width is given as a text and measured later, so the rows hold whatever font the machine
    // has.
    QTest::addColumn<QString>("fits");    // the widest text a line must hold
    QTest::addColumn<QStringList>("lines");
    const QString hint = "Enter copy  Shift+Enter keep open  Ctrl+P pin  Esc close";
    QTest::newRow("all on one line") << hint << QStringList{hint};
    QTest::newRow("broken between items")
        << "Enter copy  Shift+Enter keep open" << QStringList{"Enter copy  Shift+Enter keep open", "Ctrl+P pin  Esc close"};
    // "Enter copy" and the next item together are too wide, so the line breaks after the first.
    // Only two lines are allowed, so the second has to take all the other items and ends in an
    // ellipsis.
    QTest::newRow("the second line takes the rest, cut short")
        << "Shift+Enter keep open" << QStringList{"Enter copy", "Shift+Enter keep open…"};
}

void TestClipboardPaperView::hintWrapsRatherThanShrinks()
{
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    const QFontMetricsF metrics(PaperFonts::handwriting(11));
    // The extra half pixel keeps rounding from pushing out a text that fits exactly; the 2 is the
    // largest number of lines.
    const QStringList shown = ClipboardPaperView::wrapItems("Enter copy  Shift+Enter keep open  Ctrl+P pin  Esc close",
                                                            metrics, metrics.horizontalAdvance(fits) + 0.5, 2);
    // Where the ellipsis falls depends on the font, so of the cut line only the beginning and the
    // end are compared.
    if (lines.last().endsWith("…")) {
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), lines.first());
        QVERIFY(shown.last().endsWith("…"));
        QVERIFY(shown.last().startsWith("Shift+Enter"));
    } else {
        QCOMPARE(shown, lines);
    }

    // On the paper, the whole hint is there at full size, over two lines.
    Fixture f;
    f.add("one");
    f.model.refresh();
    f.view.resize(400, 480); // the widest the paper gets
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QStringList onPaper = f.view.hintLines();
    QCOMPARE(onPaper.size(), 2);
    // Items are separated by two spaces, and a line break takes the place of one separator.
    // Joining the lines that way gives the full hint back only if nothing was cut.
    QCOMPARE(onPaper.join("  "), f.view.hintText());
}

// The control has a text only in states where recording has been set up and the store works; in
// the other two it is empty.
void TestClipboardPaperView::recordingControl_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("recording") << int(Kind::recording) << "Recording";
    QTest::newRow("paused") << int(Kind::paused) << "Paused";
    QTest::newRow("blocked") << int(Kind::accessDenied) << "Blocked";
    QTest::newRow("not started") << int(Kind::notStarted) << "";
    QTest::newRow("unavailable") << int(Kind::unavailable) << "";
}

void TestClipboardPaperView::recordingControl()
{
    QFETCH(int, status);
    QFETCH(QString, shown);
    Fixture f;
    // Shown before the status changes, so the control has to follow a live change and not just
    // read the status when it opens.
    f.view.show();
    f.service.setStatus(ClipboardStatus::of(Kind(status)));
    QCOMPARE(f.view.recordingText(), shown);
}

void TestClipboardPaperView::sections_data()
{
    QTest::addColumn<QList<bool>>("pins");
    QTest::addColumn<QStringList>("headers");
    // A heading is there to set pinned clips apart, so a list without any has none, not even
    // "Recent".
    QTest::newRow("only recent") << QList<bool>{false, false} << QStringList{};
    QTest::newRow("only pinned") << QList<bool>{true, true, true} << QStringList{"Pinned, 3"};
    QTest::newRow("both") << QList<bool>{true, false, false} << QStringList{"Pinned, 1", "Recent, 2"};
}

void TestClipboardPaperView::sections()
{
    QFETCH(QList<bool>, pins);
    QFETCH(QStringList, headers);
    Fixture f;
    for (int i = 0; i < pins.size(); ++i)
        f.add(QString("clip %1").arg(i), pins[i]);
    f.model.refresh();
    QStringList found;
    int rows = 0;
    // Headers and rows share one flat list, so an item index is not a clip index once something is
    // pinned. Counting the rows separately shows that no clip was lost to a header.
    for (const auto& item : f.view.list()->items()) {
        if (item.kind == ClipListView::Item::Kind::header)
            found.append(item.title + ", " + QString::number(item.count));
        else
            ++rows;
    }
    QCOMPARE(found, headers);
    QCOMPARE(rows, pins.size());
}

void TestClipboardPaperView::chipsAndSearch()
{
    Fixture f;
    f.add("alpha");
    f.add("beta");
    f.model.refresh();
    f.view.show();
    const auto chips = f.view.findChildren<QAbstractButton*>();
    // Chips are found by their spoken name, since they are told apart for a screen reader that
    // way.
    auto chip = [&](const QString& name) {
        for (QAbstractButton* b : chips)
            if (b->accessibleName() == name)
                return b;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not
        // compile.
        return static_cast<QAbstractButton*>(nullptr);
    };
    QVERIFY(chip("All filter")->isChecked());
    QCOMPARE(chip("Links filter")->toolTip(), QStringLiteral("Links (Ctrl+3)"));

    // The chosen chip again: nothing changes, nothing reloads.
    const auto reloads = f.service.countCalls("entries");
    chip("All filter")->click();
    QCOMPARE(f.service.countCalls("entries"), reloads);
    QVERIFY(chip("All filter")->isChecked());

    chip("Text filter")->click();
    QCOMPARE(f.model.filter(), ClipboardFilter::text);
    QVERIFY(chip("Text filter")->isChecked() && !chip("All filter")->isChecked());

    // A screen reader's toggle chooses a chip as a click does; toggling the
    // chosen chip keeps it chosen.
    const auto toggle = [&](const QString& name) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chip(name));
        // A failed check in here leaves only the lambda, not the test, so the checks after each
        // call still run.
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    // The first round chooses the chip and the second meets it already chosen, where a plain
    // checkable button would switch itself off.
    for (int time = 0; time < 2; ++time) {
        toggle("Links filter");
        QCOMPARE(f.model.filter(), ClipboardFilter::links);
        QVERIFY(chip("Links filter")->isChecked());
        QVERIFY(!chip("Text filter")->isChecked() && !chip("All filter")->isChecked());
    }
    // Both clips are text, so with the links filter still on the search below would find nothing.
    chip("Text filter")->click();

    // Typing searches; a query set by the model shows in the field.
    QTest::keyClicks(f.view.searchField(), "be");
    QCOMPARE(f.model.query(), QStringLiteral("be"));
    QCOMPARE(f.model.results().size(), 1);
    // Starting the session clears the query and puts the filter back to all, and both widgets have
    // to follow the model without being touched.
    f.model.beginSession(true);
    QCOMPARE(f.view.searchField()->text(), QString());
    QVERIFY(chip("All filter")->isChecked());
}

// Two sources share one line: the model's note covers the service's notice, and clearing the note
// brings the notice back, so the notice must not be lost in the meantime.
void TestClipboardPaperView::noteLine()
{
    Fixture f;
    f.view.show();
    QCOMPARE(f.view.noteText(), QString());
    f.service.setNotice(QString("Your clipboard history was damaged, so I started a fresh one."));
    QCOMPARE(f.view.noteText(), *f.service.notice());
    f.model.setNote(QString("Copied — press Ctrl+V where you want it."));
    QCOMPARE(f.view.noteText(), QStringLiteral("Copied — press Ctrl+V where you want it.")); // the model's first
    f.model.setNote(std::nullopt);
    QCOMPARE(f.view.noteText(), *f.service.notice());

    // "Open Settings" shows only for the direct-paste note, and only where
    // there are settings to open.
    const QString xtest = "Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.";
    auto openSettings = [&] {
        for (QAbstractButton* b : f.view.findChildren<QAbstractButton*>())
            if (b->text() == u"Open Settings")
                return b;
        return static_cast<QAbstractButton*>(nullptr);
    };
    f.model.setNote(xtest);
    // The note is the right one, but no action to open settings is set yet.
    QVERIFY(!openSettings()->isVisible());
    ClipboardPaperActions actions = f.view.actions();
    bool opened = false;
    actions.openAccessibilitySettings = [&] { opened = true; };
    f.view.setActions(actions);
    // Setting the actions is enough to bring the button up; the note is not set again.
    QVERIFY(openSettings()->isVisible());
    openSettings()->click();
    QVERIFY(opened);
    // The action is still there, so it is the note alone that hides the button this time.
    f.model.setNote(QString("Something else"));
    QVERIFY(!openSettings()->isVisible());
}

// One request is made at once and three more follow, at the latest 0, 30 and 120 ms after the
// paper is presented; after that it stops asking. The signal is counted, not real focus, so the
// window need not be shown.
void TestClipboardPaperView::focusRetries()
{
    Fixture f;
    QSignalSpy attempts(&f.view, &ClipboardPaperView::focusRequested);
    f.view.setPresented(true);
    QCOMPARE(attempts.count(), 1); // at once
    f.scheduler.advance(0ms);
    QCOMPARE(attempts.count(), 2);
    f.scheduler.advance(30ms);
    QCOMPARE(attempts.count(), 3);
    f.scheduler.advance(90ms);
    QCOMPARE(attempts.count(), 4);
    f.scheduler.advance(1000ms);
    QCOMPARE(attempts.count(), 4);

    // A new session while the paper is up takes the keyboard again, with
    // the same retries.
    f.model.beginSession(false);
    // The fifth request comes directly from the new session, and its three retries bring the count
    // to 8.
    QCOMPARE(attempts.count(), 5);
    f.scheduler.advance(1000ms);
    QCOMPARE(attempts.count(), 8);
    // Put away, the paper leaves the keyboard alone: the session was begun
    // by another view of the same history (the notch's clipboard tab).
    f.view.setPresented(false);
    f.model.beginSession(false);
    f.scheduler.advance(1000ms);
    QCOMPARE(attempts.count(), 8);
}

// The clip is added after the refresh, and only the revision changes. The model has to reload on
// its own, for the test does not call refresh() again.
void TestClipboardPaperView::revisionReloads()
{
    Fixture f;
    f.model.refresh();
    f.add("new clip");
    f.service.bumpRevision();
    QCOMPARE(f.model.results().size(), 1);
    QVERIFY(f.listShown());
}

void TestClipboardPaperView::rowClicksReachModelAndHost()
{
    Fixture f;
    f.add("first");
    f.add("second");
    f.model.refresh();
    f.view.show();
    ClipListView* list = f.view.list();
    // itemRect is relative to the viewport and rectOf to the row, so the two are added. The point
    // is worked out anew for each click, because selecting a row changes its height and its
    // buttons.
    auto centreOf = [&](int index, ClipRow::Part part) {
        const QRectF row = list->itemRect(index);
        const QRectF local = part == ClipRow::Part::row ? QRectF(0, 0, row.width(), row.height())
                                                        : list->row(index).rectOf(part);
        return (local.center() + row.topLeft()).toPoint();
    };
    // A single click only selects. The double click below selects too and asks the host for the
    // primary action exactly once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(1, ClipRow::Part::row));
    QCOMPARE(f.model.selectedEntry()->preview, QStringLiteral("second"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centreOf(0, ClipRow::Part::row));
    QCOMPARE(f.calls, QStringList({"primary:first"}));
    QCOMPARE(f.model.selectedEntry()->preview, QStringLiteral("first"));

    // Relies on the double click before it, which left row 0 selected; an unselected row has no
    // copy button to hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(0, ClipRow::Part::copy));
    QCOMPARE(f.calls.last(), QStringLiteral("copy:first"));
    // The star goes to the model and not to the host, so the result is read from the entry.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(0, ClipRow::Part::star));
    QVERIFY(f.model.results()[0].isFavorite);
    // Delete twice: the first click arms (the bin becomes "Delete?"), the second deletes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(0, ClipRow::Part::deleteButton));
    QVERIFY(list->row(0).state().isConfirmingDelete);
    QCOMPARE(list->row(0).toolTip(ClipRow::Part::deleteButton), QStringLiteral("Click again to delete (Ctrl+Backspace)"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(0, ClipRow::Part::deleteButton));
    QCOMPARE(f.model.results().size(), 1);
    QCOMPARE(f.model.results()[0].preview, QStringLiteral("second"));
}

// In each row age plus until is the moment the text changes: 2 + 3 reaches the 5 seconds where
// "just now" ends, 59 + 1 the first minute, 61 + 59 the second.
void TestClipboardPaperView::agesFollowTheClock_data()
{
    QTest::addColumn<int>("age");  // seconds, when the paper shows the clip
    QTest::addColumn<int>("until"); // seconds, until its age reads otherwise
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("just copied") << 2 << 3 << "Text · just now" << "Text · 5 sec. ago";
    QTest::newRow("seconds old") << 12 << 1 << "Text · 12 sec. ago" << "Text · 13 sec. ago";
    QTest::newRow("nearly a minute") << 59 << 1 << "Text · 59 sec. ago" << "Text · 1 min. ago";
    QTest::newRow("minutes old") << 61 << 59 << "Text · 1 min. ago" << "Text · 2 min. ago";
}

void TestClipboardPaperView::agesFollowTheClock()
{
    QFETCH(int, age);
    QFETCH(int, until);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Fixture f;
    f.view.list()->reflow().setReduceMotion(true); // no arrival to animate meanwhile
    f.add("a clip");
    // Set in the source before the refresh and counted back from the virtual clock, which is also
    // the clock the view reads.
    f.service.history[0].lastUsedAt = f.scheduler.wallNow().addSecs(-age);
    f.model.refresh();
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // Lets the first paints finish, so that they are not counted below.
    QCoreApplication::processEvents();
    ClipListView* list = f.view.list();
    QCOMPARE(list->row(0).metaLine(), before);

    // Nothing is drawn again while the age reads the same; once it would
    // read otherwise, the list draws it anew.
    PaintCounter counter;
    // A scroll area paints on its viewport, so the filter has to sit there and not on the list.
    list->viewport()->installEventFilter(&counter);
    // Stops one millisecond short. For the clip aged 61 seconds that is 58.999 seconds without a
    // single paint, so the list may not simply redraw every second.
    f.scheduler.advance(std::chrono::seconds(until) - 1ms);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    f.scheduler.advance(1ms);
    QCoreApplication::processEvents();
    // Exactly one paint, and it comes from the list's own wake-up, since nothing else has changed.
    QCOMPARE(counter.paints, 1);
    QCOMPARE(list->row(0).metaLine(), after);

    // Hidden, it wakes for nothing.
    f.view.hide();
    // Hiding has to cancel the wake-up for the next change of age, or a closed paper would keep
    // running a timer.
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestClipboardPaperView::rowsAreWholeOrTheListScrolls_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("as opened") << "none";
    QTest::newRow("a turn of the wheel") << "wheel";
    QTest::newRow("a page down") << "page";
    QTest::newRow("the thumb dragged") << "drag";
    QTest::newRow("to the end") << "end";
    QTest::newRow("the last row chosen") << "select";
}

// Twelve clips with two pinned give fourteen items, headers included. However the list is moved,
// it must come to rest with an item's top at its upper edge, and a row that does not fit at the
// bottom must not react.
void TestClipboardPaperView::rowsAreWholeOrTheListScrolls()
{
    QFETCH(QString, move);
    Fixture f;
    for (int i = 0; i < 12; ++i)
        f.add(QString("clip %1").arg(i), i < 2);
    f.model.refresh();
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    ClipListView* list = f.view.list();
    QScrollBar* bar = list->verticalScrollBar();
    // Without room to scroll the moves below would prove nothing.
    QVERIFY(bar->maximum() > 0);
    if (move == u"wheel") {
        const QPointF at(100, 100);
        // An angle of -120 is one notch of an ordinary wheel towards the user.
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
    } else if (move == u"page") {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (move == u"drag") {
        // Pressing, moving and releasing the slider stands for a drag. The position where it is
        // let go need not be the top of an item, so the list has to settle on one.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2 + 7);
        bar->setSliderDown(false);
    } else if (move == u"end") {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (move == u"select") {
        // The selection changes in the model only, and the list has to scroll to it by itself.
        f.model.select(f.model.results().last().id);
    }
    QVERIFY(bar->value() > 0 || move == u"none");

    // An item starts at the list's top; the last one fits whole at the end.
    const qreal height = list->viewport()->height();
    // top is measured in the whole list, as the scroll value is, while itemRect is already shifted
    // by it. That is why one is compared with the bar and the other with the viewport's height.
    const auto& items = list->items();
    QVERIFY(std::any_of(items.cbegin(), items.cend(),
                        [&](const ClipListView::Item& item) { return item.top == bar->value(); }));
    if (move == u"end" || move == u"select")
        QVERIFY(list->itemRect(int(items.size()) - 1).bottom() <= height);

    // A row that the bottom edge would cut is not there to click.
    const int selected = f.model.selectedID() ? list->indexOf(*f.model.selectedID()) : -1;
    for (int i = 0; i < items.size(); ++i) {
        const QRectF rect = list->itemRect(i);
        // Leaves only a row that starts above the bottom edge and ends below it; headers, rows
        // fully in view and rows entirely below are passed over.
        if (items[i].kind != ClipListView::Item::Kind::row || rect.top() >= height || rect.bottom() <= height)
            continue;
        // Clicks in the middle of the strip above the edge: with a row top of 400 and a height of
        // 420, at 410.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPointF(120, (rect.top() + height) / 2).toPoint());
        QCOMPARE(f.model.selectedID() ? list->indexOf(*f.model.selectedID()) : -1, selected);
    }
}

void TestClipboardPaperView::rowLayout()
{
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    ClipEntry image = FakeClipboardHistorySource::entry("Image, 640 × 480", ClipKind::image);
    image.isPinned = true;
    // Of the three flags the first selects the row and the third tells whether a paste action
    // exists, as the checks below show. The width is 400 throughout.
    const ClipRow plain(image, {false, false, false}, 400, now);
    const ClipRow chosen(image, {true, false, false}, 400, now);
    // Selecting doubles the height from 52 to 104, and the icon grows with it from 32 to 82.
    QCOMPARE(plain.height(), 52.0);
    QCOMPARE(chosen.height(), 104.0);
    QCOMPARE(plain.iconRect().size(), QSizeF(32, 32));
    QCOMPARE(chosen.iconRect().size(), QSizeF(82, 82));
    QVERIFY(plain.buttons().isEmpty());
    // Selected and pinned: the button offers to unpin; no paste without a paste action.
    QCOMPARE(chosen.buttons(), QList<ClipRow::Part>({ClipRow::Part::copy, ClipRow::Part::pin,
                                                     ClipRow::Part::deleteButton}));
    QCOMPARE(chosen.toolTip(ClipRow::Part::pin), QStringLiteral("Unpin (Ctrl+P)"));
    QCOMPARE(chosen.accessibleName(ClipRow::Part::pin), QStringLiteral("Unpin"));
    // The star sits in the top trailing corner, 12 from the edge and 5 from the top.
    QCOMPARE(plain.rectOf(ClipRow::Part::star), QRectF(400 - 12 - 20, 5, 20, 20));
    QCOMPARE(plain.hitTest(QPointF(400 - 22, 15)), ClipRow::Part::star);
    QCOMPARE(plain.hitTest(QPointF(100, 30)), ClipRow::Part::row);

    // Without a paste action the first spoken action is "Copy", twice over.
    QCOMPARE(plain.actionNames(),
             QStringList({"Copy", "Copy", "Unpin", "Add to Favorites", "Delete"}));
    // With a paste action the primary action becomes "Paste", and the button takes its place
    // between copy and pin.
    const ClipRow pasting(image, {true, false, true}, 400, now);
    QCOMPARE(pasting.actionNames().first(), QStringLiteral("Paste"));
    QCOMPARE(pasting.buttons(), QList<ClipRow::Part>({ClipRow::Part::copy, ClipRow::Part::paste, ClipRow::Part::pin,
                                                      ClipRow::Part::deleteButton}));

    // The image row shows its thumbnail once loaded, else the photo symbol:
    // both draw into the icon square without failing.
    QImage canvas(400, 104, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    chosen.paint(painter, QImage(), ClipRow::Part::none);
    // Twice as wide as it is high, unlike the square it goes into. Its colour has to cover the
    // middle of the icon, which is the one pixel checked below.
    QImage thumb(120, 60, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    chosen.paint(painter, thumb, ClipRow::Part::star);
    painter.end();
    const QPointF middle = chosen.iconRect().center();
    QCOMPARE(canvas.pixelColor(middle.toPoint()).name(), QStringLiteral("#ff0000"));
}

void TestClipboardPaperView::rowTexts()
{
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // Holds a blank line, a colour code and more lines than any row shows.
    const ClipEntry text = FakeClipboardHistorySource::entry("first line\n\nsecond #FF8800\nthird\nfourth\nfifth");
    const ClipRow plain(text, {false, false, false}, 400, now);
    // The blank line is dropped, two lines remain, and a placeholder follows the colour code. It
    // is swapped for an underscore only to make the comparison readable.
    QCOMPARE(plain.shownPreview().replace(SwatchedText::placeHolder, '_'),
             QStringLiteral("first line\nsecond #FF8800 _"));
    const ClipRow chosen(text, {true, false, false}, 400, now);
    // A selected row has room for up to four lines, so the third one, missing above, must now be
    // there.
    QVERIFY(chosen.previewLines() <= 4);
    QVERIFY(chosen.shownPreview().contains("third"));

    const ClipEntry link = FakeClipboardHistorySource::entry("https://example.com", ClipKind::url);
    QCOMPARE(ClipRow(link, {false, false, false}, 400, now).previewLines(), 1); // no detail: one line
    // A selected link shows its full address as the detail, even when the unselected row has no
    // detail at all.
    QCOMPARE(ClipRow(link, {true, false, false}, 400, now).shownDetail(), QStringLiteral("https://example.com"));
    const ClipEntry deep = FakeClipboardHistorySource::entry("https://www.example.com/a/b/c/page?x=1", ClipKind::url);
    const ClipRow deepRow(deep, {false, false, false}, 400, now);
    QCOMPARE(deepRow.shownPreview(), QStringLiteral("example.com"));
    QCOMPARE(deepRow.shownDetail(), QStringLiteral("/a/…/page?…"));
}

void TestClipboardPaperView::accessibility()
{
    Fixture f;
    f.add("pinned one", true);
    f.add("recent one");
    f.model.refresh();
    f.view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view.list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Clips"));
    // Two headings and two clips: "Pinned, 1", the pinned clip, the second heading, the recent
    // clip. Hence the recent clip is child 3 and the pinned one child 1.
    QCOMPARE(list->childCount(), 4);
    QCOMPARE(list->child(0)->role(), QAccessible::Heading);
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Pinned, 1"));
    QAccessibleInterface* row = list->child(3);
    QCOMPARE(row->role(), QAccessible::ListItem);
    // The name ends with the age of the clip, so only the part before it is compared.
    QVERIFY(row->text(QAccessible::Name).startsWith("Text, recent one, Text · "));
    QVERIFY(!row->state().selected);
    // Refreshing selected the first clip, which sits below the heading.
    QVERIFY(list->child(1)->state().selected);

    auto* actions = row->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList({"Copy", "Copy", "Pin", "Add to Favorites", "Delete"}));
    actions->doAction("Copy"); // the first "Copy" is the primary action, which selects as well
    QCOMPARE(f.calls, QStringList({"primary:recent one"}));
    QCOMPARE(f.model.selectedEntry()->preview, QStringLiteral("recent one"));
    // The interface acts on its own row through the model, so the star shows on the entry and not
    // in the log of calls.
    actions->doAction("Add to Favorites");
    QVERIFY(f.model.selectedEntry()->isFavorite);
    // The child is asked for again after the change. Its fourth action, at index 3, now offers the
    // opposite.
    QCOMPARE(list->child(3)->actionInterface()->actionNames().at(3), QStringLiteral("Remove from Favorites"));
}

// Widgets, fonts and synthetic mouse events need a full QApplication, unlike a test of the monitor
// alone.
QTEST_MAIN(TestClipboardPaperView)
#include "tst_clipboard_paper_view.moc"
