// What the workspace does with clips, notes, shelf items and captures:
// copying and pasting clips with their notes, starring and deleting them,
// notes and scripts, shelf previews, and copying and saving captures.

#include "clipboard/paste_notes.h"
#include "support/notch_workspace_fixture.h"

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using K = OverlayKeyCommand::Kind;
using Tab = NotchWorkspaceTab;
using State = NotchWorkspaceState;
using Copy = ClipboardReturning::CopyResult;
using Paste = ClipboardReturning::PasteResult;

// Flattens a notice into one string so that a data row can state it: "-" for no notice, "copied: "
// plus the excerpt for a copied payload, and the name of the kind for the rest. "copied: alpha"
// therefore checks both the kind and the clip it speaks of.
QString noticeText(const std::optional<NotchWorkspaceNotice>& notice)
{
    if (!notice)
        return QStringLiteral("-");
    if (const auto* copied = notice->copiedPayload())
        return QStringLiteral("copied: ") + copied->excerpt;
    return caseName(notice->kind());
}

} // namespace

// The class has no data members, so tests share nothing through it; the slots that drive the
// workspace build a NotchWorkspaceFixture of their own. Qt Test runs a slot with a matching _data
// slot once per row, and a row's QFETCH names and types must agree with its addColumn calls.
class NotchWorkspaceOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clipDelivery_data();
    void clipDelivery();
    void aSecondPasteInPlaceIsDropped();
    void closingMidPasteWritesNoNote();
    void unstarringUnderTheFavoritesFilter_data();
    void unstarringUnderTheFavoritesFilter();
    void aFailedDeleteIsSaid_data();
    void aFailedDeleteIsSaid();
    void notesAndScripts();
    void shelfPreviews();
    void previewOfAFile_data();
    void previewOfAFile();
    void addingFiles_data();
    void addingFiles();
    void revealingAShelfItem_data();
    void revealingAShelfItem();
    void captures_data();
    void captures();
    void actionsOnItemsThatAreGone();
};

// The copy, check and paste columns are the scripted answers for the three stages of a delivery,
// and calls says how far the delivery should get. The answers travel as int and are cast back to
// their enums in clipDelivery().
void NotchWorkspaceOperationsTest::clipDelivery_data()
{
    QTest::addColumn<bool>("pastes");         // the Return setting
    QTest::addColumn<bool>("closesAfterCopy"); // the setting
    QTest::addColumn<QString>("how");         // a key, or the copyClip action
    QTest::addColumn<int>("copy");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("paste");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("note");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("notice");

    // The three lists are prefixes of one sequence, copy, then check, then paste, so a row's list
    // shows the stage at which its delivery has to stop.
    const QStringList copied{"copy:alpha"};
    const QStringList checked{"copy:alpha", "check"};
    const QStringList pasted{"copy:alpha", "check", "paste"};
    // Serves as the good answer for both check and paste. In rows whose calls end at "copy:alpha"
    // it is only a filler, because neither stage is reached.
    const int ok = int(Paste::pasted);
    const auto E = State::expanded;
    const auto C = State::compact; // closed, with a notice
    const auto R = State::resting;
    // Once the workspace has closed, the message is carried by a notice with the clip's excerpt,
    // so the tab's note stays empty. The rows that stay open are the other way round: a note and
    // no notice.
    QTest::newRow("Return copies and closes") << false << true << "enter" << int(Copy::copied) << ok << ok << copied
                                              << "" << C << "copied: alpha";
    QTest::newRow("Return copies, kept open by the setting")
        << false << false << "enter" << int(Copy::copied) << ok << ok << copied << PasteNotes::copied() << E << "-";
    QTest::newRow("Shift+Return never closes on a copy")
        << false << true << "shiftEnter" << int(Copy::copied) << ok << ok << copied << PasteNotes::copied() << E
        << "-";
    // The Return setting is paste here, yet the calls must end at the copy: the action does not
    // follow the setting that the keys obey.
    QTest::newRow("copyClip only copies where Return pastes")
        << true << false << "copyClip" << int(Copy::copied) << ok << ok << copied << PasteNotes::copied() << E << "-";
    // Success after closing leaves nothing behind, neither note nor notice, which is why the state
    // is resting and not compact.
    QTest::newRow("Return pastes after closing") << true << true << "enter" << int(Copy::copied) << ok << ok << pasted
                                                 << "" << R << "-";
    // The check passed and the workspace has already closed when the keystroke fails, so the tab
    // can no longer tell the user. The notice reports what did work: the clip is on the clipboard.
    QTest::newRow("a paste that fails after closing says it is copied")
        << true << true << "enter" << int(Copy::copied) << ok << int(Paste::keystrokeFailed) << pasted << "" << C
        << "copied: alpha";
    QTest::newRow("Shift+Return pastes and stays")
        << true << true << "shiftEnter" << int(Copy::copied) << ok << ok << pasted << PasteNotes::pastedKeepingOpen()
        << E << "-";
    // The same failure with the workspace still open goes into the tab's note instead. The
    // sentence is spelled out here, so a change of its wording makes this row fail.
    QTest::newRow("Shift+Return, the keys not posted")
        << true << true << "shiftEnter" << int(Copy::copied) << ok << int(Paste::keystrokeFailed) << pasted
        << "Copied! I couldn't paste — press Ctrl+V." << E << "-";
    // These refusals come from the check, which runs before closing. Even plain Return then leaves
    // the workspace expanded with the reason in its note, and no paste may be logged. The number
    // in the row's name is the enum value that was refused.
    for (const Paste refused :
         {Paste::needsAccessibility, Paste::noTarget, Paste::targetClosed, Paste::otherAppInFront, Paste::secureInput})
        QTest::addRow("refused before closing: %d", int(refused))
            << true << true << "enter" << int(Copy::copied) << int(refused) << ok << checked
            << PasteNotes::pasteFailure(refused) << E << "-";
    // A failed copy is logged like any other, but it has to end the delivery: although Return is
    // set to paste, no check follows.
    QTest::newRow("a missing payload") << true << true << "enter" << int(Copy::missingPayload) << ok << ok << copied
                                       << "That clip's content is missing, so I removed it." << E << "-";
    QTest::newRow("the clipboard refused it") << false << true << "enter" << int(Copy::writeFailed) << ok << ok
                                              << copied << "I couldn't put that on the clipboard. Please try again."
                                              << E << "-";
    QTest::newRow("an unreadable clip") << false << true << "copyClip" << int(Copy::unreadable) << ok << ok << copied
                                        << "I couldn't read that clip from the history." << E << "-";
}

// Sends one clip through copy, check and paste with scripted answers, then compares the calls made
// and everything the user would see. The settings and answers are in place before the key is sent,
// since the copy and the check use them at once.
void NotchWorkspaceOperationsTest::clipDelivery()
{
    QFETCH(bool, pastes);
    QFETCH(bool, closesAfterCopy);
    QFETCH(QString, how);
    QFETCH(int, copy);
    QFETCH(int, check);
    QFETCH(int, paste);
    QFETCH(QStringList, calls);
    QFETCH(QString, note);
    QFETCH(State, state);
    QFETCH(QString, notice);

    NotchWorkspaceFixture f;
    f.settings.setClipboardReturnAction(pastes ? ClipboardReturnAction::paste : ClipboardReturnAction::copy);
    f.settings.setClipboardClosesAfterCopy(closesAfterCopy);
    f.returning.copyResult = Copy(copy);
    f.returning.checkResult = Paste(check);
    f.returning.pasteResult = Paste(paste);
    f.expand(Tab::clipboard);
    // Both logs are cleared after opening, so that only calls caused by the key or the action are
    // compared below.
    f.returning.log.clear();
    f.log.clear();

    if (how == "copyClip")
        f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::copyClip, f.clip("alpha")));
    else
        QVERIFY(f.key(how == "enter" ? K::confirm : K::confirmKeepingOpen));
    // The keys go 150 ms after the workspace let go of the keyboard.
    f.scheduler.advance(149ms);
    // The clock has stopped 1 ms short of the delay, so a paste logged by now came too early. The
    // next 1 ms completes the 150, and the further 150 ms leaves room for what follows the
    // keystroke before the results are compared.
    QVERIFY(!f.returning.log.contains("paste"));
    f.scheduler.advance(1ms);
    f.scheduler.advance(150ms);
    QCOMPARE(f.returning.log, calls);
    QCOMPARE(f.note(Tab::clipboard), note);
    QCOMPARE(f.model().state(), state);
    QCOMPARE(noticeText(f.model().notice()), notice);
    if (calls.contains("paste")) {
        // Comparing the whole list checks two things at once: there was exactly one paste, and it
        // went to the target the fixture supplies.
        QCOMPARE(f.returning.pastedInto, QList<std::optional<PasteTarget>>{f.returning.target});
        // In place, the keyboard goes to the app and comes back.
        if (state == State::expanded)
            QCOMPARE(f.log, (QStringList{"giveBackFocus", "takeFocus"}));
    }
}

// Starts a second in-place paste while the first still waits for its keystroke. The second clip is
// copied and checked as usual, but it must not lead to a second keystroke.
void NotchWorkspaceOperationsTest::aSecondPasteInPlaceIsDropped()
{
    NotchWorkspaceFixture f;
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    f.expand(Tab::clipboard);
    f.returning.log.clear();
    QVERIFY(f.key(K::confirmKeepingOpen));
    // At 50 ms the first keystroke is still 100 ms away, so the next Shift+Return falls inside the
    // wait. The full second afterwards outlasts both delays, so a second paste would have shown up
    // in the log.
    f.scheduler.advance(50ms);
    QVERIFY(f.key(K::moveDown));
    QVERIFY(f.key(K::confirmKeepingOpen));
    f.scheduler.advance(1s);
    // Both clips went onto the clipboard; only the first was pasted.
    QCOMPARE(f.returning.log, (QStringList{"copy:alpha", "check", "copy:beta", "check", "paste"}));
    QCOMPARE(f.note(Tab::clipboard), PasteNotes::pastedKeepingOpen());
    QVERIFY(!f.c->isPastingInPlace());
}

// Closes the workspace between the start of an in-place paste and its keystroke. The paste must go
// through, but nothing meant for an open workspace may follow it.
void NotchWorkspaceOperationsTest::closingMidPasteWritesNoNote()
{
    NotchWorkspaceFixture f;
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    f.expand(Tab::clipboard);
    f.log.clear();
    QVERIFY(f.key(K::confirmKeepingOpen));
    // 100 ms lies inside the 150 ms wait, so the workspace closes with the keystroke still
    // pending.
    f.scheduler.advance(100ms);
    f.c->collapseIfShowing();
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.log.count("paste"), 1); // the paste still happens
    QVERIFY(f.c->toolNotes().isEmpty());
    // An in-place paste begins with giveBackFocus and, if the workspace stays open, ends with
    // takeFocus. Here a second giveBackFocus stands in its place; a takeFocus would pull the
    // keyboard away from the app the user went back to.
    QCOMPARE(f.log, (QStringList{"giveBackFocus", "giveBackFocus"})); // and the keyboard is not taken back
    QVERIFY(!f.c->isPastingInPlace());
}

void NotchWorkspaceOperationsTest::unstarringUnderTheFavoritesFilter_data()
{
    QTest::addColumn<ClipboardFilter>("filter");
    QTest::addColumn<QString>("selectedAfter");

    QTest::newRow("favorites: the selection moves on") << ClipboardFilter::favorites << "gamma";
    QTest::newRow("all: the selection stays") << ClipboardFilter::all << "beta";
}

// Unstars the selected clip with the key. Under the favorites filter the clip drops out of the
// list, so the selection needs a new home; under all it stays listed and selected.
void NotchWorkspaceOperationsTest::unstarringUnderTheFavoritesFilter()
{
    QFETCH(ClipboardFilter, filter);
    QFETCH(QString, selectedAfter);

    NotchWorkspaceFixture f;
    // Every clip but alpha is starred, so the favorites list begins with beta and gamma follows
    // it. Unstarring beta then has a definite successor.
    for (ClipEntry& entry : f.source.history)
        entry.isFavorite = entry.preview != "alpha";
    f.expand(Tab::clipboard);
    f.c->perform(NotchWorkspaceAction::filterClips(filter));
    const QList<QUuid> ids = f.c->visibleItems(Tab::clipboard);
    f.model().selectItem(Tab::clipboard, f.clip("beta"));
    QVERIFY(f.key(K::toggleFavorite));
    // The selection is read in two ways: here resolved against the clips now visible, and further
    // down as stored in the model. Both must name the same clip, so an outdated stored ID cannot
    // go unnoticed behind a resolved one.
    const std::optional<QUuid> selected = f.model().selectedItem(Tab::clipboard, f.c->visibleItems(Tab::clipboard));
    QVERIFY(selected);
    QCOMPARE(f.c->clipWithID(*selected)->preview, selectedAfter);
    QCOMPARE(f.model().selection().value(Tab::clipboard), f.clip(selectedAfter));
    QVERIFY(!ids.isEmpty());
}

void NotchWorkspaceOperationsTest::aFailedDeleteIsSaid_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("listed");

    QTest::newRow("deleted") << false << "" << 3;
    QTest::newRow("the store refused") << true << "I couldn't delete that." << 4;
}

// The list has to agree with the store. Of four clips, three are left after a delete; when the
// store refuses, all four stay listed and the note says so.
void NotchWorkspaceOperationsTest::aFailedDeleteIsSaid()
{
    QFETCH(bool, fails);
    QFETCH(QString, note);
    QFETCH(int, listed);

    NotchWorkspaceFixture f;
    // Naming an operation in failing makes the source refuse it, so the controller meets the error
    // on its ordinary path.
    if (fails)
        f.source.failing << "delete";
    f.expand(Tab::clipboard);
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::deleteClip, f.clip("beta")));
    QCOMPARE(f.note(Tab::clipboard), note);
    QCOMPARE(f.clipboard.results().size(), listed);
}

void NotchWorkspaceOperationsTest::notesAndScripts()
{
    NotchWorkspaceFixture f;
    // Takes the service as a parameter because notes and scripts are both kept by a
    // QuickNotesService, so one helper fills either. The result of newNote() is used unchecked, so
    // a service that cannot create a note would break the test here.
    const auto write = [&](QuickNotesService& service, const QString& title, const QString& body) {
        const QUuid id = service.newNote()->id;
        service.setTitle(id, title);
        service.setBody(id, body);
        return id;
    };
    const QUuid apples = write(f.notes, "apples", "red");
    const QUuid pears = write(f.notes, "pears", "green");
    const QUuid apricots = write(f.notes, "apricots", "orange");
    const QUuid script = write(f.scripts, "Talk", "Hello everyone");
    f.settleNotes();

    // Deleting the selected note of a search selects the first still found.
    f.expand(Tab::notes);
    // "ap" finds apples and apricots but not pears. With apricots deleted, apples is the only
    // match left, so selecting pears would show that the search had been ignored.
    f.model().setNoteQuery("ap");
    f.model().selectItem(Tab::notes, apricots);
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::deleteNote, apricots));
    f.settleNotes();
    // The service and the workspace model each hold a selection, and the two must move together
    // after the delete.
    QCOMPARE(f.notes.selectedID(), std::optional(apples));
    QCOMPARE(f.model().selection().value(Tab::notes), apples);
    QVERIFY(f.notes.note(pears));

    // A script plays from the notes tab too; the prompter's answer is shown.
    QStringList played;
    // The returned value is the prompter's answer: a string is a reason not to play, nullopt means
    // it plays. The first call refuses and the second accepts, so one script covers both outcomes.
    f.c->playScript = [&](const QString& text) {
        played << text;
        return played.size() == 1 ? std::optional<QString>("This script has no words to read yet.") : std::nullopt;
    };
    // The notes tab is showing, yet the ID belongs to the scripts and the refusal is filed under
    // the prompter tab. What is passed on is the body alone, without the title "Talk".
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::playScript, script));
    QCOMPARE(played, QStringList{"Hello everyone"});
    QCOMPARE(f.note(Tab::prompter), "This script has no words to read yet.");
    QCOMPARE(f.model().state(), State::expanded);
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::playScript, script));
    QCOMPARE(f.model().state(), State::resting); // it plays: the workspace goes
    f.frames();

    // On the prompter tab the note actions work on the scripts.
    f.expand(Tab::prompter);
    f.settleNotes();
    // A new note has no ID to tell where it belongs, so the tab decides. The scripts go from one
    // to two, and the new one becomes the selection in both the service and the model.
    f.c->perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::newNote));
    QCOMPARE(f.scripts.notes().size(), 2);
    QCOMPARE(f.model().selection().value(Tab::prompter), *f.scripts.selectedID());
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::deleteNote, script));
    f.settleNotes();
    QVERIFY(!f.scripts.note(script));
    // Three notes were written and one was deleted in the search, so two must remain: neither the
    // new script nor the deleted one touched the notes.
    QCOMPARE(f.notes.notes().size(), 2);
}

void NotchWorkspaceOperationsTest::shelfPreviews()
{
    NotchWorkspaceFixture f;
    QList<std::pair<QUrl, std::function<void(QImage)>>> asked;
    // Keeps each request with its callback instead of answering it, so the test decides when a
    // preview finishes and with what image.
    f.c->makeShelfThumbnail = [&](const QUrl& file, std::function<void(QImage)> done) {
        asked.append({file, std::move(done)});
    };
    const QList<FileShelfItem> items = f.shelfFiles.add({"a.png", "b.png", "c.png"}).added;
    const QUuid a = items[0].id;
    const QUuid b = items[1].id;
    // Only whether an image is null matters to this test, so the pixels are left unset.
    QImage picture(4, 4, QImage::Format_RGB32);

    // One preview at a time per item.
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadShelfThumbnail, a));
    // The request may arrive only after the event loop has turned, hence the waiting form of the
    // comparison.
    QTRY_COMPARE(asked.size(), 1);
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadShelfThumbnail, a));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].first.fileName(), "a.png");
    // The request is taken off the list as it is answered, so the list is empty again and the next
    // size of 1 stands for a new request.
    asked.takeFirst().second(picture);
    QVERIFY(f.c->shelfThumbnails().contains(a));

    // A failed preview is tried again next time.
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadShelfThumbnail, b));
    QTRY_COMPARE(asked.size(), 1);
    // A null image means failure. It must not be stored, and it must also end the pending state of
    // the item, or the next request for b would never be made.
    asked.takeFirst().second(QImage());
    QVERIFY(!f.c->shelfThumbnails().contains(b));
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::loadShelfThumbnail, b));
    QTRY_COMPARE(asked.size(), 1);

    // An item taken off the shelf meanwhile gets no preview, and an older
    // preview of one that left goes too.
    bool removed = false;
    // At this point a has a stored preview and b has a request still open, so the two removals
    // cover both cases. The picture for b is delivered only after its removal is confirmed, and
    // the empty map at the end proves that it was dropped and that a's preview went too.
    f.shelf->removeItem(b, [&] { removed = true; });
    f.shelf->removeItem(a, [] {});
    QTRY_VERIFY(removed);
    asked.takeFirst().second(picture);
    QVERIFY(f.c->shelfThumbnails().isEmpty());
}

void NotchWorkspaceOperationsTest::previewOfAFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("preview"); // 0 × 0: none

    // The 1000 × 500 source keeps its 2:1 shape: a width of 168 gives a height of 84.
    QTest::newRow("a picture, made small") << "wide.png" << QSize(168, 84);
    QTest::newRow("a picture too large to decode") << "huge.png" << QSize(0, 0);
    // The name ends in .png, but reading the link to its end would never finish. The preview has
    // to give up by itself, or this row hangs.
    QTest::newRow("a link to an endless device") << "zero.png" << QSize(0, 0);
    QTest::newRow("text") << "notes.txt" << QSize(0, 0);
    QTest::newRow("a file that is not there") << "gone.png" << QSize(0, 0);
}

// Calls the static shelfPreview() on real files in a temporary folder, so no controller or fixture
// is needed.
void NotchWorkspaceOperationsTest::previewOfAFile()
{
    QFETCH(QString, file);
    QFETCH(QSize, preview);

    QTemporaryDir dir;
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QVERIFY(wide.save(dir.filePath("wide.png")));
    // Built only for its own row, because at one bit per pixel the image still takes 50 MB in
    // memory before it is saved.
    if (file == "huge.png") {
        // A few kilobytes that claim 400 million pixels.
        QImage huge(20000, 20000, QImage::Format_Mono);
        huge.fill(0);
        QVERIFY(huge.save(dir.filePath("huge.png")));
    }
    QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.png")));
    QFile text(dir.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("hello") == 5);
    text.close();

    const QImage image = NotchWorkspaceController::shelfPreview(QUrl::fromLocalFile(dir.filePath(file)));
    // A null QImage has the size 0 × 0, so one comparison covers the scaled picture and each
    // refusal alike. For "gone.png" nothing was ever written to the folder.
    QCOMPARE(image.size(), preview);
}

void NotchWorkspaceOperationsTest::addingFiles_data()
{
    QTest::addColumn<int>("onShelf");
    // Counts how often the picker was opened, not how many files were chosen.
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("note");

    QTest::newRow("room: the picker, then the shelf") << 3 << 1 << "";
    QTest::newRow("full: no picker") << 50 << 0 << "The shelf is full (50 items). Remove some to make room.";
}

// A full shelf has to be noticed before the picker opens, so that nobody chooses files that cannot
// be added. With 50 items the picker is not asked at all and the note gives the reason.
void NotchWorkspaceOperationsTest::addingFiles()
{
    QFETCH(int, onShelf);
    QFETCH(int, picked);
    QFETCH(QString, note);

    NotchWorkspaceFixture f;
    QStringList names;
    for (int i = 0; i < onShelf; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    f.shelfFiles.add(names);
    f.expand(Tab::shelf);
    f.c->perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::addFiles));
    QCOMPARE(f.picker->asked, picked);
    QCOMPARE(f.note(Tab::shelf), note);
    // Whether files were chosen or not, the shelf shows.
    QTRY_COMPARE(f.model().state(), State::expanded);
    QCOMPARE(f.model().tab(), Tab::shelf);
}

void NotchWorkspaceOperationsTest::revealingAShelfItem_data()
{
    QTest::addColumn<bool>("missing");     // the file is gone
    QTest::addColumn<bool>("shows");       // a file manager shows what is revealed
    QTest::addColumn<bool>("stays");       // the workspace stays open
    QTest::addColumn<QString>("note");
    QTest::newRow("shown: the workspace makes way") << false << true << false << "";
    QTest::newRow("no file manager: it stays and says why")
        << false << false << true << FileShelfPaperModel::cannotShowMessage("a.pdf");
    // A file manager is available in this row, so the missing file alone must keep the workspace
    // open.
    QTest::newRow("missing: it stays and says so")
        << true << true << true << FileShelfPaperModel::cannotOpenMessage("a.pdf");
}

// Only a file shown in the file manager closes the workspace; otherwise the
// shelf tab tells why nothing opened, and only a missing file is marked.
void NotchWorkspaceOperationsTest::revealingAShelfItem()
{
    QFETCH(bool, missing);
    QFETCH(bool, shows);
    QFETCH(bool, stays);
    QFETCH(QString, note);
    NotchWorkspaceFixture f;
    const QUuid a = f.shelfFiles.add({"a.pdf"}).added.first().id;
    // The item stays on the shelf while its file can no longer be found, which is the case the
    // missing column describes.
    if (missing)
        f.shelfFiles.bookmarks->remove("a.pdf");
    f.revealShows = shows;
    f.expand(Tab::shelf);
    f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::openShelfItem, a));
    // Answered once it closes or has its say.
    QTRY_VERIFY(f.shelf->note() || f.model().state() != State::expanded);
    f.frames();
    // A missing file must never reach the file manager. Without a file manager the attempt is
    // still made once, and its failure leads to the note.
    QCOMPARE(f.revealed.size(), missing ? 0 : 1);
    QCOMPARE(f.model().state(), stays ? State::expanded : State::resting);
    QCOMPARE(f.c->data().toolNotes.value(Tab::shelf), note);
    QCOMPARE(f.shelf->unavailableIDs().contains(a), missing);
}

// The meaning of outcome depends on the action. For copies it is "ok" or "failed", the clipboard's
// answer; for saves it is "saved", "cancelled", "diskFull" or "folderGone", the saver's result.
void NotchWorkspaceOperationsTest::captures_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("notice");

    QTest::newRow("copied: closes and says how to paste")
        << "copy" << true << "ok" << State::compact << "" << "copied: Screenshot · press Ctrl+V to paste";
    QTest::newRow("not copied: stays and says so")
        << "copy" << true << "failed" << State::expanded << "I couldn't copy it — try Copy again." << "-";
    // The outcome is "ok" because the clipboard would accept anything. The failure has to come
    // from the empty picture itself, before anything is handed over.
    QTest::newRow("no picture to copy: says it could not")
        << "copyWithoutPicture" << true << "ok" << State::expanded << "I couldn't copy it — try Copy again." << "-";
    QTest::newRow("saved while open") << "save" << true << "saved" << State::expanded
                                      << "Saved as \u201CScreenshot.png\u201D." << "-";
    QTest::newRow("save panel cancelled") << "save" << true << "cancelled" << State::expanded << "Not saved." << "-";
    // A save that works while the workspace is closed stays silent, whereas a failed one must open
    // the workspace, since its note would otherwise go unseen.
    QTest::newRow("saved while closed: nothing to say") << "save" << false << "saved" << State::resting << "" << "-";
    QTest::newRow("a failed save while closed opens beside the capture")
        << "save" << false << "diskFull" << State::expanded << "There isn't enough disk space to save it." << "-";
    QTest::newRow("a failed save into a folder that went away")
        << "save" << false << "folderGone" << State::expanded
        << "Your screenshot folder isn't available. Choose it again in Settings." << "-";
}

// Runs a copy or a save of the second of two captures, delivers the scripted outcome by hand, and
// then compares state, note and notice.
void NotchWorkspaceOperationsTest::captures()
{
    QFETCH(QString, action);
    QFETCH(bool, open);
    QFETCH(QString, outcome);
    QFETCH(State, state);
    QFETCH(QString, note);
    QFETCH(QString, notice);

    NotchWorkspaceFixture f;
    CapturedScreenshot taken = NotchWorkspaceFixture::shot();
    // The picture is removed before the capture is added, so the list holds the entry without it
    // from the start.
    if (action == "copyWithoutPicture")
        taken.png.clear();
    f.captures.add(NotchWorkspaceFixture::shot());
    f.captures.add(taken);
    if (open)
        f.expand(Tab::captures);
    if (action.startsWith("copy")) {
        f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::copyCapture, taken.id));
        // A clipboard that takes whatever it is given.
        if (!f.shotClipboard.pending.isEmpty())
            f.shotClipboard.finish(outcome == "ok");
    } else {
        f.c->perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::saveCapture, taken.id));
        // Exactly one save was requested, with the location from the settings and a null suffix.
        // This is checked before an outcome is delivered, so it concerns the request alone.
        QCOMPARE(f.saver.locations, QList<ScreenshotSaveLocation>{f.settings.screenshotSaveLocation()});
        QCOMPARE(f.saver.suffixes, QList<QString>{QString()});
        if (outcome == "saved")
            f.saver.finish(ScreenshotSaveResult::saved("/home/u/Pictures/Screenshot.png"));
        else if (outcome == "cancelled")
            f.saver.finish(ScreenshotSaveResult::cancelled());
        else
            f.saver.finish(ScreenshotSaveResult::failure(outcome == "diskFull" ? ScreenshotSaveError::diskFull
                                                                               : ScreenshotSaveError::folderUnavailable));
    }
    QCOMPARE(f.model().state(), state);
    QCOMPARE(f.note(Tab::captures), note);
    QCOMPARE(noticeText(f.model().notice()), notice);
    if (state == State::expanded) {
        QCOMPARE(f.model().tab(), Tab::captures);
        // The capture's own ID is also the default, so having no stored selection passes too; only
        // a selection of the other capture fails.
        QCOMPARE(f.model().selection().value(Tab::captures, taken.id), taken.id);
    }
}

// An item can vanish between being shown and being acted on. An action with an ID that nothing has
// must then do nothing: no call, no note, no change of state.
void NotchWorkspaceOperationsTest::actionsOnItemsThatAreGone()
{
    NotchWorkspaceFixture f;
    f.expand(Tab::clipboard);
    f.returning.log.clear();
    f.log.clear();
    const QUuid gone = QUuid::createUuid();
    using A = NotchWorkspaceAction::Kind;
    // All kinds run in the same open workspace with the same unknown ID, so the checks below hold
    // for the whole series; a failure does not tell which kind caused it.
    for (const A kind : {A::useClip, A::copyClip, A::toggleClipPin, A::toggleClipFavorite, A::deleteClip,
                         A::deleteNote, A::playScript, A::openShelfItem, A::removeShelfItem, A::loadShelfThumbnail,
                         A::copyCapture, A::saveCapture, A::editCapture, A::removeCapture, A::dragOut})
        f.c->perform(NotchWorkspaceAction::about(kind, gone));
    // Gives delayed note work time to finish, so a late effect would still be seen by the checks.
    f.settleNotes();
    QVERIFY(f.returning.log.isEmpty());
    QCOMPARE(f.log, QStringList());
    QVERIFY(f.saver.pending.isEmpty());
    QVERIFY(f.shotClipboard.payloads.isEmpty());
    QCOMPARE(f.model().state(), State::expanded);
    QVERIFY(f.c->toolNotes().isEmpty());
}

// Supplies main() with a Qt application and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file; without it the meta-object code would not
// be linked in.
QTEST_MAIN(NotchWorkspaceOperationsTest)
#include "tst_notch_workspace_controller_operations.moc"
