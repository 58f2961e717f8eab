// The notch workspace's model and controller, which run every display frame:
//
//   - tick: one frame of the animator in the middle of the alarm's shaking
//     (a timeline of 133 segments), sampled and published (goal 2 µs);
//   - transition: one change of shape, its steps built and its first frame
//     published, cycling through compact, expanded and resting (goal 20 µs);
//   - snapshot: makeData with 500 listed clips, 1,000 notes, 50 shelf items,
//     12 captures and 50 agent sessions (goal 20 µs), and the same with 10
//     and with 10,000 clips in the history (goal: within 10 %);
//   - arrow: a down arrow in the clipboard tab over 500 clips (goal 50 µs);
//   - and three checks: a notice's first frame is published inside
//     showNotice, no clock runs once everything settled, and a storm of 100
//     notices a second for ten seconds keeps one timeline and flat memory.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_workspace_model [--repeat N]

#include "agents/agent_center.h"
#include "character/frame_clock.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "commands/command_registry.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "platform/reduce_motion.h"
#include "platform/user_defaults.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "support/agent_hook_events.h"
#include "support/fake_scheduler.h"
#include "support/file_shelf_fixture.h"
#include "workspace/notch_workspace_controller.h"
#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using State = NotchWorkspaceState;

double microseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e3;
}

// The median, the 99th percentile and the worst run; on a shared machine
// the worst is mostly the other programs'.
void report(const char* what, QList<double> us, const char* goal)
{
    std::sort(us.begin(), us.end());
    const double p99 = us.isEmpty() ? 0 : us[qsizetype(double(us.size() - 1) * 0.99)];
    std::printf("%-34s median %6.2f µs  99%% %7.2f µs  worst %8.2f µs  (%lld runs; goal %s)\n", what,
                bench::median(us), p99, bench::worst(us), static_cast<long long>(us.size()), goal);
}

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}

// The controller over services holding as much as a busy day gives them.
struct World
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    RecentCaptures captures;
    FakeScheduler scheduler;
    ManualFrameClock clock;
    FakeClipboardHistorySource source;
    std::unique_ptr<ClipboardHistoryModel> clipboard;
    FileShelfFixture shelfFiles;
    std::unique_ptr<FileShelfPaperModel> shelf;
    QTemporaryDir notesFolder;
    std::unique_ptr<QuickNotesService> notes;
    std::unique_ptr<QuickNotesPaperModel> notesModel;
    QTemporaryDir agentsHome;
    std::unique_ptr<AgentCenter> agents;
    std::unique_ptr<NotchWorkspaceController> c;
    double now = 0;

    explicit World(int clips)
    {
        for (int i = 0; i < clips; ++i)
            source.history.append(FakeClipboardHistorySource::entry(QStringLiteral("clip %1").arg(i), ClipKind::text,
                                                                    i));
        clipboard = std::make_unique<ClipboardHistoryModel>(source, scheduler);
        for (int i = 0; i < 12; ++i) {
            CapturedScreenshot shot;
            shot.id = QUuid::createUuid();
            shot.image = QImage(64, 40, QImage::Format_RGB32);
            shot.image.fill(Qt::gray);
            captures.add(shot);
        }
        QStringList names;
        for (int i = 0; i < 50; ++i)
            names << QStringLiteral("file %1.pdf").arg(i);
        shelfFiles.writeShelf(names);
        shelfFiles.load();
        shelf = std::make_unique<FileShelfPaperModel>(*shelfFiles.service);
        notes = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(notesFolder.path()),
                                                    scheduler.wallClock(), scheduler, std::chrono::milliseconds(500));
        bool loaded = false;
        notes->load([&] { loaded = true; });
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (int i = 0; i < 1000; ++i)
            notes->setBody(notes->newNote()->id, QStringLiteral("Note %1\nwith a second line").arg(i));
        notesModel = std::make_unique<QuickNotesPaperModel>(*notes);
        agents = std::make_unique<AgentCenter>(nullptr, agentsHome.path(), QStringLiteral("/usr/bin/true"),
                                               agentsHome.filePath(QStringLiteral("agents.sock")), defaults, scheduler);
        for (int i = 0; i < 50; ++i)
            feedAgentHook(agents->store(), AgentKind::claude, QStringLiteral("session-%1").arg(i), "UserPromptSubmit",
                          {}, {{"prompt", "fix the build"}});
        c = std::make_unique<NotchWorkspaceController>(NotchWorkspaceController::Services{
            .settings = settings,
            .commands = commands,
            .captures = captures,
            .scheduler = scheduler,
            .clock = clock,
            .clipboard = clipboard.get(),
            .clipboardActions = nullptr,
            .screenshots = nullptr,
            .fileShelf = shelf.get(),
            .quickNotes = notesModel.get(),
        });
        c->setAgents(agents.get());
        c->model().expandToTab(Tab::clipboard);
        settle();
    }

    NotchWorkspaceModel& model() { return c->model(); }
    void frame()
    {
        now += 1.0 / 60;
        clock.tick(now);
    }
    void settle()
    {
        for (int i = 0; i < 6000 && clock.isRunning(); ++i)
            frame();
    }
};

QList<double> snapshotTimes(World& world, int repeat)
{
    world.c->makeData(); // the parts kept between snapshots
    QList<double> us;
    QElapsedTimer timer;
    for (int i = 0; i < repeat; ++i) {
        timer.start();
        const NotchWorkspaceData data = world.c->makeData();
        us << microseconds(timer.nsecsElapsed());
        Q_UNUSED(data);
    }
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--repeat")
            repeat = QByteArray(argv[i + 1]).toInt();
    }
    ReduceMotion::shared().setOverride(false);

    World world(500);
    NotchWorkspaceModel& model = world.model();
    QElapsedTimer timer;

    // The alarm's shaking: one frame at a time.
    model.collapse();
    world.settle();
    model.showNotice(NotchWorkspaceNotice::alarm(5));
    QList<double> ticks;
    for (int i = 0; i < 900 && world.clock.isRunning(); ++i) {
        world.now += 1.0 / 60;
        timer.start();
        world.clock.tick(world.now);
        ticks << microseconds(timer.nsecsElapsed());
    }
    report("tick (alarm shaking)", ticks, "2 µs");
    model.collapse();
    world.settle();

    // The model's own work: a bare model, so the controller's readying of a
    // tab as it opens is not counted.
    {
        ManualFrameClock clock;
        NotchWorkspaceModel bare(NotchWorkspaceLayout{}, clock);
        bare.showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("hello")));
        QList<double> byState[3];
        const State cycle[] = {State::compact, State::expanded, State::resting};
        double t = 0;
        for (int i = 0; i < 3 * repeat; ++i) {
            const State state = cycle[i % 3];
            timer.start();
            bare.transition(state, false, state == State::compact ? std::optional(2.6) : std::nullopt);
            byState[i % 3] << microseconds(timer.nsecsElapsed());
            for (int f = 0; f < 3; ++f)
                clock.tick(t += 1.0 / 60);
        }
        report("transition to compact (with hold)", byState[0], "20 µs");
        report("transition to expanded", byState[1], "20 µs");
        report("transition to resting", byState[2], "20 µs");
    }
    model.expandToTab(Tab::clipboard);
    world.settle();

    const QList<double> snapshot = snapshotTimes(world, repeat);
    report("snapshot, 500 clips", snapshot, "20 µs");
    World few(10);
    const QList<double> fewSnapshots = snapshotTimes(few, repeat);
    report("snapshot, 10 clips", fewSnapshots, "within 10 % of 500");
    World many(10000);
    const QList<double> manySnapshots = snapshotTimes(many, repeat);
    report("snapshot, 10,000 clips", manySnapshots, "within 10 % of 500");

    QList<double> arrows;
    if (model.state() != State::expanded || world.c->visibleItems(Tab::clipboard).size() != 500)
        qFatal("The clipboard tab should be open on 500 clips.");
    for (int i = 0; i < repeat; ++i) {
        timer.start();
        world.c->handleKeyCommand(OverlayKeyCommand{i % 600 < 300 ? OverlayKeyCommand::Kind::moveDown
                                                                  : OverlayKeyCommand::Kind::moveUp});
        arrows << microseconds(timer.nsecsElapsed());
    }
    report("arrow key, 500 clips", arrows, "50 µs");

    // The first frame of a notice is out before showNotice returns.
    model.collapse();
    world.settle();
    int published = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&model.animator(), &NotchWorkspaceAnimator::frameChanged, [&] { ++published; });
    model.showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("hello")));
    std::printf("%-40s %s\n", "first frame inside showNotice", published > 0 ? "yes" : "NO");
    QObject::disconnect(counting);
    world.settle();
    std::printf("%-40s %s\n", "clock stopped once settled", world.clock.isRunning() ? "NO" : "yes");

    // A storm: 100 notices a second for ten seconds, every kind that
    // replaces the one before.
    qsizetype longest = 0;
    qint64 afterTwoSeconds = 0;
    const double storm = world.now;
    for (int i = 0; i < 1000; ++i) {
        const NotchWorkspaceNotice notice =
            i % 3 == 0 ? NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::captured)
            : i % 3 == 1 ? NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copy %1").arg(i))
                         : NotchWorkspaceNotice::network(NetworkNotice::online());
        model.showNotice(notice, QUuid::createUuid());
        // Notices at 100 a second, frames at 60.
        while (world.now < storm + (i + 1) / 100.0)
            world.frame();
        if (model.animator().timeline())
            longest = std::max(longest, model.animator().timeline()->segments.size());
        if (i == 200)
            afterTwoSeconds = residentKiB();
    }
    const qint64 atTheEnd = residentKiB();
    std::printf("%-40s one timeline of at most %lld segments; memory %+lld KiB from 2 s to 10 s\n", "notice storm",
                static_cast<long long>(longest), static_cast<long long>(atTheEnd - afterTwoSeconds));
    return 0;
}
