// Following the active window: windows with WM_CLASS and a GTK application
// id are made active by setting _NET_ACTIVE_WINDOW on the root window, as a
// window manager does (Xvfb runs none).

#include "platform/x11_active_window.h"
#include "support/fake_window_manager.h"

#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstring>

using namespace pindle;

// The macro has to stand outside every namespace. It lets a QVariant carry the type, which is how
// the signal spy hands back its arguments.
Q_DECLARE_METATYPE(pindle::ActiveApplication)

using pindle::testing::FakeWindowManager;

class X11ActiveWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reportsEachNewActiveApplication_data();
    void reportsEachNewActiveApplication();

private:
    // A member, so that the folder lasts as long as the environment variables pointing into it are
    // needed.
    QTemporaryDir data_;
};

void X11ActiveWindowTest::initTestCase()
{
    qRegisterMetaType<pindle::ActiveApplication>();
    // A desktop file that names its window class, as password managers' do.
    QDir().mkpath(data_.filePath("applications"));
    QFile desktop(data_.filePath("applications/org.keepassxc.KeePassXC.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    // The Name in the second group must not replace the application's own: the first row expects
    // "KeePassXC", not "Lock all".
    desktop.write("[Desktop Entry]\nType=Application\nName=KeePassXC\nStartupWMClass=keepassxc\n"
                  "[Desktop Action Lock]\nName=Lock all\n");
    desktop.close();
    // Set before any watcher exists. The second variable names a folder that is not there, so
    // desktop files installed on the machine cannot change the results.
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data_.filePath("none").toUtf8());
}

void X11ActiveWindowTest::reportsEachNewActiveApplication_data()
{
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("gtkId");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");

    QTest::newRow("desktop file by its window class") << QByteArray("keepassxc") << QByteArray("KeePassXC")
                                                      << QByteArray() << "org.keepassxc.KeePassXC" << "KeePassXC";
    // The identifier comes from the GTK id, but the name still comes from the window class.
    QTest::newRow("GTK application id") << QByteArray("gnome-text-editor") << QByteArray("Gnome-text-editor")
                                        << QByteArray("org.gnome.TextEditor") << "org.gnome.TextEditor"
                                        << "Gnome-text-editor";
    // With nothing better to go by, the class part "XTerm" serves as both identifier and name, not
    // the instance "xterm".
    QTest::newRow("nothing but WM_CLASS") << QByteArray("xterm") << QByteArray("XTerm") << QByteArray() << "XTerm"
                                          << "XTerm";
}

void X11ActiveWindowTest::reportsEachNewActiveApplication()
{
    QFETCH(QByteArray, instance);
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, gtkId);
    QFETCH(QString, identifier);
    QFETCH(QString, name);

    FakeWindowManager manager;
    X11ActiveWindowWatcher watcher;
    QVERIFY(watcher.isConnected());
    // Has to listen before the window is activated, or the signal could be missed.
    QSignalSpy spy(&watcher, &X11ActiveWindowWatcher::activated);

    const xcb_window_t window = manager.window(instance, className, gtkId, 4242);
    manager.activate(window);
    QVERIFY(spy.wait(5000));
    const auto application = spy.last().first().value<ActiveApplication>();
    QCOMPARE(application.identifier, identifier);
    QCOMPARE(application.name, name);
    QCOMPARE(application.processId, qint64(4242));
    QCOMPARE(watcher.current(), application);

    // Setting the same window again is no new activation.
    manager.activate(window);
    const xcb_window_t other = manager.window("other", "Other", {}, 0);
    manager.activate(other);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.last().first().value<ActiveApplication>().identifier, QString("Other"));
    // One signal for each window. The repeated activation came before the other window's, so a
    // signal for it would already have been counted by now, with no extra wait needed.
    QCOMPARE(spy.count(), 2);
}

QTEST_MAIN(X11ActiveWindowTest)
#include "tst_x11_active_window_x11.moc"
