// The clipboard paper on the companion's overlay on a real X display: it
// takes the keyboard when it opens, every key of the paper does what the hint
// line says (the companion sees the keys before the search field, and what it
// does not take goes on to the field), the keyboard is back with the app
// in front before a paste's keys go out, and once put away the paper never
// takes the keyboard from another window of ours.

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "clipboard/paste_notes.h"
#include "paper/paper_search_field.h"
#include "platform/x11_key_poster.h"
#include "support/companion_x11_fixture.h"
#include "support/openbox_session.h"

#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

class FakeReturning final : public ClipboardReturning
{
public:
    QStringList calls;
    CopyResult copyResult = CopyResult::copied;
    PasteResult pasteResult = PasteResult::pasted;
    // Whether the overlay still had the keyboard when each paste went out.
    QList<bool> panelKeyAtPaste;
    std::function<bool()> panelIsKey;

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
    PasteResult checkPaste(const std::optional<PasteTarget>&) override
    {
        calls.append("check");
        return pasteResult;
    }
    PasteResult paste(const std::optional<PasteTarget>&) override
    {
        calls.append("paste");
        panelKeyAtPaste.append(panelIsKey && panelIsKey());
        return pasteResult;
    }
    void handBackKeyboard() override { calls.append("handBack"); }
};

struct Fixture : CompanionX11Fixture
{
    FakeClipboardHistorySource service;
    ClipboardHistoryModel model{service, scheduler};
    FakeReturning fakeReturning;

    explicit Fixture(bool pastes = false)
    {
        settings.setClipboardReturnAction(pastes ? ClipboardReturnAction::paste : ClipboardReturnAction::copy);
        for (const char* preview : {"alpha", "beta", "gamma"})
            service.history.append(
                FakeClipboardHistorySource::entry(preview, ClipKind::text, int(service.history.size())));
        service.history.append(FakeClipboardHistorySource::entry("https://example.com", ClipKind::url, 10));
        clipboard = &model;
        returning = &fakeReturning;
        make();
        fakeReturning.panelIsKey = [this] { return panelHasXFocus(); };
    }
    // The companion goes before the models it holds.
    ~Fixture()
    {
        paper.reset();
        c.reset();
    }
    ClipboardPaperView& paperView() const { return *view()->clipboardPaper(); }
    bool open()
    {
        c->openClipboardHistory();
        settle();
        return view() && view()->clipboardPaper() && waitForKeyboard(paperView().searchField());
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Through the panel's window, as the X server delivers it.
        QTest::keyClick(panel()->window()->windowHandle(), key, modifiers);
        settle();
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(panel()->window()->windowHandle(), *c);
        settle();
    }
    QString selected() const { return model.selectedEntry() ? model.selectedEntry()->preview : QString(); }
    bool isOpen() const { return hasPaper(PaperMode::clipboard); }
};

} // namespace

class TestCompanionClipboardPaper : public QObject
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
    void putAwayPaperLeavesTheKeyboardAlone_data();
    void putAwayPaperLeavesTheKeyboardAlone();
};

void TestCompanionClipboardPaper::opensWithTheKeyboard()
{
    Fixture f;
    f.model.setQuery("stale");
    QVERIFY(f.open());
    QVERIFY(f.model.query().isEmpty()); // a new showing
    QCOMPARE(f.selected(), QStringLiteral("alpha"));
    f.type("gam");
    QCOMPARE(f.model.query(), QStringLiteral("gam"));
    QCOMPARE(f.paperView().searchField()->text(), QStringLiteral("gam"));
    QCOMPARE(f.selected(), QStringLiteral("gamma"));
    // Opening again closes (the hot key toggles).
    f.c->openClipboardHistory();
    f.settle();
    QVERIFY(!f.isOpen());
    QVERIFY(!f.panel()->isKey());
}

void TestCompanionClipboardPaper::filterKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("filter");
    QTest::newRow("Ctrl+2 text") << int(Qt::Key_2) << int(ClipboardFilter::text);
    QTest::newRow("Ctrl+3 links") << int(Qt::Key_3) << int(ClipboardFilter::links);
    QTest::newRow("Ctrl+4 images") << int(Qt::Key_4) << int(ClipboardFilter::images);
    QTest::newRow("Ctrl+5 favorites") << int(Qt::Key_5) << int(ClipboardFilter::favorites);
    QTest::newRow("Ctrl+1 all") << int(Qt::Key_1) << int(ClipboardFilter::all);
}

void TestCompanionClipboardPaper::filterKeys()
{
    QFETCH(int, key);
    QFETCH(int, filter);
    Fixture f;
    QVERIFY(f.open());
    if (filter == int(ClipboardFilter::all))
        f.model.setFilter(ClipboardFilter::links);
    f.key(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.model.filter(), ClipboardFilter(filter));
    QVERIFY(f.paperView().searchField()->text().isEmpty()); // nothing typed into the search
}

void TestCompanionClipboardPaper::arrowsEnterAndClose()
{
    Fixture f;
    QVERIFY(f.open());
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    QCOMPARE(f.selected(), QStringLiteral("gamma"));
    f.key(Qt::Key_Up);
    QCOMPARE(f.selected(), QStringLiteral("beta"));
    f.key(Qt::Key_Return);
    QCOMPARE(f.fakeReturning.calls, QStringList({"copy:beta"}));
    QVERIFY(!f.panelHasXFocus()); // the keyboard went back to the app in front
    QCOMPARE(f.model.note(), std::optional(PasteNotes::copied()));
    QVERIFY(!f.isOpen()); // closes after a copy, as the settings say by default
}

void TestCompanionClipboardPaper::shiftEnterKeepsOpen()
{
    Fixture f;
    QVERIFY(f.open());
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(f.fakeReturning.calls, QStringList({"copy:alpha"}));
    QVERIFY(f.isOpen());

    // A failed copy says so and keeps the paper.
    f.fakeReturning.copyResult = ClipboardReturning::CopyResult::missingPayload;
    f.key(Qt::Key_Return);
    QCOMPARE(f.model.note(), std::optional(QStringLiteral("That clip's content is missing, so I removed it.")));
    QVERIFY(f.isOpen());
}

void TestCompanionClipboardPaper::pasteClosesThenPastes()
{
    Fixture f(/*pastes*/ true);
    QVERIFY(f.open());
    QVERIFY(f.paperView().hintText().startsWith("Enter paste"));
    f.key(Qt::Key_Return);
    QCOMPARE(f.fakeReturning.calls, QStringList({"copy:alpha", "check"}));
    // The keys go out 0.15 s later, once the app is in front again.
    f.scheduler.advance(149ms);
    QVERIFY(!f.fakeReturning.calls.contains("paste"));
    f.scheduler.advance(1ms);
    QCOMPARE(f.fakeReturning.calls.last(), QStringLiteral("paste"));
    // The overlay had given the keyboard back before.
    QCOMPARE(f.fakeReturning.panelKeyAtPaste, QList<bool>{false});
    f.settle();
    QVERIFY(!f.isOpen());
}

void TestCompanionClipboardPaper::refusedPasteStaysOpen()
{
    Fixture f(true);
    f.fakeReturning.pasteResult = ClipboardReturning::PasteResult::needsAccessibility;
    QVERIFY(f.open());
    f.key(Qt::Key_Enter); // the keypad's Enter too
    QCOMPARE(f.model.note(), std::optional(QStringLiteral(
                                 "Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.")));
    QVERIFY(f.isOpen());
    f.scheduler.advance(1s);
    QVERIFY(!f.fakeReturning.calls.contains("paste"));
}

void TestCompanionClipboardPaper::pasteKeepingOpen()
{
    Fixture f(true);
    QVERIFY(f.open());
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(f.c->isPastingInPlace());
    QCOMPARE(f.fakeReturning.calls, QStringList({"copy:alpha", "check"}));
    // A second one while the first is under way is not tried.
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(f.fakeReturning.calls.count("check"), 1);
    f.scheduler.advance(150ms);
    QCOMPARE(f.fakeReturning.calls.last(), QStringLiteral("paste"));
    QCOMPARE(f.fakeReturning.panelKeyAtPaste, QList<bool>{false});
    f.scheduler.advance(150ms);
    QVERIFY(!f.c->isPastingInPlace());
    QVERIFY(f.isOpen());
    QCOMPARE(f.model.note(), std::optional(PasteNotes::pastedKeepingOpen()));
    QTRY_VERIFY(f.panel()->isKey()); // the paper has the keyboard again
}

void TestCompanionClipboardPaper::pinStarAndTwoStepDelete()
{
    Fixture f;
    QVERIFY(f.open());
    f.key(Qt::Key_Down);
    f.key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f.model.pinnedEntries().size(), 1);
    QCOMPARE(f.model.pinnedEntries()[0].preview, QStringLiteral("beta"));
    f.key(Qt::Key_D, Qt::ControlModifier);
    QVERIFY(f.model.selectedEntry()->isFavorite);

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
    QVERIFY(f.paperView().searchField()->text().isEmpty()); // no key reached the field
}

void TestCompanionClipboardPaper::escapeInSteps()
{
    Fixture f;
    QVERIFY(f.open());
    f.type("a");
    f.key(Qt::Key_Backspace, Qt::ControlModifier);
    QVERIFY(f.model.pendingDeletionID());
    f.key(Qt::Key_Escape); // disarms
    QVERIFY(!f.model.pendingDeletionID());
    QCOMPARE(f.model.query(), QStringLiteral("a"));
    f.key(Qt::Key_Escape); // clears the search
    QVERIFY(f.model.query().isEmpty());
    QVERIFY(f.paperView().searchField()->text().isEmpty());
    QVERIFY(f.isOpen());
    f.key(Qt::Key_Escape); // closes
    QVERIFY(!f.isOpen());
}

void TestCompanionClipboardPaper::copyKeyRespectsSelectedSearchText()
{
    Fixture f;
    QVERIFY(f.open());
    f.type("alp");
    f.paperView().searchField()->selectAll();
    f.key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!f.fakeReturning.calls.contains("copy:alpha")); // the field copied its text
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("alp"));
    f.paperView().searchField()->deselect();
    f.key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.fakeReturning.calls.contains("copy:alpha"));

    // Left and right stay the field's: they move its cursor.
    QVERIFY(!f.isOpen()); // the copy closed the paper
    f.pass(2s);
    QVERIFY(f.open()); // the keyboard again, though the panel was hidden while it had it
    f.type("ab");
    f.key(Qt::Key_Left);
    QCOMPARE(f.paperView().searchField()->cursorPosition(), 1);
}

void TestCompanionClipboardPaper::keysByPositionFromTheServer()
{
    // Keys typed on the (virtual) keyboard go through the X server to the
    // overlay, which set the input focus on itself.
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    Fixture f;
    QVERIFY(f.open());
    auto type = [](const QString& keys) {
        QCOMPARE(QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}), 0);
    };
    type("ctrl+3");
    QTRY_COMPARE(f.model.filter(), ClipboardFilter::links);
    type("ctrl+1");
    QTRY_COMPARE(f.model.filter(), ClipboardFilter::all);
    type("Down");
    QTRY_COMPARE(f.selected(), QStringLiteral("beta"));
    type("ctrl+d");
    QTRY_VERIFY(f.model.selectedEntry() && f.model.selectedEntry()->isFavorite);
    type("b");
    QTRY_COMPARE(f.paperView().searchField()->text(), QStringLiteral("b"));
}

void TestCompanionClipboardPaper::clickingElsewhereCloses()
{
    Fixture f;
    QWidget other;
    other.setWindowTitle("Another app");
    other.setGeometry(600, 500, 200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(f.open());
    // As a click there would, without a window manager: the server moves
    // the keyboard.
    x11::focusWindow(uint32_t(other.winId()));
    QTRY_VERIFY(!f.panel()->isKey());
    f.settle();
    QVERIFY(!f.isOpen());
}

void TestCompanionClipboardPaper::putAwayPaperLeavesTheKeyboardAlone_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("bare server") << false;
    QTest::newRow("openbox") << true;
}

void TestCompanionClipboardPaper::putAwayPaperLeavesTheKeyboardAlone()
{
    QFETCH(bool, windowManager);
    std::optional<OpenboxSession> openbox;
    if (windowManager) {
        openbox.emplace();
        if (!openbox->isRunning())
            QSKIP("openbox is not installed");
    }
    Fixture f;
    // The paper used once, then put away: the companion is asleep again.
    QVERIFY(f.open());
    f.key(Qt::Key_Escape);
    QTRY_COMPARE(f.c->state(), CompanionState::sleeping);

    // The notch's clipboard tab stands in: a window of ours with a search
    // field that has the keyboard.
    QWidget tab;
    tab.setWindowTitle("Clipboard tab");
    tab.setGeometry(300, 40, 300, 80);
    auto* search = new QLineEdit(&tab);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.activateWindow();
    search->setFocus();
    const uint32_t tabWindow = uint32_t(tab.winId());
    QTRY_COMPARE(x11::focusedWindow(), tabWindow);
    QTRY_VERIFY(search->hasFocus());
    // A key typed there, as the user's hot key is: the program's requests
    // now carry the time of a fresh input, which the server and the window
    // manager honour.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({}, XK_v));
    QTRY_COMPARE(search->text(), QStringLiteral("v"));

    // Switching to that tab begins a session on the history the paper shows
    // too. The put-away paper must not take the keyboard for its own field,
    // not even for a moment (the notch closes when it loses the keyboard).
    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
    f.model.beginSession(true);
    f.pass(1s);
    QCOMPARE(focusMoves.count(), 0);
    QCOMPARE(x11::focusedWindow(), tabWindow);
    QVERIFY(!f.panel()->isKey());
    QVERIFY(tab.isActiveWindow());
    QVERIFY(search->hasFocus());
}

QTEST_MAIN(TestCompanionClipboardPaper)
#include "tst_companion_clipboard_paper_x11.moc"
