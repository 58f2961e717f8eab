// The settings window on a real display: its name in task bars, its size and
// place, the apps the window manager lists, and every control named for
// screen readers and reached with Tab.

#include "platform/running_apps.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"
#include "settings/shortcut_recorder.h"
#include "support/fake_window_manager.h"
#include "support/root_properties_kept.h"
#include "windows/clipboard_settings_page.h"
#include "windows/settings_fixture.h"
#include "windows/settings_view.h"
#include "windows/settings_window_controller.h"

#include <QtTest>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QScreen>

#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Reads the title back from the X server instead of asking Qt, so the test sees what a task bar
// would see. The result is empty when the request fails, and also when the property is not set,
// since its value then has length 0.
QString netWmName(QWidget* window)
{
    xcb_connection_t* connection = x11::qtConnection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The 1024 counts units of four bytes, so up to 4096 bytes of title are read. The 0 after the
    // connection keeps the property in place after reading.
    x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, x11::atom(connection, "_NET_WM_NAME"), x11::atom(connection, "UTF8_STRING"),
                         0, 1024),
        nullptr));
    if (!reply)
        return {};
    // X property values carry no terminating null to rely on, so the length is passed along with
    // the bytes.
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The controls a keyboard user must reach on the page on show.
QList<QWidget*> controls(QWidget* page)
{
    QList<QWidget*> found;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget);
        // isVisibleTo() asks whether the widget would show if the page did, so a page not yet on
        // screen still gives its full list. A widget that takes focus by click alone lacks the
        // TabFocus bit and is left out.
        if (control && widget->isVisibleTo(page) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            found << widget;
    }
    return found;
}

} // namespace

class SettingsWindowX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowIsNamedExactlyAndCentred();
    void runningAppsComeFromTheClientList();
    void everyControlIsNamedAndReachedByKeyboard();
    void keysAndTheCloseButtonCloseIt_data();
    void keysAndTheCloseButtonCloseIt();
};

void SettingsWindowX11Test::initTestCase()
{
    // Qt adds the display name to window titles that do not end with it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pindle"));
    // No desktop files: apps are named by their windows alone.
    qputenv("XDG_DATA_HOME", "/nonexistent/data");
    // Desktop files are looked up in the user's directory and in the system-wide ones, so both
    // variables have to be redirected.
    qputenv("XDG_DATA_DIRS", "/nonexistent/data");
}

void SettingsWindowX11Test::windowIsNamedExactlyAndCentred()
{
    SettingsFixture f;
    f.app().showSettings();
    QWidget* window = f.app().settingsWindow()->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The comparison is exact and retried until it holds or times out. "Pindle Settings" does not
    // end with the display name "Pindle", so a suffix added by Qt would fail here.
    QTRY_COMPARE(netWmName(window), QStringLiteral("Pindle Settings"));
    const QRect available = window->screen()->availableGeometry();
    QCOMPARE(window->size(), SettingsWindowController::contentSize(available));
    // QRect::center() rounds down to whole pixels, hence the tolerance of one. On a screen 1920
    // wide the centre is 959, while a window 601 wide placed at 660 has its centre at 960.
    QVERIFY(qAbs(window->geometry().center().x() - available.center().x()) <= 1);
    window->close();
}

void SettingsWindowX11Test::runningAppsComeFromTheClientList()
{
    // Declared before the manager, so it is destroyed after it.
    RootPropertiesKept kept;
    FakeWindowManager manager;
    const uint32_t editor = manager.window("gedit", "Gedit", "org.gnome.gedit", 321);
    manager.setWindowType(editor, "_NET_WM_WINDOW_TYPE_NORMAL");
    const uint32_t untyped = manager.window("pindletest", "PindleTestTerm", {}, 322);
    const uint32_t dock = manager.window("panel", "Panel", {}, 323);
    manager.setWindowType(dock, "_NET_WM_WINDOW_TYPE_DOCK");
    const uint32_t dialog = manager.window("gedit", "Gedit", {}, 321);
    manager.setWindowType(dialog, "_NET_WM_WINDOW_TYPE_DIALOG");
    const uint32_t nameless = manager.window({}, {}, {}, 324);
    const uint32_t ours = manager.window("pindle", "Pindle", {}, 4242);
    manager.setClientList({editor, untyped, dock, dialog, nameless, ours});
    // X requests are buffered on the client side, so the windows and the list are synced before
    // they are read back.
    manager.sync();

    const QList<ActiveApplication> apps = X11RunningApps().runningApps();
    QStringList identifiers;
    for (const ActiveApplication& app : apps)
        identifiers << app.identifier;
    // Three of the six windows come out, in client list order. The editor goes by its third
    // argument, the untyped window by its second because its third is empty, and Pindle itself is
    // still listed at this stage.
    QCOMPARE(identifiers, (QStringList{"org.gnome.gedit", "PindleTestTerm", "Pindle"}));
    // 4242 is the number given to our own window above. Passing it here drops that entry, which
    // takes the three apps down to two.
    const QList<ClipboardSettingsPage::RunningApp> entries = ClipboardSettingsPage::runningApps(apps, {}, 4242);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().identifier, "org.gnome.gedit"); // "Gedit" before "PindleTestTerm"
}

void SettingsWindowX11Test::everyControlIsNamedAndReachedByKeyboard()
{
    SettingsFixture f;
    f.app().settings().setClipboardReturnAction(ClipboardReturnAction::paste);
    f.app().settings().setAgentSound(true);
    f.app().showSettings(SettingsTab::welcome);
    auto* view = qobject_cast<SettingsView*>(f.app().settingsWindow()->window());
    QVERIFY(view);
    // Without an active window QApplication::focusWidget() is null, and the Tab steps below send
    // their keys to that widget.
    QVERIFY(QTest::qWaitForWindowActive(view));
    for (const SettingsTab tab : {SettingsTab::welcome, SettingsTab::general, SettingsTab::clipboard,
                                  SettingsTab::screenshot, SettingsTab::agents, SettingsTab::updates}) {
        f.app().setSettingsTab(tab);
        QWidget* page = view->page(tab);
        QVERIFY(page);
        // Tab skips hidden widgets, so the walk can only start once the page is really on show.
        QTRY_VERIFY(page->isVisible());
        const QList<QWidget*> wanted = controls(page);
        for (QWidget* control : wanted) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible);
            // A name made of spaces alone counts as missing. The message gives the page and the
            // widget's class, as there is no name to print.
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(SettingsView::title(tab) + ": " + control->metaObject()->className()));
        }
        // Tab from the tab bar walks through every control of the page.
        view->tabs()->tabBar()->setFocus();
        QSet<QWidget*> reached;
        // The walk stops as soon as all controls are reached. The limit ends it when focus circles
        // without meeting one of them: 5 controls allow 27 Tabs. A page with no controls passes
        // without a key.
        for (int step = 0; step < 3 * (wanted.size() + 4) && reached.size() < wanted.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (wanted.contains(QApplication::focusWidget()))
                reached.insert(QApplication::focusWidget());
        }
        QVERIFY2(reached.size() == wanted.size(),
                 qPrintable(SettingsView::title(tab) + QStringLiteral(": %1 of %2, focus on %3")
                                                            .arg(reached.size())
                                                            .arg(wanted.size())
                                                            .arg(QApplication::focusWidget()
                                                                     ? QApplication::focusWidget()->metaObject()->className()
                                                                     : "nothing")));
    }

    // The keyboard starts a recording and Escape from the record button
    // cancels it.
    f.app().setSettingsTab(SettingsTab::general);
    // Takes the first push button found on the page, so the test relies on a record button being
    // the first one there.
    auto* record = view->page(SettingsTab::general)->findChildren<QPushButton*>().first();
    record->setFocus();
    QTest::keyClick(record, Qt::Key_Space);
    QVERIFY(f.app().shortcutRecorder().recording());
    // The window is closed with the recording still running, and that alone must end it.
    view->close();
    QVERIFY(!f.app().shortcutRecorder().recording());
}

// The "way" texts are compared word for word in the test, and one that matches no branch there
// falls through to the screen reader's press.
void SettingsWindowX11Test::keysAndTheCloseButtonCloseIt_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc") << "Esc" << false << true;
    QTest::newRow("Ctrl+W") << "Ctrl+W" << false << true;
    QTest::newRow("Close button, by keyboard") << "Tab to Close, Space" << false << true;
    QTest::newRow("Close button, by a screen reader") << "Press on Close" << false << true;
    // While a field records, Esc is the recording's: it cancels, and the
    // window stays.
    QTest::newRow("Esc while recording") << "Esc" << true << false;
}

void SettingsWindowX11Test::keysAndTheCloseButtonCloseIt()
{
    QFETCH(QString, way);
    QFETCH(bool, recording);
    QFETCH(bool, closes);
    SettingsFixture f;
    f.app().showSettings(SettingsTab::general);
    auto* view = qobject_cast<SettingsView*>(f.app().settingsWindow()->window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    QAbstractButton* close = view->closeButton();
    QVERIFY(close);
    if (recording) {
        auto* record = view->page(SettingsTab::general)->findChildren<QPushButton*>().first();
        record->setFocus();
        QTest::keyClick(record, Qt::Key_Space);
        QVERIFY(f.app().shortcutRecorder().recording());
    }

    // Keys are typed on the display, as the user types them.
    X11KeyPoster keyboard;
    if (way == "Esc") {
        QVERIFY(keyboard.postChord({}, XK_Escape));
    } else if (way == "Ctrl+W") {
        QVERIFY(keyboard.postChord({XK_Control_L}, XK_w));
    } else if (way == "Tab to Close, Space") {
        view->tabs()->tabBar()->setFocus();
        // The count of 200 only keeps the loop finite. The comparison after it fails if focus
        // never got to the button.
        for (int step = 0; step < 200 && QApplication::focusWidget() != close; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Space);
    } else {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(close);
        QVERIFY(accessible && accessible->actionInterface());
        QCOMPARE(accessible->text(QAccessible::Name), "Close");
        // Runs the button's press action directly, with no key or mouse event, as assistive
        // software does.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // This wait has to come first. In the row where the window stays, the visibility check would
    // already hold before Esc had arrived, whereas the end of the recording shows that the key was
    // handled.
    QTRY_VERIFY(!f.app().shortcutRecorder().recording());
    QTRY_COMPARE(view->isVisible(), !closes);
    // Closes the window in the row that leaves it open.
    view->close();
}

QTEST_MAIN(SettingsWindowX11Test)
#include "tst_settings_window_x11.moc"
