// The buttons of the clipboard and shelf papers by keyboard alone, with keys
// typed through the X server into the companion's overlay: Tab goes round
// each paper (the recording switch, "Add Files…", "Clear"), never out of it,
// and Space or Enter on a button does what its click does, where Enter would
// otherwise act on the selected entry.

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "paper/paper_search_field.h"
#include "platform/x11_key_poster.h"
#include "support/named_keys.h"
#include "settings/app_settings.h"
#include "support/companion_x11_fixture.h"
#include "support/file_shelf_fixture.h"

#include <QAccessible>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// Tells when the file picker is asked for, and never answers.
class AskedPicker final : public FileShelfPicking
{
public:
    // The flag belongs to Papers, which declares it before shelfModel. Members are destroyed in
    // reverse order, so the reference stays valid for as long as the picker lives.
    explicit AskedPicker(bool& asked) : asked_(asked) {}
    // The callback is dropped without being called, so asking for files leaves the shelf as it
    // was.
    void chooseItems(std::function<void(QList<QUrl>)>) override { asked_ = true; }

private:
    bool& asked_;
};

// Sets up both papers over a fake clipboard history with one clip and a shelf with the given
// number of files. A test calls open() to bring up a paper with the keyboard in it, then type(),
// and reads the outcome from keyboardOn() and done(). The order of the members matters: clips is
// built from history, and shelfModel from the shelf's service and pickerAsked.
struct Papers : CompanionX11Fixture
{
    FakeClipboardHistorySource history;
    ClipboardHistoryModel clips{history, scheduler};
    FileShelfFixture shelf;
    bool pickerAsked = false;
    std::unique_ptr<FileShelfPaperModel> shelfModel;

    const int files;

    explicit Papers(int files) : files(files)
    {
        // Without a clip, Enter would have no entry to act on, and the row about Enter on the
        // switch would prove nothing.
        history.history.append(FakeClipboardHistorySource::entry(QStringLiteral("one clip")));
        QStringList names;
        for (int i = 0; i < files; ++i)
            names << QStringLiteral("file %1.pdf").arg(i);
        // The files have to be written before load() is called; for an empty shelf nothing is
        // written at all.
        if (files > 0)
            shelf.writeShelf(names);
        shelf.load();
        shelfModel = std::make_unique<FileShelfPaperModel>(
            *shelf.service, std::make_unique<AskedPicker>(pickerAsked),
            [](const QList<QUrl>&, std::function<void(bool)> shown) { shown(false); });
        // Set before the connection below is made, so only later changes, such as those from the
        // test's keys, pass through it to the history.
        settings.setClipboardRecording(ClipboardRecording::recording);
        // The history follows the setting, as the clipboard service does.
        QObject::connect(&settings, &AppSettings::clipboardRecordingChanged, &history, [this] {
            history.setStatus(ClipboardStatus::of(settings.clipboardRecording() == ClipboardRecording::paused
                                                      ? ClipboardStatus::Kind::paused
                                                      : ClipboardStatus::Kind::recording));
        });
        clipboard = &clips;
        fileShelf = shelfModel.get();
        make();
    }
    // paper and c are inherited, and base members outlive those of the derived class. Resetting
    // them here ends them while clips and shelfModel, which they were given by pointer, still
    // exist.
    ~Papers()
    {
        paper.reset();
        c.reset();
    }

    // Returns true only once the paper exists and has the keyboard: in the search field for the
    // clipboard, on the paper itself for the shelf. The rows count their Tabs from there. A name
    // other than "clipboard" opens the shelf.
    bool open(const QString& which)
    {
        if (which == u"clipboard") {
            c->openClipboardHistory();
            settle();
            return view() && view()->clipboardPaper() && waitForKeyboard(view()->clipboardPaper()->searchField());
        }
        c->togglePaper(PaperMode::fileShelf);
        settle();
        return view() && view()->fileShelfPaper() && waitForKeyboard(view()->fileShelfPaper());
    }
    // Types the keys ("Tab", "shift+Tab", "Return", "space") through the X server.
    bool type(const QStringList& keys)
    {
        X11KeyPoster poster;
        for (const QString& key : keys) {
            if (!postNamedKey(poster, key))
                return false;
            // A key posted to the X server comes back later as an event, so each one gets 60 ms of
            // running event loop before the next. Otherwise Enter could be sent before Space had
            // armed the Clear button.
            QTest::qWait(60);
            settle();
        }
        return true;
    }
    // What a screen reader calls the control with the keyboard.
    static QString keyboardOn()
    {
        // The result is empty when no widget has the focus or the focused one has no accessible
        // interface.
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* spoken = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        return spoken ? spoken->text(QAccessible::Name) : QString();
    }
    // What the keys did.
    QStringList done() const
    {
        // Entries are read from the resulting state and come in a fixed order, so a row's list can
        // be compared as a whole.
        QStringList out;
        if (settings.clipboardRecording() == ClipboardRecording::paused)
            out << QStringLiteral("paused");
        if (pickerAsked)
            out << QStringLiteral("picker");
        if (shelfModel->isConfirmingClear())
            out << QStringLiteral("clear armed");
        // An empty shelf counts as cleared only if it started with files and its service is ready;
        // a shelf that was empty from the start adds nothing.
        if (files > 0 && shelf.service->isReady() && shelf.service->items().isEmpty())
            out << QStringLiteral("cleared");
        // No row expects this entry, so a deleted clip fails whichever row caused it.
        if (history.countCalls(QStringLiteral("delete")) > 0)
            out << QStringLiteral("clip deleted");
        return out;
    }
};

} // namespace

class TestCompanionPaperButtonsKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabAndTheButtons_data();
    void tabAndTheButtons();
};

// The keys walk round a ring. The clipboard has two stops, the search field and the switch, so Tab
// and Shift+Tab both lead from the field to the switch. A shelf with files has three, the list,
// Add Files… and Clear, and an empty one loses Clear.
void TestCompanionPaperButtonsKeys::tabAndTheButtons_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("files");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("keyboardOn");
    QTest::addColumn<QStringList>("done");

    const QString search = QStringLiteral("Search clipboard history");
    QTest::newRow("clipboard: Tab reaches the recording switch")
        << "clipboard" << 0 << QStringList{"Tab"} << "Recording" << QStringList{};
    QTest::newRow("clipboard: Space on the switch pauses")
        << "clipboard" << 0 << QStringList{"Tab", "space"} << "Recording paused" << QStringList{"paused"};
    QTest::newRow("clipboard: Enter on the switch pauses, and uses no clip")
        << "clipboard" << 0 << QStringList{"Tab", "Return"} << "Recording paused" << QStringList{"paused"};
    QTest::newRow("clipboard: Tab goes round to the search field")
        << "clipboard" << 0 << QStringList{"Tab", "Tab"} << search << QStringList{};
    QTest::newRow("clipboard: Shift+Tab goes the other way")
        << "clipboard" << 0 << QStringList{"shift+Tab"} << "Recording" << QStringList{};
    QTest::newRow("shelf: Tab reaches Add Files…") << "shelf" << 2 << QStringList{"Tab"} << "Add Files…"
                                                   << QStringList{};
    // The empty name leaves the keyboard's place unchecked in this row.
    QTest::newRow("shelf: Enter on Add Files… asks for files")
        << "shelf" << 2 << QStringList{"Tab", "Return"} << QString() << QStringList{"picker"};
    QTest::newRow("shelf: then Clear") << "shelf" << 2 << QStringList{"Tab", "Tab"} << "Clear shelf"
                                       << QStringList{};
    QTest::newRow("shelf: Space on Clear arms it")
        << "shelf" << 2 << QStringList{"Tab", "Tab", "space"} << "Confirm clear shelf" << QStringList{"clear armed"};
    // The first press arms the button and the second clears. The emptied shelf has no Clear to
    // stay on, so the keyboard ends up on Add Files….
    QTest::newRow("shelf: Space, then Enter, clears")
        << "shelf" << 2 << QStringList{"Tab", "Tab", "space", "Return"} << "Add Files…" << QStringList{"cleared"};
    QTest::newRow("shelf: Tab goes round to the list")
        << "shelf" << 2 << QStringList{"Tab", "Tab", "Tab"} << "File shelf" << QStringList{};
    QTest::newRow("shelf: Shift+Tab goes the other way")
        << "shelf" << 2 << QStringList{"shift+Tab"} << "Clear shelf" << QStringList{};
    QTest::newRow("empty shelf: Tab reaches Add Files…, and no Clear")
        << "shelf" << 0 << QStringList{"Tab"} << "Add Files…" << QStringList{};
    QTest::newRow("empty shelf: Tab goes round") << "shelf" << 0 << QStringList{"Tab", "Tab"} << "File shelf"
                                                 << QStringList{};
}

void TestCompanionPaperButtonsKeys::tabAndTheButtons()
{
    QFETCH(QString, paper);
    QFETCH(int, files);
    QFETCH(QStringList, keys);
    QFETCH(QString, keyboardOn);
    QFETCH(QStringList, done);
    // The keys are posted through XTest, so without it the test is skipped instead of failing.
    if (!X11KeyPoster().isAvailable())
        QSKIP("needs the XTest extension");

    Papers f(files);
    QVERIFY(f.open(paper));
    // The server sends typed keys to the window with the X focus, so typing before the panel has
    // it would send them elsewhere.
    QTRY_VERIFY(f.panelHasXFocus());
    QVERIFY(f.type(keys));
    QTRY_COMPARE(f.done(), done);
    if (!keyboardOn.isEmpty()) {
        QTRY_COMPARE(Papers::keyboardOn(), keyboardOn);
        // Never out of the paper.
        QVERIFY(f.view()->isAncestorOf(QApplication::focusWidget()));
        // Still in the notepad state, so the keys haven't closed the paper.
        QVERIFY(f.c->state() == CompanionState::notepad);
    }
}

QTEST_MAIN(TestCompanionPaperButtonsKeys)
#include "tst_companion_paper_buttons_keys_x11.moc"
