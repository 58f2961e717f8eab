// The workspace's painted controls by the keyboard alone, with keys posted
// to the server as a user types them: Tab goes from control to control in
// reading order (fields among them), each painted one is told to screen
// readers as it takes the keyboard, and Space or Enter does what a click
// does. One row per surface: the agents tab's pages, an agent's permission
// card under the notch, and the commands tab's note after a speed test.

#include "platform/x11_key_poster.h"
#include "support/agent_sessions.h"
#include "support/fake_window_manager.h"
#include "support/notch_view_fixture.h"
#include "support/screen_reader_ear.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <X11/keysym.h>

#include <functional>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Action = NotchWorkspaceAction;

// A key posted, and the control that has the keyboard after it (empty: not
// looked at, as after a press).
struct Step
{
    uint32_t keysym;
    QString focus;
    bool shift = false;
};

struct KeyWalk
{
    const char* name;
    std::function<void(NotchViewFixture&)> show;
    QList<Step> steps;
    QList<NotchWorkspaceAction> performed;
};

Step tab(const QString& focus)
{
    return {XK_Tab, focus};
}
Step backTab(const QString& focus)
{
    return {XK_Tab, focus, true};
}

void setupPage(NotchViewFixture& f)
{
    f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::disconnected},
                               {AgentKind::codex, AgentCenter::Connection::connected},
                               {AgentKind::cursor, AgentCenter::Connection::notFound},
                               {AgentKind::antigravity, AgentCenter::Connection::notFound}};
    f.open(NotchWorkspaceTab::agents);
}

const QList<KeyWalk>& walks()
{
    static const QString offline =
        QStringLiteral("There's no internet connection, so the speed test couldn't reach speedtest.net.");
    static const QList<KeyWalk> table = {
        {"agents tab, setup page",
         setupPage,
         // Round the page and back one.
         {tab(QStringLiteral("Usage")), tab(QStringLiteral("Connect Claude Code")), tab(QStringLiteral("Disconnect Codex")),
          tab(QStringLiteral("Usage")), backTab(QStringLiteral("Disconnect Codex")), {XK_space, {}}},
         {Action::agentKind(Action::Kind::disconnectAgent, AgentKind::codex)}},
        {"agents tab, a permission asked",
         [](NotchViewFixture& f) {
             f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::connected}};
             f.data.agents = {sessionAskingToRun(QStringLiteral("make"))};
             f.open(NotchWorkspaceTab::agents);
         },
         // The command unfolded by Enter on it comes before the buttons under it.
         {tab(QStringLiteral("Usage")), tab(QStringLiteral("Connect\u2026")), tab(QStringLiteral("make")),
          {XK_Return, {}}, tab(QStringLiteral("The whole command")), tab(QStringLiteral("Fold")),
          tab(QStringLiteral("Deny")), tab(QStringLiteral("Allow")), {XK_space, {}}},
         {Action::decideAgent(QStringLiteral("s1"), AgentDecision::allow())}},
        {"permission card",
         [](NotchViewFixture& f) {
             f.model().showNotice(NotchWorkspaceNotice::agentAsks(
                 {QStringLiteral("s1"), AgentKind::claude, QStringLiteral("Claude needs permission"),
                  QStringLiteral("make"), true, {}}));
             f.run(1.5);
         },
         {tab(QStringLiteral("Claude needs permission, make")), tab(QStringLiteral("Deny")),
          tab(QStringLiteral("Allow")), {XK_Return, {}}},
         {Action::decideAgent(QStringLiteral("s1"), AgentDecision::allow())}},
        {"commands tab, the speed test's note",
         [](NotchViewFixture& f) {
             f.data.toolNotes[NotchWorkspaceTab::commands] = offline;
             f.data.commandNoteDetails = QStringLiteral("speedtest-cli said: Cannot retrieve speedtest configuration");
             f.open(NotchWorkspaceTab::commands);
         },
         // From the search field to the note and round again; Enter shows
         // the details rather than running the selected command.
         {tab(offline), tab(QStringLiteral("Search commands")), tab(offline), {XK_Return, {}}},
         {Action::of(Action::Kind::showCommandNoteDetails)}},
    };
    return table;
}

// The name of what has the keyboard: the painted control, or the field.
QString focusedName(const NotchViewFixture& f)
{
    if (const std::optional<QString> key = f.view->keyFocus()) {
        for (const NotchAccessibleElement& element : f.view->accessibleElements())
            if (element.key == *key)
                return element.name;
        return QStringLiteral("(gone: %1)").arg(*key);
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return {};
    if (!focus->accessibleName().isEmpty())
        return focus->accessibleName();
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        return field->placeholderText();
    return QString::fromLatin1(focus->metaObject()->className());
}

// What the view shows now, by its elements' keys.
QStringList shownControls(const NotchViewFixture& f)
{
    QStringList keys;
    for (const NotchAccessibleElement& element : f.view->accessibleElements())
        keys << element.key;
    return keys;
}

} // namespace

class NotchWorkspaceKeysX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysReachAndPressEveryControl_data();
    void keysReachAndPressEveryControl();
};

void NotchWorkspaceKeysX11Test::keysReachAndPressEveryControl_data()
{
    QTest::addColumn<int>("walk");
    for (qsizetype i = 0; i < walks().size(); ++i)
        QTest::newRow(walks()[i].name) << int(i);
}

void NotchWorkspaceKeysX11Test::keysReachAndPressEveryControl()
{
    QFETCH(int, walk);
    const KeyWalk& row = walks()[walk];
    NotchViewFixture f({.ownsSnapshot = true});
    f.data = f.c->makeData();
    FakeWindowManager manager;
    QVERIFY(manager.showInFront(f.window, "pindle", "Pindle"));
    row.show(f);
    ScreenReaderEar ear;
    X11KeyPoster poster;
    QVERIFY(poster.isAvailable());
    QStringList told;
    for (const Step& step : row.steps) {
        const QStringList before = shownControls(f);
        const qsizetype performed = f.performed.size();
        QVERIFY(poster.postChord(step.shift ? QList<uint32_t>{XK_Shift_L} : QList<uint32_t>{}, step.keysym));
        if (step.focus.isEmpty()) {
            // A press: it acts, or opens something.
            QTRY_VERIFY(f.performed.size() > performed || shownControls(f) != before);
            f.run(0.5);
            continue;
        }
        QTRY_COMPARE(focusedName(f), step.focus);
        // A painted control is told to screen readers as it takes the keyboard.
        if (f.view->keyFocus()) {
            told << step.focus;
            QCOMPARE(ear.focused(), told);
        }
    }
    QTRY_COMPARE(f.performed, row.performed);
}

QTEST_MAIN(NotchWorkspaceKeysX11Test)
#include "tst_notch_workspace_keys_x11.moc"
