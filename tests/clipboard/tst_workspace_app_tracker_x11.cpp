// Following the apps in front on a real X display, with windows made active
// as a window manager does: while following, each activation is listed once;
// our own windows never are; the last other app is known either way.

#include "clipboard/workspace_app_tracker.h"
#include "support/fake_window_manager.h"

#include <QtTest>

using namespace pindle;
using pindle::testing::FakeWindowManager;

namespace {

QStringList classes(const QList<ActiveApplication>& apps)
{
    QStringList names;
    for (const ActiveApplication& app : apps)
        names.append(app.wmClass);
    return names;
}

} // namespace

class WorkspaceAppTrackerX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsActivationsButNeverOurOwnWindows();
};

void WorkspaceAppTrackerX11Test::followsActivationsButNeverOurOwnWindows()
{
    FakeWindowManager manager;
    const uint32_t editor = manager.window("gedit", "Gedit", {}, 32001);
    const uint32_t browser = manager.window("Navigator", "firefox-esr", {}, 32002);
    const uint32_t ours = manager.window("pindle", "Pindle", {}, 32999);

    WorkspaceAppTracker tracker(std::make_unique<X11ActiveWindowWatcher>(), 32999);
    manager.activate(browser);
    QTRY_COMPARE(tracker.lastOtherApp()->wmClass, QString("firefox-esr"));
    QVERIFY(tracker.seen().isEmpty()); // not following yet

    tracker.start();
    manager.activate(editor);
    QTRY_COMPARE(classes(tracker.seen()), QStringList{"Gedit"});
    manager.activate(ours);
    QTRY_COMPARE(tracker.frontmost().wmClass, QString("Pindle"));
    manager.activate(browser);
    QTRY_COMPARE(classes(tracker.seen()), (QStringList{"Gedit", "firefox-esr"}));
    manager.activate(editor);
    QTRY_COMPARE(classes(tracker.seen()), (QStringList{"firefox-esr", "Gedit"}));
    QCOMPARE(tracker.lastOtherApp()->wmClass, QString("Gedit"));
    QCOMPARE(tracker.lastOtherApp()->processId, 32001);

    tracker.keepLatest();
    QCOMPARE(classes(tracker.seen()), QStringList{"Gedit"});

    // Our own window in front: the last other app stays the paste target.
    manager.activate(ours);
    QTRY_COMPARE(tracker.frontmost().processId, 32999);
    QCOMPARE(tracker.lastOtherApp()->wmClass, QString("Gedit"));
    QCOMPARE(classes(tracker.seen()), QStringList{"Gedit"});

    tracker.stop();
    QVERIFY(tracker.seen().isEmpty());
    manager.activate(browser);
    QTRY_COMPARE(tracker.lastOtherApp()->wmClass, QString("firefox-esr"));
    QVERIFY(tracker.seen().isEmpty());
}

QTEST_MAIN(WorkspaceAppTrackerX11Test)
#include "tst_workspace_app_tracker_x11.moc"
