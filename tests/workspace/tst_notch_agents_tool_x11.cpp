// The agents tab as screen readers reach it on a real display: the
// workspace view's accessible children include the tab's painted buttons,
// and pressing "Connect" and "Allow" through their actions sends the
// same actions a click does.

#include "support/agent_sessions.h"
#include "support/notch_view_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Action = NotchWorkspaceAction;

struct AgentsViewFixture : NotchViewFixture
{
    AgentsViewFixture() : NotchViewFixture({.ownsSnapshot = true})
    {
        window.show();
        data = c->makeData();
    }
    // The view's accessible child named `name`, pressed by its first action.
    bool press(const QString& name)
    {
        view->repaint();
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view.get());
        if (!root)
            return false;
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            if (!child || child->text(QAccessible::Name) != name)
                continue;
            QAccessibleActionInterface* actions = child->actionInterface();
            if (!actions || actions->actionNames().isEmpty())
                return false;
            actions->doAction(actions->actionNames().first());
            return true;
        }
        return false;
    }
};

} // namespace

class NotchAgentsToolX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectAndAllowThroughAccessibility();
};

void NotchAgentsToolX11Test::connectAndAllowThroughAccessibility()
{
    QAccessible::setActive(true);
    AgentsViewFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::disconnected},
                               {AgentKind::codex, AgentCenter::Connection::notFound},
                               {AgentKind::cursor, AgentCenter::Connection::notFound},
                               {AgentKind::antigravity, AgentCenter::Connection::notFound}};
    f.model().expandToTab(NotchWorkspaceTab::agents);
    f.run(1.5);
    QCOMPARE(f.model().state(), NotchWorkspaceState::expanded);
    QVERIFY(f.press(QStringLiteral("Connect Claude Code")));
    QCOMPARE(f.performed, (QList{Action::agentKind(Action::Kind::connectAgent, AgentKind::claude)}));

    // An agent asks to run a command: Allow answers it.
    f.performed.clear();
    f.data.agentConnections[AgentKind::claude] = AgentCenter::Connection::connected;
    f.data.agents = {pindle::testing::sessionAskingToRun(QStringLiteral("make"))};
    f.run(0.2);
    QVERIFY(!f.press(QStringLiteral("Connect Claude Code")));
    QVERIFY(f.press(QStringLiteral("Allow")));
    QCOMPARE(f.performed, (QList{Action::decideAgent(QStringLiteral("s1"), AgentDecision::allow())}));
}

QTEST_MAIN(NotchAgentsToolX11Test)
#include "tst_notch_agents_tool_x11.moc"
