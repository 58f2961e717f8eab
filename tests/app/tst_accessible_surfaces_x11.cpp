// What a screen reader finds on each of Pindle's surfaces, shown on a real
// display with the desktop's accessibility bus on: the surface's accessible
// tree is walked from its window, and each control the table names must be
// there, showing, with its role, its actions (what AT-SPI's Press and Toggle
// reach) and, for a switch, whether it is ticked. A surface is one row of
// the table: its opener and the controls it must offer.

#include "app/app_delegate.h"
#include "app/menu_bar_menu.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "coordinator_fixture.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "support/fake_scheduler.h"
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

constexpr auto press = "press";
constexpr auto toggle = "toggle";
// Other actions are named as readers offer them ("Pin", "Delete Note").

// A control as the table expects it. `checked` is set for a switch: it must
// say it can be ticked, and whether it is.
struct Control
{
    QString name;
    QAccessible::Role role;
    QStringList actions; // "press", "toggle"
    std::optional<bool> checked;
};

// A surface on screen with whatever keeps it alive.
class OpenSurface
{
public:
    virtual ~OpenSurface() = default;
    virtual QWidget* window() = 0;
};

struct Surface
{
    const char* name;
    std::function<std::unique_ptr<OpenSurface>()> open;
    QList<Control> controls;
};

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
        service.history.append(FakeClipboardHistorySource::entry(QStringLiteral("one clip"), ClipKind::text, 0));
        model.refresh();
        view.resize(400, 480);
        view.show();
    }
    QWidget* window() override { return &view; }

private:
    FakeClipboardHistorySource service;
    FakeScheduler scheduler;
    ClipboardHistoryModel model{service, scheduler};
    ClipboardPaperView view{model, scheduler, scheduler.wallClock()};
};

class TrayMenuSurface final : public OpenSurface
{
public:
    // On a computer without a lid the keep-awake row is one switch.
    explicit TrayMenuSurface(bool keepingAwake)
    {
        if (keepingAwake)
            rows.perform(MenuBarCommand::keepAwakeLidOpen);
        rows.fill(menu);
        menu.popup(QPoint(200, 100));
    }
    QWidget* window() override { return &menu; }

private:
    CoordinatorFixture fixture{CoordinatorFixture::Options{.hasLid = false}};
    AppDelegate delegate{std::move(fixture.coordinator)};
    MenuBarMenu rows{delegate};
    QMenu menu;
};

// The notch workspace in a window, showing what `show` puts there.
class NotchSurface final : public OpenSurface
{
public:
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

AgentSession askingToRun(const QString& command)
{
    AgentSession session;
    session.id = QStringLiteral("s1");
    session.title = QStringLiteral("Build");
    session.phase = AgentPhase::needsPermission;
    AgentPermissionRequest request;
    request.id = QUuid::createUuid();
    request.toolName = QStringLiteral("Bash");
    request.title = QStringLiteral("Run command?");
    request.detail = command;
    request.command = command;
    request.commandLineCount = 1;
    session.permission = request;
    return session;
}

const QString speedTestOffline =
    QStringLiteral("There's no internet connection, so the speed test couldn't reach speedtest.net.");

// The workspace open on its Notes tab, over two notes, the pinned one chosen.
class NotesTabSurface final : public OpenSurface
{
public:
    NotesTabSurface()
    {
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
        QTRY_VERIFY(loaded);
        for (const QString& title : {QStringLiteral("Groceries"), QStringLiteral("Plans")}) {
            service.setTitle(service.newNote()->id, title);
            scheduler.advance(1s);
        }
        view.resize(400, 480);
        view.show();
        model.prepareForShow();
        view.presented();
    }
    QWidget* window() override { return &view; }

private:
    QTemporaryDir folder;
    FakeScheduler scheduler;
    QuickNotesService service{std::make_unique<QuickNotesStore>(folder.path()), scheduler.wallClock(), scheduler,
                              std::chrono::milliseconds(500)};
    QuickNotesPaperModel model{service};
    QuickNotesPaperView view{model};
};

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
          {"Favorites filter", QAccessible::CheckBox, {toggle}, false}}},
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
             return std::make_unique<NotchSurface>([](NotchViewFixture& f) {
                 f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::connected}};
                 f.data.agents = {askingToRun(QStringLiteral("make"))};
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
    if (!node || !node->isValid() || depth > 40 || node->state().invisible)
        return;
    found << node;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), found, depth + 1);
}

QStringList actionsOf(QAccessibleInterface* node)
{
    QStringList names;
    if (QAccessibleActionInterface* actions = node->actionInterface()) {
        using A = QAccessibleActionInterface;
        // Qt's own: every focusable widget's "SetFocus" and the like.
        const QStringList general{A::increaseAction(),   A::decreaseAction(),    A::showMenuAction(),
                                  A::setFocusAction(),   A::scrollLeftAction(),  A::scrollRightAction(),
                                  A::scrollUpAction(),   A::scrollDownAction(),  A::nextPageAction(),
                                  A::previousPageAction()};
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

} // namespace

class AccessibleSurfacesX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everySurfaceOffersItsControls_data();
    void everySurfaceOffersItsControls();
};

void AccessibleSurfacesX11Test::initTestCase()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pindle"));
}

void AccessibleSurfacesX11Test::everySurfaceOffersItsControls_data()
{
    QTest::addColumn<int>("surface");
    for (qsizetype i = 0; i < surfaces().size(); ++i)
        QTest::newRow(surfaces()[i].name) << int(i);
}

void AccessibleSurfacesX11Test::everySurfaceOffersItsControls()
{
    QFETCH(int, surface);
    const Surface& row = surfaces()[surface];
    const std::unique_ptr<OpenSurface> open = row.open();
    QVERIFY(QTest::qWaitForWindowExposed(open->window()));

    QList<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(open->window()), nodes);
    for (const Control& control : row.controls) {
        QAccessibleInterface* node = nullptr;
        for (QAccessibleInterface* each : std::as_const(nodes))
            if (each->text(QAccessible::Name) == control.name && each->role() == control.role)
                node = each;
        if (!node) {
            QStringList seen;
            for (QAccessibleInterface* each : std::as_const(nodes))
                if (each->text(QAccessible::Name) == control.name)
                    seen << QString::number(int(each->role()), 16);
            QFAIL(qPrintable(QStringLiteral("no showing \"%1\" of role 0x%2 (same name with roles: %3)")
                                 .arg(control.name)
                                 .arg(int(control.role), 0, 16)
                                 .arg(seen.join(QLatin1Char(' ')))));
        }
        QCOMPARE(actionsOf(node), control.actions);
        const QAccessible::State state = node->state();
        QVERIFY2(!state.disabled, qPrintable(control.name));
        QCOMPARE(bool(state.checkable), control.checked.has_value());
        if (control.checked)
            QCOMPARE(bool(state.checked), *control.checked);
    }
}

QTEST_MAIN(AccessibleSurfacesX11Test)
#include "tst_accessible_surfaces_x11.moc"
