// How fast the settings window comes up and answers, and what it costs:
//   - from the command to the painted window, the first time (window and
//     first page built) and later (shown again);
//   - a tab switch to the painted page, the first time a page is shown and
//     later;
//   - the login switch, from the click to the autostart file written or
//     removed;
//   - the "Add Running App" menu over 150 windows of the window manager's
//     list (reading each window and describing its app, then filtering);
//   - the memory the window adds (resident set, before and after);
//   - timers left running once the window is closed.
//
// Run under Xvfb (the running apps need an X server; the bench sets the
// window manager's list itself):
//   Xvfb :64 -screen 0 1440x900x24 & DISPLAY=:64 build/bin/bench_settings_window [--repeat N]

#include "app/coordinator_fixture.h"
#include "platform/login_item.h"
#include "platform/running_apps.h"
#include "support/fake_window_manager.h"
#include "support/root_properties_kept.h"
#include "paint_watch.h"
#include "timings.h"
#include "windows/clipboard_settings_page.h"
#include "windows/settings_view.h"
#include "windows/settings_window_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace pindle;
using namespace pindle::bench;

namespace {

double untilPainted(QWidget* widget, const std::function<void()>& action)
{
    PaintWatch watch(widget, SettingsWindowController::identifier);
    QElapsedTimer timer;
    timer.start();
    action();
    while (!watch.painted && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return milliseconds(timer);
}

void report(const char* what, const QList<double>& samples, double goal)
{
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  (goal %.0f ms)\n", what, median(samples), worst(samples),
                goal);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("XCTestConfigurationFilePath", "bench");
    QApplication app(argc, argv);
    int repeat = 20;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--repeat")); at >= 0 && at + 1 < arguments.size())
        repeat = std::max(1, arguments[at + 1].toInt());

    const double before = residentMiB();
    testing::CoordinatorFixture fixture;
    AppCoordinator& coordinator = *fixture.coordinator;
    const double built = residentMiB();

    // A running Pindle has shown windows before (its companion, its papers):
    // the costs of a process's very first window (fonts, the style, the
    // connection's first window) are paid before the command.
    {
        QWidget warm;
        auto* text = new QLabel(QStringLiteral("warm-up"), &warm);
        Q_UNUSED(text);
        untilPainted(&warm, [&] { warm.show(); });
    }

    // The first opening builds the window and the General page.
    const double first = untilPainted(nullptr, [&] { coordinator.showSettings(); });
    QWidget* window = coordinator.settingsWindow()->window();
    const double opened = residentMiB();
    QList<double> later;
    for (int i = 0; i < repeat; ++i) {
        window->close();
        QCoreApplication::processEvents();
        later << untilPainted(window, [&] { coordinator.showSettings(); });
    }

    // Tabs: each page the first time, then switching back and forth.
    auto* view = qobject_cast<SettingsView*>(window);
    const SettingsTab order[] = {SettingsTab::welcome,    SettingsTab::clipboard, SettingsTab::screenshot,
                                 SettingsTab::agents,     SettingsTab::updates,   SettingsTab::general};
    QList<double> firstTabs;
    for (const SettingsTab tab : order)
        firstTabs << untilPainted(view->tabs(), [&] { coordinator.setSettingsTab(tab); });
    QList<double> tabs;
    for (int i = 0; i < repeat; ++i) {
        for (const SettingsTab tab : order)
            tabs << untilPainted(view->tabs(), [&] { coordinator.setSettingsTab(tab); });
    }
    const double allPages = residentMiB();

    // The login switch writing and removing the autostart entry.
    QTemporaryDir home;
    XdgAutostartLoginItem login(home.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/pindle"));
    QList<double> loginChanges;
    for (int i = 0; i < repeat; ++i) {
        for (const bool on : {true, false}) {
            QElapsedTimer timer;
            timer.start();
            login.setEnabled(on);
            loginChanges << milliseconds(timer);
        }
    }

    // "Add Running App" over 150 windows.
    QList<double> running;
    {
        testing::RootPropertiesKept kept;
        testing::FakeWindowManager manager;
        QList<uint32_t> windows;
        for (int i = 0; i < 150; ++i) {
            const QByteArray name = "benchapp" + QByteArray::number(i % 60);
            const uint32_t id = manager.window(name, name.toUpper(), {}, quint32(1000 + i));
            manager.setWindowType(id, "_NET_WM_WINDOW_TYPE_NORMAL");
            windows << id;
        }
        manager.setClientList(windows);
        manager.sync();
        X11RunningApps lister;
        qsizetype listed = 0;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            listed = ClipboardSettingsPage::runningApps(lister.runningApps(), {}, 4242).size();
            running << milliseconds(timer);
        }
        std::printf("running apps listed: %lld of 150 windows\n", qlonglong(listed));
    }

    window->close();
    QCoreApplication::processEvents();
    int activeTimers = 0;
    for (const QTimer* timer : window->findChildren<QTimer*>())
        activeTimers += timer->isActive() ? 1 : 0;

    std::printf("command to painted window, first            %7.2f ms  (goal 120 ms)\n", first);
    report("command to painted window, later", later, 20);
    report("tab switch, page shown the first time", firstTabs, 16);
    report("tab switch, later", tabs, 16);
    report("login switch to file (on or off)", loginChanges, 10);
    report("Add Running App over 150 windows", running, 30);
    std::printf("resident: %.1f MiB before, %.1f with the coordinator, %.1f with the window, %.1f with every page "
                "(window and pages add %.1f MiB; goal 15)\n",
                before, built, opened, allPages, allPages - built);
    std::printf("active timers in the closed window: %d\n", activeTimers);
    return 0;
}
