// What a screen reader finds on each of Pindle's surfaces, shown on a real
// display with the desktop's accessibility bus on: the surface's accessible
// tree is walked from its window, and each control the table names must be
// there, showing, with its role, its actions (what AT-SPI's Press and Toggle
// reach, and the named ones such as "Pin") and, for a switch, whether it is
// ticked. A surface is one row of the table: its opener and the controls it
// must offer. A second table does each named action and checks that it did
// what the control's click or menu item does.

#include "app/app_delegate.h"
#include "app/menu_bar_menu.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "coordinator_fixture.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "support/agent_sessions.h"
#include "support/fake_scheduler.h"
#include "support/file_shelf_fixture.h"
#include "support/notch_view_fixture.h"
#include "support/notch_tool_view_fixture.h"
#include "windows/settings_fixture.h"
#include "windows/settings_view.h"
#include "windows/settings_window_controller.h"

#include <QtTest>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace pindle;
using namespace pindle::testing;

namespace {

// The tables' short words for the two common actions. actionsOf turns Qt's names into these when
// it reads a control, and actionName turns them back before an action is done, so a change here
// has to suit both.
constexpr auto press = "press";
constexpr auto toggle = "toggle";
// Other actions are named as readers offer them ("Pin", "Delete Note").

// A control as the table expects it. `checked` is set for a switch: it must
// say it can be ticked, and whether it is. A name that ends in ", …" (a
// clip's, whose age changes) is the start of the control's.
struct Control
{
    QString name;
    QAccessible::Role role;
    // Compared as a whole list, so order and repeats count: the clipboard paper's clip must offer
    // "Copy" twice and in first place, and one extra action fails the row.
    QStringList actions; // "press", "toggle", or a named action
    // Left empty, it is a check too: the control must then not say that it can be ticked.
    std::optional<bool> checked;
};

bool isNamed(QAccessibleInterface* node, const QString& name)
{
    const QString text = node->text(QAccessible::Name);
    // Only the ellipsis is cut off, so the comma and space still have to match: "Text, one clip,
    // …" accepts a name that starts with "Text, one clip, ". "Add Files…" has no comma before its
    // ellipsis and is compared in full.
    if (name.endsWith(QStringLiteral(", \u2026")))
        return text.startsWith(name.chopped(1));
    return text == name;
}

// A surface on screen with whatever keeps it alive.
class OpenSurface
{
public:
    // The tests hold a surface through a pointer to this base, so deleting one must reach the
    // derived class and the fixtures it owns.
    virtual ~OpenSurface() = default;
    // Borrowed: the window belongs to the surface and goes when the surface does.
    virtual QWidget* window() = 0;
    // What was done since it opened, as the action table names it.
    virtual QStringList effects() { return {}; }
};

struct Surface
{
    // Names the test row, and is also the key by which the action table finds its surface.
    // Renaming one here means renaming it there.
    const char* name;
    // Builds the surface when called, so nothing is opened while the table is made and each test
    // row gets a fresh one that no earlier action has touched.
    std::function<std::unique_ptr<OpenSurface>()> open;
    QList<Control> controls;
};

// Each call makes a new id, so two notes with the same title are still different notes.
QuickNote note(const QString& title, const QString& body, bool pinned = false)
{
    QuickNote out;
    out.id = QUuid::createUuid();
    out.title = title;
    out.body = body;
    out.isPinned = pinned;
    return out;
}

class SettingsSurface final : public OpenSurface
{
public:
    explicit SettingsSurface(SettingsTab tab) { f.app().showSettings(tab); }
    // The body runs before the fixture is destroyed, so the window is closed while the app that
    // owns it still exists.
    ~SettingsSurface() override { f.app().settingsWindow()->window()->close(); }
    QWidget* window() override { return f.app().settingsWindow()->window(); }

private:
    SettingsFixture f;
};

class ClipboardPaperSurface final : public OpenSurface
{
public:
    ClipboardPaperSurface()
    {
        // The clip is put into the source before the model refreshes and the view is shown, so the
        // row is there when the tree is first walked.
        service.history.append(FakeClipboardHistorySource::entry(QStringLiteral("one clip"), ClipKind::text, 0));
        model.refresh();
        ClipboardPaperActions actions;
        // The two callbacks log different words, so a test can tell which of them a "Copy"
        // reached. The action table expects "use one clip" on this paper, which is this one.
        actions.primary = [this](const ClipEntry& entry) { done << "use " + entry.preview; };
        actions.copy = [this](const ClipEntry& entry) { done << "copy " + entry.preview; };
        actions.togglePause = [this] { done << QStringLiteral("pause"); };
        view.setActions(actions);
        view.resize(400, 480);
        view.show();
    }
    QWidget* window() override { return &view; }
    // What the host was asked, then what became of the clip.
    QStringList effects() override
    {
        // Callbacks only tell what the host was asked. Pinning, starring and deleting change the
        // source or the model instead, so those are read from their state, after the logged
        // requests and in a fixed order that the action table's lists must follow.
        QStringList out = done;
        // Found by its text, since the id that the entry was made with is not kept here.
        const auto clip = std::find_if(service.history.cbegin(), service.history.cend(),
                                       [](const ClipEntry& entry) { return entry.preview == u"one clip"; });
        // A deleted clip has no state left to read, so this returns before the iterator is used
        // below.
        if (clip == service.history.cend())
            return out << QStringLiteral("deleted");
        if (clip->isPinned)
            out << QStringLiteral("pinned");
        if (clip->isFavorite)
            out << QStringLiteral("starred");
        // One "Delete" only marks the clip as waiting to be deleted; a second one removes it and
        // ends in the branch above. The two cases are told apart as "delete armed" and "deleted".
        if (model.pendingDeletionID() == clip->id)
            out << QStringLiteral("delete armed");
        return out;
    }

private:
    // Members are built in this order and destroyed in reverse. The model takes the source and the
    // scheduler, and the view takes the model, so each must stay below what it is given.
    FakeClipboardHistorySource service;
    FakeScheduler scheduler;
    ClipboardHistoryModel model{service, scheduler};
    ClipboardPaperView view{model, scheduler, scheduler.wallClock()};
    QStringList done;
};

class ShelfPaperSurface final : public OpenSurface
{
public:
    ShelfPaperSurface()
    {
        // The file list is written first and then loaded, so the service starts out with one file
        // on its shelf.
        shelf.writeShelf({QStringLiteral("report.pdf")});
        shelf.load();
        FileShelfPaperActions actions;
        actions.addFiles = [this] { done << QStringLiteral("add"); };
        actions.reveal = [this](const FileShelfItem& item) { done << "reveal " + item.name; };
        // Only the request is logged. The file stays on the shelf, so these effects say that the
        // host was asked, not that the shelf changed.
        actions.remove = [this](const FileShelfItem& item) { done << "remove " + item.name; };
        actions.clear = [this] { done << QStringLiteral("clear"); };
        view.setActions(actions);
        view.resize(400, 480);
        view.show();
    }
    QWidget* window() override { return &view; }
    QStringList effects() override { return done; }

private:
    class NoPicker final : public FileShelfPicking
    {
    public:
        // Answers at once with no files, so no file dialog can open and hold up the test.
        void chooseItems(std::function<void(QList<QUrl>)> chosen) override { chosen({}); }
    };
    FileShelfFixture shelf;
    // The last argument answers that the files were shown without opening a file manager on the
    // test's desktop.
    FileShelfPaperModel model{*shelf.service, std::make_unique<NoPicker>(),
                              [](const QList<QUrl>&, std::function<void(bool)> shown) { shown(true); }};
    FileShelfPaperView view{model};
    QStringList done;
};

// The workspace open on a tab, over a paused history of one clip and a
// shelf of one file; the actions it sends are its effects.
class WorkspaceSurface final : public OpenSurface
{
public:
    explicit WorkspaceSurface(NotchWorkspaceTab tab)
    {
        // The data is filled in before the tab is opened, so the workspace has its paused state,
        // its clip and its file from the start.
        f.data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::paused);
        f.data.clips = {FakeClipboardHistorySource::entry(QStringLiteral("one clip"), ClipKind::text, 0)};
        FileShelfItem file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("report.pdf");
        f.data.shelf = {file};
        f.open(tab);
    }
    QWidget* window() override { return &f.window; }
    QStringList effects() override
    {
        using Kind = NotchWorkspaceAction::Kind;
        QStringList out;
        // as_const keeps the loop from detaching, and so copying, the shared list.
        for (const NotchWorkspaceAction& action : std::as_const(f.performed)) {
            switch (action.kind) {
            case Kind::copyClip: out << QStringLiteral("copy clip"); break;
            case Kind::toggleClipPin: out << QStringLiteral("pin clip"); break;
            case Kind::toggleClipFavorite: out << QStringLiteral("star clip"); break;
            case Kind::deleteClip: out << QStringLiteral("delete clip"); break;
            case Kind::resumeClipRecording: out << QStringLiteral("resume recording"); break;
            case Kind::openShelfItem: out << QStringLiteral("show file"); break;
            case Kind::removeShelfItem: out << QStringLiteral("remove file"); break;
            case Kind::addFiles: out << QStringLiteral("add files"); break;
            // Requests for thumbnails are left out, so they cannot turn up among the results of
            // the action under test.
            case Kind::loadClipThumbnail:
            case Kind::loadShelfThumbnail: break;
            // A kind without a word of its own still leaves a trace, so an action that sends
            // something unexpected fails the comparison instead of passing unseen.
            default: out << QStringLiteral("other"); break;
            }
        }
        return out;
    }

private:
    NotchToolViewFixture f;
};

class TrayMenuSurface final : public OpenSurface
{
public:
    // On a computer without a lid the keep-awake row is one switch.
    explicit TrayMenuSurface(bool keepingAwake)
    {
        // Done before the menu is filled, so the rows are made from a state in which keep-awake is
        // already on and its switch comes up ticked.
        if (keepingAwake)
            rows.perform(MenuBarCommand::keepAwakeLidOpen);
        rows.fill(menu);
        // popup returns at once, where exec would block in the menu's own loop and the test could
        // not go on to walk the tree.
        menu.popup(QPoint(200, 100));
    }
    QWidget* window() override { return &menu; }

private:
    // The coordinator is moved out into the delegate, but the fixture stays a member and, being
    // declared first, is destroyed last. The menu is declared last and goes before the rows and
    // the delegate behind it.
    CoordinatorFixture fixture{CoordinatorFixture::Options{.hasLid = false}};
    AppDelegate delegate{std::move(fixture.coordinator)};
    MenuBarMenu rows{delegate};
    QMenu menu;
};

// The notch workspace in a window, showing what `show` puts there.
class NotchSurface final : public OpenSurface
{
public:
    // The callback runs once the window is up and the data holds its plain starting values, so it
    // sets only what its row needs and then opens a tab or shows a notice itself.
    explicit NotchSurface(const std::function<void(NotchViewFixture&)>& show)
    {
        f.data = f.c->makeData();
        f.window.show();
        show(f);
    }
    QWidget* window() override { return &f.window; }

private:
    NotchViewFixture f{{.ownsSnapshot = true}};
};

// Used both as the note put on the tab and as the control name looked for, so the row checks that
// the reader hears the whole sentence.
const QString speedTestOffline =
    QStringLiteral("There's no internet connection, so the speed test couldn't reach speedtest.net.");

// The workspace open on its Notes tab, over two notes, the pinned one chosen.
class NotesTabSurface final : public OpenSurface
{
public:
    NotesTabSurface()
    {
        // The names expected in the table follow from these: a note is read as its title and the
        // first line of its body, "Groceries, milk" without the eggs. The pinned one must offer
        // "Unpin" where the other offers "Pin".
        f.data.notes = {note(QStringLiteral("Groceries"), QStringLiteral("milk\neggs")),
                        note(QStringLiteral("Plans"), QStringLiteral("party"), true)};
        f.open(NotchWorkspaceTab::notes);
    }
    QWidget* window() override { return &f.window; }

private:
    NotchToolViewFixture f;
};

// The quick-notes paper over two notes, the first selected.
class QuickNotesPaperSurface final : public OpenSurface
{
public:
    QuickNotesPaperSurface()
    {
        using namespace std::chrono_literals;
        bool loaded = false;
        service.load([&] { loaded = true; });
        // Loading answers through a callback, so the event loop is run until it has come. The
        // notes are made only after that.
        QTRY_VERIFY(loaded);
        for (const QString& title : {QStringLiteral("Groceries"), QStringLiteral("Plans")}) {
            service.setTitle(service.newNote()->id, title);
            // The service reads its time from this scheduler, so a second between the notes keeps
            // their times apart. It is also longer than the 500 ms the service is given below.
            scheduler.advance(1s);
        }
        view.resize(400, 480);
        view.show();
        model.prepareForShow();
        view.presented();
    }
    QWidget* window() override { return &view; }

private:
    // Declared first so that it is removed last, after the service that keeps its notes in it is
    // gone.
    QTemporaryDir folder;
    FakeScheduler scheduler;
    QuickNotesService service{std::make_unique<QuickNotesStore>(folder.path()), scheduler.wallClock(), scheduler,
                              std::chrono::milliseconds(500)};
    QuickNotesPaperModel model{service};
    QuickNotesPaperView view{model};
};

// Built at the first call and the same list from then on, which is why tests can pass around a
// row's index or an iterator into it. A row lists what must be there; other controls on the
// surface do not fail it.
const QList<Surface>& surfaces()
{
    static const QList<Surface> table = {
        {"settings window, General",
         [] { return std::make_unique<SettingsSurface>(SettingsTab::general); },
         {{"Open Pindle at login", QAccessible::CheckBox, {toggle}, false},
          {"Enable Living Notch", QAccessible::CheckBox, {toggle}, true},
          {"Enable virtual notch", QAccessible::CheckBox, {toggle}, true},
          {"General", QAccessible::PageTab, {press}, {}},
          {"Close", QAccessible::Button, {press}, {}}}},
        {"settings window, Clipboard",
         [] { return std::make_unique<SettingsSurface>(SettingsTab::clipboard); },
         {{"Remember what I copy", QAccessible::CheckBox, {toggle}, true},
          {"Close", QAccessible::Button, {press}, {}}}},
        {"clipboard paper",
         [] { return std::make_unique<ClipboardPaperSurface>(); },
         {{"All filter", QAccessible::CheckBox, {toggle}, true},
          {"Text filter", QAccessible::CheckBox, {toggle}, false},
          {"Links filter", QAccessible::CheckBox, {toggle}, false},
          {"Images filter", QAccessible::CheckBox, {toggle}, false},
          {"Favorites filter", QAccessible::CheckBox, {toggle}, false},
          {"Recording", QAccessible::CheckBox, {toggle}, true},
          {"Text, one clip, …", QAccessible::ListItem, {"Copy", "Copy", "Pin", "Add to Favorites", "Delete"}, {}}}},
        {"file shelf paper",
         [] { return std::make_unique<ShelfPaperSurface>(); },
         {{"Add Files…", QAccessible::Button, {press}, {}},
          {"Clear shelf", QAccessible::Button, {press}, {}},
          {"File, report.pdf", QAccessible::Button, {"Show in Folder", "Remove from shelf"}, {}}}},
        {"workspace, clipboard tab",
         [] { return std::make_unique<WorkspaceSurface>(NotchWorkspaceTab::clipboard); },
         {{"Paused · Resume", QAccessible::Button, {press}, {}},
          {"Text, one clip, …", QAccessible::Button,
           {press, "Copy", "Pin", "Add to Favorites", "Delete"}, {}}}},
        {"workspace, shelf tab",
         [] { return std::make_unique<WorkspaceSurface>(NotchWorkspaceTab::shelf); },
         {{"Add Files…", QAccessible::Button, {press}, {}},
          {"report.pdf", QAccessible::Button, {press, "Show in Folder", "Remove from Shelf"}, {}}}},
        {"tray menu",
         [] { return std::make_unique<TrayMenuSurface>(false); },
         {{"Keep Computer Awake", QAccessible::CheckBox, {toggle, press}, false},
          {"Settings…", QAccessible::MenuItem, {press}, {}},
          {"Quit Pindle", QAccessible::MenuItem, {press}, {}}}},
        {"tray menu, keeping awake",
         [] { return std::make_unique<TrayMenuSurface>(true); },
         {{"Keep Computer Awake", QAccessible::CheckBox, {toggle, press}, true}}},
        {"notch agents tab, setup page",
         [] {
             // One agent for each of two states that have a button, and two that were not found.
             // The row asks for "Connect" on the disconnected one and "Disconnect" on the
             // connected one, and says nothing of the other two.
             return std::make_unique<NotchSurface>([](NotchViewFixture& f) {
                 f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::disconnected},
                                            {AgentKind::codex, AgentCenter::Connection::connected},
                                            {AgentKind::cursor, AgentCenter::Connection::notFound},
                                            {AgentKind::antigravity, AgentCenter::Connection::notFound}};
                 f.open(NotchWorkspaceTab::agents);
             });
         },
         {{"Connect Claude Code", QAccessible::Button, {press}, {}},
          {"Disconnect Codex", QAccessible::Button, {press}, {}}}},
        {"notch agents tab, a command to allow",
         [] {
             // A connected agent with a session waiting for an answer about the command "make" is
             // what brings up the "Deny" and "Allow" buttons.
             return std::make_unique<NotchSurface>([](NotchViewFixture& f) {
                 f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::connected}};
                 f.data.agents = {sessionAskingToRun(QStringLiteral("make"))};
                 f.open(NotchWorkspaceTab::agents);
             });
         },
         {{"Connect…", QAccessible::Button, {press}, {}},
          {"Usage", QAccessible::Button, {press}, {}},
          {"Deny", QAccessible::Button, {press}, {}},
          {"Allow", QAccessible::Button, {press}, {}}}},
        {"notch permission card",
         [] {
             return std::make_unique<NotchSurface>([](NotchViewFixture& f) {
                 // The card's expected name joins the notice's title and its command: "Claude
                 // needs permission, make". The fixture is run on before the tree is read, so that
                 // the card has come up.
                 f.model().showNotice(NotchWorkspaceNotice::agentAsks(
                     {QStringLiteral("s1"), AgentKind::claude, QStringLiteral("Claude needs permission"),
                      QStringLiteral("make"), true, {}}));
                 f.run(1.5);
             });
         },
         {{"Claude needs permission, make", QAccessible::Button, {press}, {}},
          {"Deny", QAccessible::Button, {press}, {}},
          {"Allow", QAccessible::Button, {press}, {}}}},
        {"notch commands tab, the speed test's note",
         [] {
             return std::make_unique<NotchSurface>([](NotchViewFixture& f) {
                 // The note and its details are set together: the note is expected as a button
                 // that can be pressed, and the details are the tool's own words behind it.
                 f.data.toolNotes[NotchWorkspaceTab::commands] = speedTestOffline;
                 f.data.commandNoteDetails = QStringLiteral("speedtest-cli said: Cannot retrieve speedtest configuration");
                 f.open(NotchWorkspaceTab::commands);
             });
         },
         {{speedTestOffline, QAccessible::Button, {press}, {}}}},
        {"notch workspace, Notes tab",
         [] { return std::make_unique<NotesTabSurface>(); },
         {{"Groceries, milk", QAccessible::Button, {press, "Pin", "Delete Note"}, {}},
          {"Plans, party", QAccessible::Button, {press, "Unpin", "Delete Note"}, {}},
          {"Unpin note", QAccessible::Button, {press}, {}},
          {"Delete note", QAccessible::Button, {press}, {}},
          {"New note", QAccessible::Button, {press}, {}}}},
        {"quick notes paper",
         [] { return std::make_unique<QuickNotesPaperSurface>(); },
         {{"New note", QAccessible::Button, {press}, {}},
          {"Plans", QAccessible::ListItem, {press, "Pin", "Delete"}, {}},
          {"Pin note", QAccessible::Button, {press}, {}},
          {"Delete note", QAccessible::Button, {press}, {}}}},
    };
    return table;
}

// Every showing node under `node`, as a screen reader walks the tree.
void walk(QAccessibleInterface* node, QList<QAccessibleInterface*>& found, int depth = 0)
{
    // An invisible node ends its whole branch, so a control inside a hidden page is never found.
    // The depth limit stops the walk on a tree that loops back on itself; the window is depth 0
    // and nothing below depth 40 is visited.
    if (!node || !node->isValid() || depth > 40 || node->state().invisible)
        return;
    // Parents are listed before their children. The pointers belong to Qt's accessibility cache
    // and must not be deleted or kept past the widgets they describe.
    found << node;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), found, depth + 1);
}

// The actions a reader offers the user: a control that takes the keyboard
// also offers to take it, which the table leaves out.
QStringList actionsOf(QAccessibleInterface* node)
{
    QStringList names;
    // A node without this interface offers no actions and gives an empty list.
    if (QAccessibleActionInterface* actions = node->actionInterface()) {
        using A = QAccessibleActionInterface;
        // Qt's own: every focusable widget's "SetFocus" and the like.
        const QStringList general{A::increaseAction(),   A::decreaseAction(),    A::showMenuAction(),
                                  A::setFocusAction(),   A::scrollLeftAction(),  A::scrollRightAction(),
                                  A::scrollUpAction(),   A::scrollDownAction(),  A::nextPageAction(),
                                  A::previousPageAction()};
        // Goes through the names in the order the control gives them, since the table compares
        // order as well. Names that are neither Qt's two common ones nor in the general list pass
        // through as they are.
        for (const QString& action : actions->actionNames()) {
            if (action == A::pressAction())
                names << press;
            else if (action == A::toggleAction())
                names << toggle;
            else if (!general.contains(action))
                names << action;
        }
    }
    return names;
}

// The showing control of that name and role on an open surface, or none.
QAccessibleInterface* findControl(OpenSurface& open, const QString& name, QAccessible::Role role)
{
    // The tree is walked anew at each call, so the result reflects the surface as it is now and
    // not as it was before an action.
    QList<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(open.window()), nodes);
    // The first match in walking order wins, parents before children. Role is part of the match
    // because a label or a group may carry the same name as the control.
    for (QAccessibleInterface* each : std::as_const(nodes))
        if (isNamed(each, name) && each->role() == role)
            return each;
    return nullptr;
}

// A named action the second table does, and what it must have done: what
// the control's click, or its menu's item of that name, does.
struct ActionCase
{
    const char* surface; // a row of the surface table
    QString control;
    QAccessible::Role role;
    // The control is looked up again before each one. {"Delete", "Delete"} needs that: the first
    // arms the deletion and the second carries it out.
    QStringList actions; // done in turn
    // Only what was added since the surface opened, in full and in order, in the words that the
    // surface's effects() uses.
    QStringList effects;
};

// Each row opens its surface afresh, so rows do not depend on each other or on their order.
const QList<ActionCase>& actionCases()
{
    static const QList<ActionCase> table = {
        {"clipboard paper", "Text, one clip, …", QAccessible::ListItem, {"Pin"}, {"pinned"}},
        {"clipboard paper", "Text, one clip, …", QAccessible::ListItem, {"Add to Favorites"}, {"starred"}},
        {"clipboard paper", "Text, one clip, …", QAccessible::ListItem, {"Delete"}, {"delete armed"}},
        {"clipboard paper", "Text, one clip, …", QAccessible::ListItem, {"Delete", "Delete"}, {"deleted"}},
        {"clipboard paper", "Text, one clip, …", QAccessible::ListItem, {"Copy"}, {"use one clip"}},
        {"clipboard paper", "Recording", QAccessible::CheckBox, {toggle}, {"pause"}},
        {"file shelf paper", "File, report.pdf", QAccessible::Button, {"Show in Folder"}, {"reveal report.pdf"}},
        {"file shelf paper", "File, report.pdf", QAccessible::Button, {"Remove from shelf"}, {"remove report.pdf"}},
        {"file shelf paper", "Add Files…", QAccessible::Button, {press}, {"add"}},
        {"file shelf paper", "Clear shelf", QAccessible::Button, {press}, {"clear"}},
        {"workspace, clipboard tab", "Text, one clip, …", QAccessible::Button, {"Copy"}, {"copy clip"}},
        {"workspace, clipboard tab", "Text, one clip, …", QAccessible::Button, {"Pin"}, {"pin clip"}},
        {"workspace, clipboard tab", "Text, one clip, …", QAccessible::Button, {"Add to Favorites"}, {"star clip"}},
        {"workspace, clipboard tab", "Text, one clip, …", QAccessible::Button, {"Delete"}, {"delete clip"}},
        {"workspace, clipboard tab", "Paused · Resume", QAccessible::Button, {press}, {"resume recording"}},
        {"workspace, shelf tab", "report.pdf", QAccessible::Button, {"Show in Folder"}, {"show file"}},
        {"workspace, shelf tab", "report.pdf", QAccessible::Button, {"Remove from Shelf"}, {"remove file"}},
        {"workspace, shelf tab", "Add Files…", QAccessible::Button, {press}, {"add files"}},
    };
    return table;
}

// Qt's names for press and toggle differ from the tables' short words, so those two are translated
// before doAction. A named action such as "Pin" is its own name already.
QString actionName(const QString& inTable)
{
    if (inTable == QLatin1String(press))
        return QAccessibleActionInterface::pressAction();
    if (inTable == QLatin1String(toggle))
        return QAccessibleActionInterface::toggleAction();
    return inTable;
}

} // namespace

class AccessibleSurfacesX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everySurfaceOffersItsControls_data();
    void everySurfaceOffersItsControls();
    void namedActionsDoWhatTheClickDoes_data();
    void namedActionsDoWhatTheClickDoes();
};

void AccessibleSurfacesX11Test::initTestCase()
{
    // Set before any surface is built. Without it Qt falls back to the application's name, which
    // here would be the test program's.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pindle"));
}

void AccessibleSurfacesX11Test::everySurfaceOffersItsControls_data()
{
    QTest::addColumn<int>("surface");
    // The row number is passed instead of the row, because a Surface holds functions and would
    // have to be made known to Qt's type system to be a column.
    for (qsizetype i = 0; i < surfaces().size(); ++i)
        QTest::newRow(surfaces()[i].name) << int(i);
}

void AccessibleSurfacesX11Test::everySurfaceOffersItsControls()
{
    QFETCH(int, surface);
    const Surface& row = surfaces()[surface];
    // Owned here, so the surface is torn down at the end of the row even when a check below
    // returns early.
    const std::unique_ptr<OpenSurface> open = row.open();
    // Waits for the display to show the window, since the walk skips what is not visible.
    QVERIFY(QTest::qWaitForWindowExposed(open->window()));

    // Kept for the failure message: if no control has the right name and role, this list tells
    // which roles do carry the name.
    QList<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(open->window()), nodes);
    for (const Control& control : row.controls) {
        QAccessibleInterface* node = findControl(*open, control.name, control.role);
        if (!node) {
            QStringList seen;
            // Written in hexadecimal like the role that was expected, so they compare at a glance:
            // a check box where a button was wanted reads 2c against 0x2b.
            for (QAccessibleInterface* each : std::as_const(nodes))
                if (isNamed(each, control.name))
                    seen << QString::number(int(each->role()), 16);
            QFAIL(qPrintable(QStringLiteral("no showing \"%1\" of role 0x%2 (same name with roles: %3)")
                                 .arg(control.name)
                                 .arg(int(control.role), 0, 16)
                                 .arg(seen.join(QLatin1Char(' ')))));
        }
        QCOMPARE(actionsOf(node), control.actions);
        const QAccessible::State state = node->state();
        QVERIFY2(!state.disabled, qPrintable(control.name));
        // Checked in both directions: a switch must say it can be ticked, and a plain button must
        // not.
        QCOMPARE(bool(state.checkable), control.checked.has_value());
        if (control.checked)
            QCOMPARE(bool(state.checked), *control.checked);
    }
}

void AccessibleSurfacesX11Test::namedActionsDoWhatTheClickDoes_data()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < actionCases().size(); ++i) {
        const ActionCase& row = actionCases()[i];
        // addRow formats like printf, so the strings are passed as C strings. The actions are part
        // of the row's name, which keeps the "Delete" row apart from the "Delete, Delete" one.
        QTest::addRow("%s: %s %s", row.surface, qPrintable(row.control.left(20)), qPrintable(row.actions.join(", ")))
            << int(i);
    }
}

void AccessibleSurfacesX11Test::namedActionsDoWhatTheClickDoes()
{
    QFETCH(int, index);
    const ActionCase& row = actionCases()[index];
    // The names are C strings, so they are compared by content; == would compare addresses.
    const auto surface = std::find_if(surfaces().cbegin(), surfaces().cend(),
                                      [&](const Surface& each) { return qstrcmp(each.name, row.surface) == 0; });
    // A surface name that matches no row stops the test here, before the end iterator is used.
    QVERIFY(surface != surfaces().cend());
    const std::unique_ptr<OpenSurface> open = surface->open();
    QVERIFY(QTest::qWaitForWindowExposed(open->window()));
    // What the surface already reported on opening is set aside, so only the actions' own effects
    // are compared.
    const QStringList before = open->effects();
    for (const QString& action : row.actions) {
        // Asked for afresh each time, as a reader does: the first action
        // may have changed the control.
        QAccessibleInterface* node = findControl(*open, row.control, row.role);
        QVERIFY2(node, qPrintable(row.control));
        QVERIFY(node->actionInterface());
        // doAction returns nothing, so a name the control does not offer could go by unnoticed. It
        // is checked first.
        QVERIFY2(node->actionInterface()->actionNames().contains(actionName(action)), qPrintable(action));
        node->actionInterface()->doAction(actionName(action));
        // Lets the surface take in the change before the next action looks for its control.
        QCoreApplication::processEvents();
    }
    // A press is a click the button shows for a moment before it lands.
    const auto since = [&] {
        QStringList after = open->effects();
        // Takes out one entry for each earlier one, so a repeat still counts: with "add" before
        // and "add", "add" after, one "add" is left.
        for (const QString& was : before)
            after.removeOne(was);
        return after;
    };
    // Runs the event loop and asks since() again until it matches or time runs out, which gives a
    // press that lands late the chance to do so.
    QTRY_COMPARE(since(), row.effects);
}

// Makes a QApplication, which the widgets need. The moc file is included below because the test
// class is declared in a source file and not in a header.
QTEST_MAIN(AccessibleSurfacesX11Test)
#include "tst_accessible_surfaces_x11.moc"
