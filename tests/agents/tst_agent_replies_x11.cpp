// The paste fallback of a typed reply on a real X display with a real window
// manager (openbox): the reply is copied, the agent's terminal window is
// brought forward from behind another app, and the terminal's paste keys
// (Ctrl+Shift+V) and Return reach it. Also the X11 pieces on their own:
// activating a process's window, the app in front, and the keyboard check.

#include "agents/agent_center.h"
#include "platform/user_defaults.h"
#include "platform/x11_window_activation.h"
#include "support/agent_hook_events.h"
#include "support/fake_window_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>

#include <unistd.h>

using namespace pindle;

namespace {

// A terminal as far as keys go: Ctrl+Shift+V pastes, Return ends a line.
class TestTerminal : public QPlainTextEdit
{
public:
    QStringList lines;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_V && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            insertPlainText(QApplication::clipboard()->text());
            return;
        }
        if (event->key() == Qt::Key_Return) {
            lines.append(toPlainText());
            clear();
            return;
        }
        if (event->modifiers() & Qt::ControlModifier)
            return; // Ctrl+V is a key of the program inside, not a paste
        QPlainTextEdit::keyPressEvent(event);
    }
};

// What a window manager on a loaded machine may take to act; only a run
// that fails waits this long.
constexpr int serverDeadline = 30000;

// The window the server names as the active one, 0 for none.
uint32_t activeWindow(const x11::Connection& server)
{
    return x11::windowProperty(server.get(), server.root(), x11::atom(server.get(), "_NET_ACTIVE_WINDOW"));
}

} // namespace

class AgentRepliesX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pasteReachesTheTerminal();
    void keyboardHeldByAnother();

private:
    QProcess windowManager_;
    QProcess other_;
};

void AgentRepliesX11Test::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        QSKIP("openbox and xmessage are needed.");
    // Its messages go where ours go: a pipe nobody reads would stall it.
    windowManager_.setProcessChannelMode(QProcess::ForwardedChannels);
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(windowManager_.waitForStarted());
    // The window manager is ready once it names a live window of its own on
    // the root window (a name left by an earlier one points to a window that
    // is gone).
    x11::Connection connection;
    QVERIFY(connection.isOpen());
    const uint32_t check = x11::atom(connection.get(), "_NET_SUPPORTING_WM_CHECK");
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection.get(), xcb_get_property(connection.get(), 0, connection.root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return false;
        const uint32_t window = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        x11::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection.get(), xcb_get_window_attributes(connection.get(), window), nullptr));
        return attributes != nullptr;
    }(), serverDeadline);
}

void AgentRepliesX11Test::cleanupTestCase()
{
    other_.kill();
    other_.waitForFinished();
    windowManager_.terminate();
    windowManager_.waitForFinished();
    // A window manager leaves its marks on the root window; the display
    // tests after this one expect a display without one.
    x11::Connection connection;
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST",
                             "_NET_CLIENT_LIST_STACKING", "_NET_WORKAREA", "_NET_DESKTOP_NAMES", "_NET_NUMBER_OF_DESKTOPS",
                             "_NET_CURRENT_DESKTOP", "_NET_DESKTOP_GEOMETRY", "_NET_DESKTOP_VIEWPORT", "_NET_SHOWING_DESKTOP",
                             "_OB_THEME", "_OB_VERSION", "_OB_CONFIG_FILE"})
        xcb_delete_property(connection.get(), connection.root(), x11::atom(connection.get(), name));
    xcb_flush(connection.get());
}

void AgentRepliesX11Test::pasteReachesTheTerminal()
{
    TestTerminal terminal;
    terminal.setWindowTitle(QStringLiteral("test terminal"));
    terminal.resize(400, 200);
    // A window mapped while the window manager still starts up can be lost
    // by it: map it again until the window manager has made it the active
    // window.
    x11::Connection server;
    const uint32_t window = static_cast<uint32_t>(terminal.winId());
    bool inFront = false;
    for (int attempt = 0; attempt < 10 && !inFront; ++attempt) {
        terminal.hide();
        terminal.show();
        inFront = QTest::qWaitFor([&] { return activeWindow(server) == window; }, serverDeadline / 10);
    }
    QVERIFY(inFront);
    testing::FakeWindowManager classes;
    classes.setWindowClass(window, "xterm", "XTerm");
    QCOMPARE(X11WindowActivation::activeProcess(), std::optional<qint64>(::getpid()));

    // Another app comes in front (xmessage names no process on its window):
    // once the window manager says so, not merely once the terminal heard
    // it lost the focus.
    other_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+300+300"), QStringLiteral("another app")});
    QVERIFY(other_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!terminal.isActiveWindow() && activeWindow(server) != 0 && activeWindow(server) != window,
                             serverDeadline);
    QCOMPARE(X11WindowActivation::activeProcess(), std::nullopt);

    InMemoryDefaults defaults;
    SystemScheduler scheduler;
    AgentCenter center(nullptr, QStringLiteral("/nonexistent-home"), QString(), QString(), defaults, scheduler);
    // Key presses are allowed here: the display has XTest and a free keyboard.
    center.canPressKeys = [] { return X11WindowActivation::isKeyboardFree(); };
    center.setTypesReplies(true);
    // The program gives the window manager a short fixed moment to bring the
    // terminal forward before it pastes; a loaded one takes longer. So each
    // step here runs once the server names the terminal active (or the
    // deadline has passed), and the step's own check that it is in front
    // still decides.
    center.later = [&](std::chrono::milliseconds delay, std::function<void()> step) {
        QTimer::singleShot(delay, &terminal, [&server, window, step = std::move(step)] {
            (void)QTest::qWaitFor([&] { return activeWindow(server) == window; }, serverDeadline);
            step();
        });
    };
    AgentHost host;
    host.appPid = static_cast<qint32>(::getpid());
    host.appName = QStringLiteral("XTerm");
    testing::feedAgentHook(center.store(), AgentKind::claude, QStringLiteral("s"), "Stop", host);

    QVERIFY(center.sendReply(QStringLiteral("run the tests\n"), QStringLiteral("s")));
    QCOMPARE(QApplication::clipboard()->text(), "run the tests");
    QTRY_VERIFY_WITH_TIMEOUT(terminal.isActiveWindow(), serverDeadline);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.lines, QStringList{"run the tests"}, serverDeadline);
    QVERIFY(!center.sessionNote());
}

void AgentRepliesX11Test::keyboardHeldByAnother()
{
    QVERIFY(X11WindowActivation::isKeyboardFree());
    // Someone else (a locker, a password prompt) holds the keyboard.
    x11::Connection locker;
    x11::Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        locker.get(),
        xcb_grab_keyboard(locker.get(), 0, locker.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    QVERIFY(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    QVERIFY(!X11WindowActivation::isKeyboardFree());
    xcb_ungrab_keyboard(locker.get(), XCB_CURRENT_TIME);
    xcb_flush(locker.get());
    QTRY_VERIFY_WITH_TIMEOUT(X11WindowActivation::isKeyboardFree(), serverDeadline);
}

QTEST_MAIN(AgentRepliesX11Test)
#include "tst_agent_replies_x11.moc"
