// A user's first session with quick notes in the assembled program: the
// notes hot key brings the mascot out with the notes paper on a new note with the keyboard in its body;
// typing, search, pin, a two-step delete and Esc by layers, all from real key
// presses; leaving writes the notes. Then New and delete by keys alone.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/notch_overlay_panel.h"
#include "companion/notepad_view.h"
#include "paper/paper_button.h"
#include "paper/paper_search_field.h"
#include "paper/paper_symbol_button.h"
#include "platform/x11_key_poster.h"
#include "quicknotes/quick_note_list_view.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "settings/app_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

bool type(X11KeyPoster& poster, const QByteArray& letters)
{
    for (char letter : letters) {
        const uint32_t keysym = letter == ' ' ? XK_space : uint32_t(letter);
        if (!poster.postChord({}, keysym))
            return false;
    }
    return true;
}

} // namespace

class TestCompanionQuickNotes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstSession();
    void keysReachNewAndDelete();
};

void TestCompanionQuickNotes::firstSession()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true, .showsCompanion = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    // The companion's own paper is tried here: with a notch on the screen the
    // hot key opens the notch's tab instead.
    app.settings().setVirtualNotchEnabled(false);
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    QuickNotesService& notes = app.quickNotes();
    QTRY_VERIFY(notes.isReady() && app.scripts().isReady());
    // Both stores exist, and the demo script waits in the scripts.
    QTRY_COMPARE(app.scripts().notes().size(), 1);
    QCOMPARE(app.scripts().notes().first().title, QStringLiteral("Try the Prompter"));
    QVERIFY(QFileInfo::exists(notes.store().databasePath()));

    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_n));
    CompanionController& companion = app.companion();
    auto open = [&] {
        return companion.state() == CompanionState::notepad && companion.paperMode() == PaperMode::quickNotes;
    };
    QTRY_VERIFY(open());
    auto* panel = static_cast<NotchOverlayPanel*>(companion.panel());
    QTRY_VERIFY(panel->isKey());
    QTRY_VERIFY(app.companionPaper().view());
    QuickNotesPaperView* paper = app.companionPaper().view()->quickNotesPaper();
    QVERIFY(paper);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->bodyEditor()));
    QCOMPARE(notes.notes().size(), 1);

    QVERIFY(type(poster, "hello there"));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("hello there"));
    QCOMPARE(paper->titleField()->placeholderText(), QStringLiteral("hello there"));

    // Ctrl+P pins, from the body.
    QVERIFY(poster.postChord({XK_Control_L}, XK_p));
    QTRY_VERIFY(notes.selectedNote()->isPinned);

    // A second note, a search, and Esc by layers.
    paper->newButton()->click();
    QVERIFY(type(poster, "second"));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("second"));
    QCOMPARE(notes.notes().size(), 2);
    paper->searchField()->setFocus();
    QVERIFY(type(poster, "hello"));
    QTRY_COMPARE(paper->list()->snapshot().notes.size(), 1);
    QTest::mouseClick(paper->list(), Qt::LeftButton, {}, QPoint(60, 13)); // selects the match
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("hello there"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->searchField()));
    paper->list()->deleteButton()->click(); // arms it
    QVERIFY(paper->list()->deleteButton()->accessibleName().startsWith(QStringLiteral("Confirm")));
    QVERIFY(poster.postChord({}, XK_Escape)); // disarms
    QTRY_COMPARE(paper->list()->deleteButton()->accessibleName(), QStringLiteral("Delete note"));
    QVERIFY(poster.postChord({}, XK_Escape)); // empties the search
    QTRY_COMPARE(paper->searchField()->text(), QString());
    QVERIFY(open());

    // Delete twice: the pinned note goes, the other takes its place.
    paper->list()->deleteButton()->click();
    paper->list()->deleteButton()->click();
    QTRY_COMPARE(notes.notes().size(), 1);
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("second"));

    QVERIFY(poster.postChord({}, XK_Escape)); // leaves
    QTRY_VERIFY(!open());
    QuickNotesStore reader(notes.store().directory());
    const auto onDisk = reader.loadNow();
    QVERIFY(onDisk.hasValue());
    QCOMPARE(onDisk->snapshot.notes.size(), 1);
    QCOMPARE(onDisk->snapshot.notes.first().body, QStringLiteral("second"));
}

// New and delete without the pointer: Ctrl+N from any field, Ctrl+Delete
// twice (Ctrl+Backspace stays the text's), and Tab to the buttons.
void TestCompanionQuickNotes::keysReachNewAndDelete()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true, .showsCompanion = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setVirtualNotchEnabled(false);
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    QuickNotesService& notes = app.quickNotes();
    QTRY_VERIFY(notes.isReady());
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_n));
    CompanionController& companion = app.companion();
    QTRY_VERIFY(companion.state() == CompanionState::notepad && companion.paperMode() == PaperMode::quickNotes);
    QTRY_VERIFY(static_cast<NotchOverlayPanel*>(companion.panel())->isKey());
    QTRY_VERIFY(app.companionPaper().view());
    QuickNotesPaperView* paper = app.companionPaper().view()->quickNotesPaper();
    QVERIFY(paper);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->bodyEditor()));
    QVERIFY(type(poster, "first"));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("first"));

    // Ctrl+N from the search: a new note, written in at once.
    paper->searchField()->setFocus();
    QVERIFY(poster.postChord({XK_Control_L}, XK_n));
    QTRY_COMPARE(notes.notes().size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->bodyEditor()));
    QVERIFY(type(poster, "two words"));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("two words"));
    // Ctrl+Backspace deletes a word of the text, not the note.
    QVERIFY(poster.postChord({XK_Control_L}, XK_BackSpace));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("two "));
    QCOMPARE(paper->list()->deleteButton()->accessibleName(), QStringLiteral("Delete note"));
    // Ctrl+Delete asks, as the button does; a second deletes.
    QVERIFY(poster.postChord({XK_Control_L}, XK_Delete));
    QTRY_COMPARE(paper->list()->deleteButton()->accessibleName(), QStringLiteral("Confirm delete note"));
    QCOMPARE(notes.notes().size(), 2);
    QVERIFY(poster.postChord({XK_Control_L}, XK_Delete));
    QTRY_COMPARE(notes.notes().size(), 1);
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("first"));

    // Shift+Tab from the search reaches New; Space presses it.
    paper->searchField()->setFocus();
    QVERIFY(poster.postChord({XK_Shift_L}, XK_Tab));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->newButton()));
    QVERIFY(poster.postChord({}, XK_space));
    QTRY_COMPARE(notes.notes().size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->bodyEditor()));
    QVERIFY(type(poster, "third"));
    QTRY_COMPARE(notes.selectedNote()->body, QStringLiteral("third"));
    // Tab from the search reaches the note's pin, then its delete button.
    paper->searchField()->setFocus();
    QVERIFY(poster.postChord({}, XK_Tab));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->list()->pinButton()));
    QVERIFY(poster.postChord({}, XK_Tab));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->list()->deleteButton()));
    QVERIFY(poster.postChord({}, XK_space));
    QTRY_COMPARE(paper->list()->deleteButton()->accessibleName(), QStringLiteral("Confirm delete note"));
    QVERIFY(poster.postChord({}, XK_space));
    QTRY_COMPARE(notes.notes().size(), 1);
    QCOMPARE(notes.notes().first().body, QStringLiteral("first"));
}

QTEST_MAIN(TestCompanionQuickNotes)
#include "tst_companion_quick_notes_x11.moc"
