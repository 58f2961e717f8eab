// The file shelf with 50 entries: loading and saving shelf.json, what adding
// 50 files costs the main thread, a full availability check, painting the
// paper while it scrolls, and how soon a drag starts once the pointer has
// moved 4 points.
//
//   - load, save: the store's own steps on its worker (read, parse, check;
//     encode, write atomically), median and worst of many runs;
//   - add 50: the main thread's share of one request of 50 real files (the
//     snapshot, taking in the verdicts, the save hand-off and its answer),
//     with the file facts and bookmarks made beside it, not counted;
//   - refresh: from the call to its answer, 50 entries resolved one after
//     another on the background workers;
//   - frame: one repaint of the list after each scroll step of 6 points
//     through the whole list (what scrolling redraws);
//   - drag: from the move that crosses 4 points to the moment the drag is
//     handed its file and picture (the entry looked up beside the main
//     thread, the picture made).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_file_shelf [--repeat N]
// (or under Xvfb without QT_QPA_PLATFORM, to include the X server's part).

#include "fileshelf/file_shelf_drag.h"
#include "fileshelf/file_shelf_icons.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "fileshelf/file_shelf_row.h"
#include "fileshelf/file_shelf_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

struct Figures
{
    std::vector<double> ms;
    void add(qint64 nanoseconds) { ms.push_back(double(nanoseconds) / 1e6); }
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double worst() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void report(const char* what, Figures& figures, const char* goal)
{
    std::printf("%-34s median %7.3f ms   worst %7.3f ms   (%zu runs; goal %s)\n", what, figures.median(),
                figures.worst(), figures.ms.size(), goal);
}

// Keeps background jobs until run, so their time stays off the books.
struct HeldJobs
{
    std::vector<std::function<void()>> jobs;
    BackgroundWork::Runner runner()
    {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll()
    {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            job();
        }
    }
};

class NoPicker final : public FileShelfPicking
{
public:
    void chooseItems(std::function<void(QList<QUrl>)> done) override { done({}); }
};

template <typename Predicate>
void spin(Predicate done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--repeat")
            repeat = std::max(1, QByteArray(argv[i + 1]).toInt());
    }

    QTemporaryDir dir;
    const QString files = dir.filePath("files");
    QDir().mkpath(files);
    QList<QUrl> urls;
    for (int n = 0; n < 50; ++n) {
        const QString path = files + QStringLiteral("/Document number %1 with a longer name.pdf").arg(n);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("content");
        urls.append(QUrl::fromLocalFile(path));
    }

    // --- Store.
    Figures load, save, addCost, refresh, frame, drag;
    QList<FileShelfItem> items;
    {
        FileShelfService service(std::make_unique<FileShelfStore>(dir.filePath("once")), systemClock());
        bool loaded = false;
        service.load([&] { loaded = true; });
        spin([&] { return loaded; });
        bool added = false;
        service.add(urls, [&](FileShelfAddResult) { added = true; });
        spin([&] { return added; });
        items = service.items();
    }
    FileShelfStore store(dir.filePath("store"));
    for (int run = 0; run < repeat * 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        store.saveNow(items, run + 1);
        save.add(clock.nsecsElapsed());
        clock.restart();
        const auto loaded = store.loadNow();
        load.add(clock.nsecsElapsed());
        if (!loaded || !loaded->has_value() || (*loaded)->size() != 50) {
            std::fprintf(stderr, "the shelf did not load back\n");
            return 1;
        }
    }

    // --- Adding 50 files: the main thread's share.
    for (int run = 0; run < repeat; ++run) {
        HeldJobs held;
        FileShelfService service(std::make_unique<FileShelfStore>(dir.filePath(QStringLiteral("add%1").arg(run))),
                                 systemClock(), {}, held.runner());
        bool loaded = false;
        service.load([&] { loaded = true; });
        spin([&] { return loaded; });
        bool added = false;
        QElapsedTimer clock;
        qint64 mainThread = 0;
        clock.start();
        service.add(urls, [&](FileShelfAddResult) { added = true; });
        mainThread += clock.nsecsElapsed();
        held.runAll(); // beside the main thread in the program
        // The verdicts come back, are taken in and handed to the store.
        clock.restart();
        QCoreApplication::processEvents();
        mainThread += clock.nsecsElapsed();
        service.store().waitForIdle();
        clock.restart();
        QCoreApplication::processEvents();
        mainThread += clock.nsecsElapsed();
        spin([&] { return added; });
        addCost.add(mainThread);
        if (service.items().size() != 50) {
            std::fprintf(stderr, "adding fell short\n");
            return 1;
        }
    }

    // --- The paper over a full shelf.
    FileShelfService service(std::make_unique<FileShelfStore>(dir.filePath("store")), systemClock());
    bool loaded = false;
    service.load([&] { loaded = true; });
    spin([&] { return loaded; });
    FileShelfPaperModel model(service, std::make_unique<NoPicker>(),
                              [](const QList<QUrl>&, std::function<void(bool)> done) { done(true); });
    for (int run = 0; run < repeat; ++run) {
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        model.refreshAvailability([&] { done = true; });
        spin([&] { return done; });
        refresh.add(clock.nsecsElapsed());
    }

    FileShelfPaperView view(model);
    view.resize(400, 480);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QScrollBar* bar = view.list()->verticalScrollBar();
    for (int run = 0; run < std::max(1, repeat / 5); ++run) {
        for (int value = bar->minimum(); value <= bar->maximum(); value += 6) {
            bar->setValue(value);
            QElapsedTimer clock;
            clock.start();
            view.list()->viewport()->repaint();
            frame.add(clock.nsecsElapsed());
        }
        bar->setValue(0);
    }

    // --- Drag start: from the move past 4 points to the drag's start.
    for (int run = 0; run < repeat; ++run) {
        FileShelfRow* row = view.rows().at(run % 50);
        QElapsedTimer clock;
        bool started = false;
        const QUuid id = service.items().at(run % 50).id;
        row->dragOut = [&](QWidget*) {
            model.dragItemOut(id, [&](const QUrl& url, std::function<void()> ended) {
                const QPixmap image = shelfDragImage(url, QStringLiteral("a.pdf"), false);
                drag.add(clock.nsecsElapsed());
                started = !image.isNull();
                ended();
            });
        };
        row->handle().pressed(QPointF(10, 10), false);
        clock.start();
        row->handle().moved(QPointF(14, 10));
        spin([&] { return started; });
        row->handle().released();
    }

    std::printf("File shelf, 50 entries (%s)\n", qPrintable(QGuiApplication::platformName()));
    report("load shelf.json", load, "<= 5 ms");
    report("save shelf.json", save, "<= 5 ms");
    report("add 50 files, main thread", addCost, "<= 2 ms");
    report("refreshAvailability", refresh, "<= 10 ms");
    report("paper frame while scrolling", frame, "<= 4 ms");
    report("drag start after 4 points", drag, "within the frame, 16.7 ms");
    return 0;
}
