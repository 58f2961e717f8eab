// The tray menu on a real X display without a tray host (Xvfb has none):
// Pindle says so once, the summon shortcut pops the same menu up with live
// titles, works by keyboard however often it is summoned (with a tray host
// too, as a tray icon cannot be reached by keys), and it quits cleanly from
// it. A left click on the tray icon opens the menu too, and a
// keep-awake request the desktop refused leaves no check mark and is said
// at the pointer.

#include "app/app_delegate.h"
#include "app/menu_bar_item.h"
#include "commands/command_registry.h"
#include "coordinator_fixture.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"
#include "system/keep_awake.h"
#include "support/root_properties_kept.h"

#include <QtTest>

#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QToolTip>

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <cstring>
#include <optional>

using namespace pindle;
using namespace pindle::testing;

class MenuBarItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSummonedMenuWorksByKeyboardEveryTime_data();
    void theSummonedMenuWorksByKeyboardEveryTime();
    void withoutATrayHostTheMenuPopsUp();
    void clicksOnTheTrayIcon_data();
    void clicksOnTheTrayIcon();
    void aRefusedKeepAwakeIsSaidAndLeftUnchecked();
};

namespace {
QStringList titles(const QMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}
// Presses and lets go of keys as a person does, through XTest, so the hot
// key's grab is active for as long as the keys are down.
class Keyboard
{
public:
    Keyboard() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() { xcb_disconnect(connection_); }

    void press(uint32_t keysym) { send(keysym, XCB_KEY_PRESS); }
    void release(uint32_t keysym) { send(keysym, XCB_KEY_RELEASE); }
    void tap(uint32_t keysym)
    {
        press(keysym);
        release(keysym);
    }
    // Holds Super+Shift+Space down a while before letting go, long enough
    // for the program to see the press and act on it.
    void summon()
    {
        for (const uint32_t key : {uint32_t(XK_Super_L), uint32_t(XK_Shift_L), uint32_t(XK_space)})
            press(key);
        QTest::qWait(300);
        for (const uint32_t key : {uint32_t(XK_space), uint32_t(XK_Shift_L), uint32_t(XK_Super_L)})
            release(key);
    }

private:
    void send(uint32_t keysym, uint8_t type)
    {
        const uint8_t keycode = x11::keycodeForKeysym(connection_, keysym);
        xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // A round trip, so the key has happened when this returns.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
};

// A tray host as the desktop's panel is one: the owner of the screen's
// system-tray selection, announced to the clients. It docks nothing.
class FakeTrayHost
{
public:
    FakeTrayHost() : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window_;
        xcb_send_event(connection_, false, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~FakeTrayHost()
    {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, false, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return out;
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

} // namespace

void MenuBarItemTest::theSummonedMenuWorksByKeyboardEveryTime_data()
{
    QTest::addColumn<bool>("trayHost");
    QTest::newRow("no tray host") << false;
    QTest::newRow("a tray host") << true;
}

void MenuBarItemTest::theSummonedMenuWorksByKeyboardEveryTime()
{
    QFETCH(bool, trayHost);
    std::optional<FakeTrayHost> tray;
    if (trayHost)
        tray.emplace();
    QCOMPARE(QSystemTrayIcon::isSystemTrayAvailable(), trayHost);
    // Under a window manager, a menu shown while the hot key's keys are
    // still down never gets the keyboard; Xvfb alone does not show it.
    testing::RootPropertiesKept rootProperties; // declared first: restored after openbox ends
    QProcess windowManager;
    windowManager.setProgram(QStringLiteral("openbox"));
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start();
    if (!windowManager.waitForStarted(5000))
        QSKIP("openbox is not installed");
    const auto stopWindowManager = qScopeGuard([&windowManager] {
        windowManager.terminate();
        windowManager.waitForFinished(5000);
    });
    QTest::qWait(500); // openbox takes the screen

    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    delegate.coordinator().settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching();
    if (!trayHost)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);
    QSignalSpy chosen(item.menu(), &QMenu::triggered);
    Keyboard keys;

    for (int round = 0; round < 3; ++round) {
        keys.summon();
        QTRY_VERIFY2(item.menu()->isVisible(), qPrintable(QString("summon %1").arg(round + 1)));
        // The menu has the keyboard: Esc closes it, arrows and Return choose.
        if (round == 1) {
            keys.tap(XK_Down);
            keys.tap(XK_Return);
            QTRY_COMPARE(chosen.count(), 1);
            // The first item, the companion's own.
            QVERIFY(chosen.at(0).at(0).value<QAction*>()->text().contains("Companion"));
        } else {
            keys.tap(XK_Escape);
        }
        QTRY_VERIFY2(!item.menu()->isVisible(), qPrintable(QString("closing %1").arg(round + 1)));
    }
    // The tests after this one have no tray host again.
    tray.reset();
    QTRY_VERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
}

void MenuBarItemTest::withoutATrayHostTheMenuPopsUp()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    delegate.coordinator().settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching(); // registers the global shortcuts
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);

    // A five-minute timer started as a command shows in the menu.
    delegate.coordinator().commands().run(CommandID("timer-5"), CommandInvocation::notepad);
    // The summon shortcut pops the menu up where there is no tray.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_space));
    QTRY_VERIFY(item.menu()->isVisible());
    const QStringList shown = titles(*item.menu());
    QVERIFY2(shown.contains("Cancel Timer (5 min left)"), qPrintable(shown.join(" | ")));
    QCOMPARE(shown.first(), "Put Companion to Sleep\tSuper+Shift+Space");
    QVERIFY(shown.contains("Clipboard History\tSuper+Shift+V"));
    QCOMPARE(shown.last(), "Quit Pindle");
    if (qEnvironmentVariableIsSet("PINDLE_MENU_SCREENSHOT"))
        item.menu()->grab().save(qEnvironmentVariable("PINDLE_MENU_SCREENSHOT"));
    item.menu()->hide();

    bool quit = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quit = true; });
    QTimer::singleShot(0, item.menu()->actions().last(), &QAction::trigger);
    QCoreApplication::exec(); // returns once the quit entry has asked to quit
    QVERIFY(quit);
}

void MenuBarItemTest::clicksOnTheTrayIcon_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("click");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left") << QSystemTrayIcon::Trigger << true;
    // The tray shows the menu itself on a right click.
    QTest::newRow("right") << QSystemTrayIcon::Context << false;
    QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << false;
}

void MenuBarItemTest::clicksOnTheTrayIcon()
{
    QFETCH(QSystemTrayIcon::ActivationReason, click);
    QFETCH(bool, opens);
    CoordinatorFixture fixture;
    AppDelegate delegate(std::move(fixture.coordinator));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);
    // As the tray reports a click on the icon.
    Q_EMIT item.trayIcon()->activated(click);
    if (opens) {
        QTRY_VERIFY(item.menu()->isVisible());
        QCOMPARE(titles(*item.menu()).last(), "Quit Pindle");
        item.menu()->hide();
    } else {
        QTest::qWait(100);
        QVERIFY(!item.menu()->isVisible());
    }
}

void MenuBarItemTest::aRefusedKeepAwakeIsSaidAndLeftUnchecked()
{
    CoordinatorFixture fixture({.hasLid = false, .acceptsActivity = false});
    AppDelegate delegate(std::move(fixture.coordinator));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);
    auto keepAwake = [&]() -> QAction* {
        for (QAction* action : item.menu()->actions())
            if (action->text().startsWith("Keep Computer Awake"))
                return action;
        return nullptr;
    };
    item.popUp(QPoint(200, 200));
    QTRY_VERIFY(item.menu()->isVisible());
    QVERIFY(keepAwake() && keepAwake()->isCheckable() && !keepAwake()->isChecked());
    keepAwake()->trigger();
    item.menu()->hide();

    QVERIFY(!delegate.coordinator().keepAwake().isOn());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             "Your desktop didn't take the keep-awake request, so your computer may still go to sleep.");
    item.popUp(QPoint(200, 200));
    QTRY_VERIFY(item.menu()->isVisible());
    QVERIFY(!keepAwake()->isChecked());
    item.menu()->hide();
}

QTEST_MAIN(MenuBarItemTest)
#include "tst_menu_bar_item_x11.moc"
