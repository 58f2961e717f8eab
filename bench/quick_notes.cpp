// How quick notes keep up with many notes.
//
// Fills a notes store in a temporary folder and measures:
//   - loading 10,000 notes (the store's read on its worker, hand-back, the
//     service's sort) until the service is ready;
//   - a search keystroke over 10,000 notes (the paper's visible notes for a
//     query one letter longer each time);
//   - with 1,000 notes, a keystroke in the body editor until the paper has
//     repainted (service edit, re-sort, list snapshot, paint);
//   - with 1,000 notes, one edited note's save on the store's worker.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_quick_notes [--repeat N]
// Goals: load ≤ 150 ms, search ≤ 8 ms per keystroke, keystroke to repaint
// ≤ 4 ms, one-note save ≤ 5 ms (off the main thread).

#include "platform/scheduler.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "quicknotes/quick_notes_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;
using namespace std::chrono_literals;

namespace {

const QStringList words{"meeting", "garden", "invoice", "café", "plumber", "recipe", "flight", "birthday",
                        "report", "groceries", "library", "dentist", "holiday", "project", "budget", "ＷＩＤＥ"};

QList<QuickNote> makeNotes(int count)
{
    QList<QuickNote> notes;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < count; ++i) {
        QuickNote note;
        note.id = QUuid::createUuid();
        note.title = words.at(i % words.size()) + QLatin1Char(' ') + QString::number(i);
        QString body;
        for (int line = 0; line < 6; ++line)
            body += words.at((i + line * 7) % words.size()) + QStringLiteral(" notes for line ")
                    + QString::number(line) + QStringLiteral(" of note ") + QString::number(i) + QLatin1Char('\n');
        note.body = body;
        note.isPinned = i % 50 == 0;
        note.createdAt = start.addSecs(i * 60);
        note.modifiedAt = note.createdAt;
        notes << note;
    }
    return notes;
}

struct Stats
{
    std::vector<double> ms;
    void print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
        std::printf("%-46s median %7.3f ms   p95 %7.3f ms   max %7.3f ms   (n=%zu)\n", what, median, p95,
                    sorted.back(), sorted.size());
    }
};

std::unique_ptr<QuickNotesService> openService(const QString& folder, Scheduler& scheduler, double* loadMs)
{
    auto service = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(folder), systemClock(),
                                                       scheduler, 500ms);
    QElapsedTimer timer;
    timer.start();
    bool loaded = false;
    service->load([&] { loaded = true; });
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (loadMs)
        *loadMs = double(timer.nsecsElapsed()) / 1e6;
    return service;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repeat")
            repeat = std::max(1, atoi(argv[i + 1]));
    SystemScheduler scheduler;

    // --- 10,000 notes: load and search.
    QTemporaryDir big;
    {
        QuickNotesStore store(big.path());
        store.loadNow();
        store.saveNow(QuickNotesStore::Changes{makeNotes(10000), {}, std::nullopt});
    }
    Stats load;
    for (int i = 0; i < repeat; ++i) {
        double ms = 0;
        openService(big.path(), scheduler, &ms);
        load.ms.push_back(ms);
    }
    load.print("load 10,000 notes");

    {
        auto service = openService(big.path(), scheduler, nullptr);
        QuickNotesPaperModel model(*service);
        // The notes are folded for search on a worker after loading; a user
        // types a moment after the paper opens.
        QTest::qWait(1000);
        Stats search;
        for (int round = 0; round < repeat; ++round) {
            for (const QString& word : {QStringLiteral("plumber"), QStringLiteral("cafe"), QStringLiteral("wide")}) {
                // The first keystroke after opening folds every note once.
                for (int length = 1; length <= word.size(); ++length) {
                    QElapsedTimer timer;
                    timer.start();
                    model.setQuery(word.left(length));
                    const qsizetype found = model.visibleNotes().size();
                    search.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
                    Q_UNUSED(found);
                }
            }
        }
        search.print("search keystroke over 10,000 notes");
    }

    // --- 1,000 notes: keystroke to repaint, one-note save.
    QTemporaryDir small;
    {
        QuickNotesStore store(small.path());
        store.loadNow();
        store.saveNow(QuickNotesStore::Changes{makeNotes(1000), {}, std::nullopt});
    }
    auto service = openService(small.path(), scheduler, nullptr);
    QuickNotesPaperModel model(*service);
    QuickNotesPaperView view(model);
    view.resize(400, 480);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    model.prepareForShow();
    view.presented();
    QCoreApplication::processEvents();
    Stats keystroke;
    for (int i = 0; i < 40 * repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(view.bodyEditor(), Qt::Key_A);
        view.repaint();
        keystroke.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    keystroke.print("keystroke to repaint, 1,000 notes");

    // The store's own time for a one-note batch, as its worker spends it:
    // on this disk, and in memory (/dev/shm), which shows how much of it is
    // the disk making the commit durable.
    auto measureSave = [&](const QString& folder, const char* what) {
        {
            QuickNotesStore fill(folder);
            fill.loadNow();
            fill.saveNow(QuickNotesStore::Changes{makeNotes(1000), {}, std::nullopt});
        }
        QuickNotesStore store(folder);
        QuickNote edited = store.loadNow()->snapshot.notes.first();
        Stats save;
        for (int i = 0; i < 20 * repeat; ++i) {
            edited.body += QLatin1Char('x');
            QElapsedTimer timer;
            timer.start();
            store.saveNow(QuickNotesStore::Changes{{edited}, {}, edited.id});
            save.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        save.print(what);
    };
    QTemporaryDir onDisk;
    measureSave(onDisk.path(), "one-note save, on disk (worker)");
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        QTemporaryDir inMemory(QStringLiteral("/dev/shm/pindle-bench-XXXXXX"));
        measureSave(inMemory.path(), "one-note save, in memory (worker)");
    }
    return 0;
}
