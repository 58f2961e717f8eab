// The clipboard paper in its host window on a real X display: it takes the
// keyboard when it opens, and every key of the paper does what the hint line
// says.

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "companion/paper_host_window.h"
#include "paper/paper_search_field.h"
#include "platform/user_defaults.h"
#include "settings/app_settings.h"
#include "support/fake_scheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// Stands in for the service that copies, pastes and hands the keyboard back. It logs each call as
// a short string, so a test can check order as well as occurrence, and it touches neither the
// clipboard nor another window. Tests set the two result fields before pressing a key to steer the
// host down a success or failure path.
class FakeReturning final : public ClipboardReturning
{
public:
    QStringList calls;
    CopyResult copyResult = CopyResult::copied;
    PasteResult pasteResult = PasteResult::pasted;

    // The call is logged before done runs, so "copy:..." always precedes whatever the callback
    // sets off, such as "check" or "handBack". done runs synchronously, which lets tests check the
    // outcome straight after the key press without waiting.
    void copy(const ClipEntry& entry, QObject*, std::function<void(CopyResult)> done) override
    {
        calls.append("copy:" + entry.preview);
        done(copyResult);
    }
    std::optional<PasteTarget> rememberTarget() override
    {
        calls.append("remember");
        return PasteTarget{7, QStringLiteral("editor"), QStringLiteral("Editor")};
    }
    // Shares pasteResult with paste(), so one setting refuses both. The log is what tells a
    // refused check from a paste that was really attempted.
    PasteResult checkPaste(const std::optional<PasteTarget>&) override
    {
        calls.append("check");
        return pasteResult;
    }
    PasteResult paste(const std::optional<PasteTarget>&) override
    {
        calls.append("paste");
        return pasteResult;
    }
    void handBackKeyboard() override { calls.append("handBack"); }
};

// Builds the host on fakes, with a hand-driven clock and in-memory settings. Declaration order
// matters: settings, model and host are constructed from members above them, and destruction runs
// in reverse, so the host goes before what it refers to.
struct Fixture
{
    FakeClipboardHistorySource service;
    FakeScheduler scheduler;
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    ClipboardHistoryModel model{service, scheduler};
    FakeReturning returning;
    PaperHostWindow host{{model, settings, scheduler, returning, [this] { ++recordingUpdates; }}};
    int recordingUpdates = 0;

    explicit Fixture(bool pastes = false)
    {
        settings.setClipboardReturnAction(pastes ? ClipboardReturnAction::paste : ClipboardReturnAction::copy);
        // The size is read before each append, so alpha, beta and gamma get 0, 1 and 2, and the
        // link below gets 10. The tests rely on the resulting list: alpha is selected first, Down
        // leads to beta and then gamma, and there are four entries in all.
        for (const char* preview : {"alpha", "beta", "gamma"})
            service.history.append(FakeClipboardHistorySource::entry(preview, ClipKind::text,
                                                                     int(service.history.size())));
        ClipEntry link = FakeClipboardHistorySource::entry("https://example.com", ClipKind::url, 10);
        service.history.append(link);
    }
    // Returns false if the window does not become active or the search field does not get focus
    // before the wait times out. Call it before key(), which needs a focused widget to send to.
    bool open()
    {
        host.openClipboardHistory();
        return QTest::qWaitForWindowActive(&host) && QTest::qWaitFor([&] {
            return QApplication::focusWidget() == host.paper().searchField();
        });
    }
    // Looks up the focused widget at every press, so the key takes the same route through focus as
    // a user's. The event is made inside the process and does not pass through the X server.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // An empty string means nothing is selected, so a comparison fails cleanly instead of
    // dereferencing nothing.
    QString selected() const { return model.selectedEntry() ? model.selectedEntry()->preview : QString(); }
};

} // namespace

// Every test builds its own Fixture, so filter, selection, settings and call log start fresh, also
// for each row of filterKeys.
class TestPaperHostWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensWithTheKeyboard();
    void filterKeys_data();
    void filterKeys();
    void arrowsEnterAndClose();
    void shiftEnterKeepsOpen();
    void pasteClosesThenPastes();
    void refusedPasteStaysOpen();
    void pasteKeepingOpen();
    void pinStarAndTwoStepDelete();
    void escapeInSteps();
    void copyKeyRespectsSelectedSearchText();
    void keysByPositionFromTheServer();
    void clickingElsewhereCloses();
};

void TestPaperHostWindow::opensWithTheKeyboard()
{
    Fixture f;
    // Leaves an old query in the model before opening, so that the check for an empty query below
    // proves that opening clears it.
    f.model.setQuery("stale");
    QVERIFY(f.open());
    QCOMPARE(f.returning.calls.first(), QStringLiteral("remember")); // before the paper took the keyboard
    QVERIFY(f.model.query().isEmpty()); // a new showing
    QCOMPARE(f.selected(), QStringLiteral("alpha"));
    QTest::keyClicks(QApplication::focusWidget(), "gam");
    QCOMPARE(f.model.query(), QStringLiteral("gam"));
    QCOMPARE(f.selected(), QStringLiteral("gamma"));
    // Opening again closes (the hot key toggles).
    f.host.toggleClipboardHistory();
    QVERIFY(!f.host.isVisible());
}

void TestPaperHostWindow::filterKeys_data()
{
    // Both columns are plain ints, which Qt Test can store without registering the enum types;
    // filterKeys casts them back.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("filter");
    QTest::newRow("Ctrl+2 text") << int(Qt::Key_2) << int(ClipboardFilter::text);
    QTest::newRow("Ctrl+3 links") << int(Qt::Key_3) << int(ClipboardFilter::links);
    QTest::newRow("Ctrl+4 images") << int(Qt::Key_4) << int(ClipboardFilter::images);
    QTest::newRow("Ctrl+5 favorites") << int(Qt::Key_5) << int(ClipboardFilter::favorites);
    QTest::newRow("Ctrl+1 all") << int(Qt::Key_1) << int(ClipboardFilter::all);
}

void TestPaperHostWindow::filterKeys()
{
    QFETCH(int, key);
    QFETCH(int, filter);
    Fixture f;
    QVERIFY(f.open());
    // Starting from links means Ctrl+1 has to change the filter; from all, the row would pass even
    // if the key did nothing.
    if (filter == int(ClipboardFilter::all))
        f.model.setFilter(ClipboardFilter::links);
    f.key(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.model.filter(), ClipboardFilter(filter));
    QVERIFY(f.host.paper().searchField()->text().isEmpty()); // nothing typed into the search
}

void TestPaperHostWindow::arrowsEnterAndClose()
{
    Fixture f;
    QVERIFY(f.open());
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    QCOMPARE(f.selected(), QStringLiteral("gamma"));
    f.key(Qt::Key_Up);
    QCOMPARE(f.selected(), QStringLiteral("beta"));
    f.key(Qt::Key_Return);
    // mid(1) skips the "remember" that open() logged. The same idiom is used in the tests below.
    QCOMPARE(f.returning.calls.mid(1), QStringList({"copy:beta", "handBack"}));
    QCOMPARE(f.model.note(), std::optional(PaperHostWindow::copiedText));
    QVERIFY(!f.host.isVisible()); // closes after a copy, as the settings say by default
}

void TestPaperHostWindow::shiftEnterKeepsOpen()
{
    Fixture f;
    QList<CharacterChoreography::ClipboardReaction> reactions;
    f.host.onReaction = [&](CharacterChoreography::ClipboardReaction r) { reactions.append(r); };
    QVERIFY(f.open());
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    // There is no "handBack" here, unlike after a plain Enter: the paper stays open and keeps the
    // keyboard.
    QCOMPARE(f.returning.calls.mid(1), QStringList({"copy:alpha"}));
    QVERIFY(f.host.isVisible());
    QCOMPARE(reactions, QList<CharacterChoreography::ClipboardReaction>({CharacterChoreography::ClipboardReaction::handingOver}));

    // A failed copy says so, keeps the paper and reloads.
    f.returning.copyResult = ClipboardReturning::CopyResult::missingPayload;
    // A plain Enter would close the paper after a successful copy, so its staying visible here
    // comes from the failure.
    f.key(Qt::Key_Return);
    QCOMPARE(f.model.note(), std::optional(QStringLiteral("That clip's content is missing, so I removed it.")));
    QVERIFY(f.host.isVisible());
}

void TestPaperHostWindow::pasteClosesThenPastes()
{
    Fixture f(/*pastes*/ true);
    QVERIFY(f.open());
    QVERIFY(f.host.paper().hintText().startsWith("Enter paste"));
    f.key(Qt::Key_Return);
    // The copy comes before the check, so the clip is already on offer if the paste is then
    // refused. The keyboard is handed back before the paste, because the keys must reach the other
    // app.
    QCOMPARE(f.returning.calls.mid(1), QStringList({"copy:alpha", "check", "handBack"}));
    QVERIFY(!f.host.isVisible());
    // The keys go out 0.15 s later, once the app is in front again.
    f.scheduler.advance(149ms);
    QVERIFY(!f.returning.calls.contains("paste"));
    f.scheduler.advance(1ms);
    QCOMPARE(f.returning.calls.last(), QStringLiteral("paste"));
}

void TestPaperHostWindow::refusedPasteStaysOpen()
{
    Fixture f(true);
    f.returning.pasteResult = ClipboardReturning::PasteResult::needsAccessibility;
    QVERIFY(f.open());
    f.key(Qt::Key_Enter); // the keypad's Enter too
    QCOMPARE(f.model.note(), std::optional(QStringLiteral(
                                 "Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.")));
    QVERIFY(f.host.isVisible());
    // Far beyond the 150 ms paste delay, so a paste scheduled despite the refusal would have shown
    // up in the log.
    f.scheduler.advance(1s);
    QVERIFY(!f.returning.calls.contains("paste"));
}

// Follows a paste in place along the fake clock: the keyboard is handed back at 0 ms, the paste
// goes out at 150 ms, and at 300 ms the paste counts as finished and the paper takes the keyboard
// back. isPastingInPlace() holds throughout and blocks a second attempt.
void TestPaperHostWindow::pasteKeepingOpen()
{
    Fixture f(true);
    QVERIFY(f.open());
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(f.host.isPastingInPlace());
    QCOMPARE(f.returning.calls.mid(1), QStringList({"copy:alpha", "check", "handBack"}));
    // A second one while the first is under way is not tried.
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(f.returning.calls.count("check"), 1);
    f.scheduler.advance(150ms);
    QCOMPARE(f.returning.calls.last(), QStringLiteral("paste"));
    f.scheduler.advance(150ms);
    QVERIFY(!f.host.isPastingInPlace());
    QVERIFY(f.host.isVisible());
    QCOMPARE(f.model.note(), std::optional(PaperHostWindow::pastedKeepingOpenText));
    QVERIFY(QTest::qWaitForWindowActive(&f.host)); // the paper has the keyboard again
}

void TestPaperHostWindow::pinStarAndTwoStepDelete()
{
    Fixture f;
    QVERIFY(f.open());
    f.key(Qt::Key_Down);
    f.key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f.model.pinnedEntries().size(), 1);
    QCOMPARE(f.model.pinnedEntries()[0].preview, QStringLiteral("beta"));
    f.key(Qt::Key_D, Qt::ControlModifier);
    QVERIFY(f.model.selectedEntry()->isFavorite);

    // The first press only arms the deletion for the selected entry, so all four results remain;
    // the second removes it, leaving three. The empty pinned list then shows that it was the
    // pinned beta that went.
    f.key(Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(f.model.pendingDeletionID(), std::optional(f.model.selectedEntry()->id));
    QCOMPARE(f.model.results().size(), 4);
    f.key(Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(f.model.results().size(), 3);
    QVERIFY(f.model.pinnedEntries().isEmpty());

    // Armed and left alone: disarmed after 3 s.
    f.key(Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(f.model.pendingDeletionID());
    f.scheduler.advance(3s);
    QVERIFY(!f.model.pendingDeletionID());
    QVERIFY(f.host.paper().searchField()->text().isEmpty()); // no key reached the field
}

// Each Escape undoes one layer, innermost first: the armed deletion, then the search text, then
// the paper itself.
void TestPaperHostWindow::escapeInSteps()
{
    Fixture f;
    QVERIFY(f.open());
    QTest::keyClicks(QApplication::focusWidget(), "a");
    // With text in the field this key could also erase a word. The query still being "a" further
    // down shows that the paper took the key first.
    f.key(Qt::Key_Backspace, Qt::ControlModifier);
    QVERIFY(f.model.pendingDeletionID());
    f.key(Qt::Key_Escape); // disarms
    QVERIFY(!f.model.pendingDeletionID());
    QCOMPARE(f.model.query(), QStringLiteral("a"));
    f.key(Qt::Key_Escape); // clears the search
    QVERIFY(f.model.query().isEmpty());
    QVERIFY(f.host.paper().searchField()->text().isEmpty());
    QVERIFY(f.host.isVisible());
    f.key(Qt::Key_Escape); // closes
    QVERIFY(!f.host.isVisible());
}

void TestPaperHostWindow::copyKeyRespectsSelectedSearchText()
{
    Fixture f;
    QVERIFY(f.open());
    QTest::keyClicks(QApplication::focusWidget(), "alp");
    f.host.paper().searchField()->selectAll();
    f.key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!f.returning.calls.contains("copy:alpha")); // the field copied its text
    // Polls because the real system clipboard is involved here, not the fake.
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("alp"));
    f.host.paper().searchField()->deselect();
    f.key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.returning.calls.contains("copy:alpha"));

    // Left and right stay the field's: they move its cursor.
    QVERIFY(!f.host.isVisible()); // the copy closed the paper
    QVERIFY(f.open());
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    f.key(Qt::Key_Left);
    // The reopened field starts empty, so typing "ab" puts the cursor at 2 and Left moves it to 1.
    // Text left over from "alp" would give a higher position.
    QCOMPARE(f.host.paper().searchField()->cursorPosition(), 1);
}

void TestPaperHostWindow::keysByPositionFromTheServer()
{
    // Keys typed on the (virtual) keyboard arrive with their scan codes and
    // are known by position.
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    Fixture f;
    QVERIFY(f.open());
    // xdotool sends the keys from another process through the X server. Its exit does not mean
    // they have been handled here, so each result below is polled for.
    auto type = [](const QString& keys) {
        QCOMPARE(QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}), 0);
    };
    type("ctrl+3");
    QTRY_COMPARE(f.model.filter(), ClipboardFilter::links);
    // Back to all before Down: under links only the one link would be listed, and beta could not
    // be reached.
    type("ctrl+1");
    QTRY_COMPARE(f.model.filter(), ClipboardFilter::all);
    type("Down");
    QTRY_COMPARE(f.selected(), QStringLiteral("beta"));
    type("ctrl+d");
    // The selection is tested before it is dereferenced, since this expression is evaluated
    // repeatedly while waiting.
    QTRY_VERIFY(f.model.selectedEntry() && f.model.selectedEntry()->isFavorite);
    QVERIFY(f.host.paper().searchField()->text().isEmpty());
}

void TestPaperHostWindow::clickingElsewhereCloses()
{
    Fixture f;
    QWidget other;
    other.setWindowTitle("Another app");
    other.resize(200, 100);
    // Shown and exposed before the paper opens, so that the paper loses activation only through
    // the explicit activateWindow() below and not through a new window appearing.
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(f.open());
    other.activateWindow();
    QTRY_VERIFY(!f.host.isVisible());
}

// Supplies main() with a QApplication, which the widgets, focus and clipboard need. The moc
// include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPaperHostWindow)
#include "tst_paper_host_window_x11.moc"
