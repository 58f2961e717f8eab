// How fast the clipboard paper answers a keystroke, a filter chip and the
// scroll wheel over a full history.
//
// Opens a clip store that bench_clip_store filled and kept, shows the paper
// over it (history model, paper view, painted list) and measures:
//   - keystroke to repaint: from a key press in the search field until the
//     list has been repainted with the results for the new text (store search
//     on its worker, hand-back, model, list snapshot, paint);
//   - a filter chip (Ctrl+2 … Ctrl+1 as the host sends them) to repaint;
//   - scrolling: the time to paint each frame while the list scrolls through
//     its 500 rows a few points at a time.
//
// Run: build/bin/bench_clip_store 100000 --keep /tmp/clips
//      QT_QPA_PLATFORM=offscreen build/bin/bench_clipboard_paper /tmp/clips/100000 [--repeat N]
// (or under Xvfb without QT_QPA_PLATFORM, to include the X server's part).

#include "clipboard/clip_list_view.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/clipboard_store.h"
#include "paper/paper_search_field.h"
#include "platform/scheduler.h"
#include "support/await_completion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

// The history as the clipboard service serves it: one page of 500 from the
// store. The service itself is not used: it would apply the retention limits
// when it starts and cut the filled history down to a few hundred clips.
class StoreHistory final : public ClipboardHistorySource
{
public:
    explicit StoreHistory(ClipboardStore& store) : store_(store) {}
    void entries(const QString& query, ClipboardFilter filter, QObject* context,
                 Completion<QList<ClipEntry>> done) override
    {
        store_.page(query, kindSelected(filter), selectsFavoritesOnly(filter), 500, context,
                    [this, query, filter, done](Result<QList<ClipEntry>, Error> result) {
                        answeredAt = clock ? clock->nsecsElapsed() : 0;
                        done(std::move(result)); // the model applies or drops it here
                        lastAnswer = {query, filter};
                    });
    }
    const QElapsedTimer* clock = nullptr;
    qint64 answeredAt = 0;
    std::optional<std::pair<QString, ClipboardFilter>> lastAnswer;
    void count(QObject* context, Completion<qint64> done) override { store_.count(context, std::move(done)); }
    void loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done) override
    {
        store_.loadThumbnail(entry, context, std::move(done));
    }
    void setPinned(bool pinned, const QUuid& id, QObject* context, Completion<void> done) override
    {
        store_.setPinned(id, pinned, context, std::move(done));
    }
    void setFavorite(bool favorite, const QUuid& id, QObject* context, Completion<void> done) override
    {
        store_.setFavorite(id, favorite, context, std::move(done));
    }
    void deleteEntry(const QUuid& id, QObject* context, Completion<void> done) override
    {
        store_.deleteEntry(id, context, [done](ClipboardStore::Result<qint64> result) {
            if (!result)
                done(Result<void, Error>::failure(result.error()));
            else
                done({});
        });
    }
    ClipboardService::Status status() const override { return ClipboardService::Status::of(ClipboardService::Status::Kind::recording); }
    std::optional<QString> notice() const override { return std::nullopt; }
    qint64 revision() const override { return 0; }

private:
    ClipboardStore& store_;
};

// Counts paints of the list, to know when a change has reached the screen.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QWidget* list = nullptr;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Stats
{
    double median = 0, p95 = 0, max = 0;
};

Stats statsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95), values.back()};
}

void print(const char* what, const Stats& s, size_t samples)
{
    std::printf("%-34s median %7.2f ms   p95 %7.2f ms   max %7.2f ms   (%zu samples)\n", what, s.median, s.p95, s.max,
                samples);
}

// Runs the event loop until the model has applied the refresh for its current
// query and the list has painted it.
// From the store's answer to the repainted list: the paper's own part.
std::vector<double> uiShare;

// Runs the event loop until the store has answered the model's current
// query and filter and, when that changed the list, the list has painted it.
double untilRepainted(QElapsedTimer& clock, ClipboardHistoryModel& model, StoreHistory& history,
                      PaintCounter& counter, const std::function<void()>& act)
{
    bool changed = false;
    const auto connection = QObject::connect(&model, &ClipboardHistoryModel::resultsChanged, [&] { changed = true; });
    const int paintsBefore = counter.paints;
    history.lastAnswer.reset();
    const qint64 start = clock.nsecsElapsed();
    act();
    auto answered = [&] {
        return history.lastAnswer == std::pair(model.query(), model.filter());
    };
    QElapsedTimer guard;
    guard.start();
    // A list replaced by a message ("no matches") has nothing to repaint.
    auto listWaiting = [&] { return changed && counter.paints == paintsBefore && counter.list->isVisible(); };
    while ((!answered() || listWaiting()) && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 end = clock.nsecsElapsed();
    QObject::disconnect(connection);
    if (!history.lastAnswer)
        return -1; // nothing to reload (the text did not change)
    uiShare.push_back(double(end - history.answeredAt) / 1e6);
    return double(end - start) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 3;
    if (const qsizetype i = args.indexOf("--repeat"); i >= 0 && i + 1 < args.size()) {
        repeat = args[i + 1].toInt();
        args.remove(i, 2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_clipboard_paper STORE_FOLDER [--repeat N]\n");
        return 2;
    }
    ClipboardStore store(args.first());
    const auto opened = testing::awaitCompletion<ClipboardStore::Result<bool>>(
        [&](QObject* c, std::function<void(ClipboardStore::Result<bool>)> done) { store.open(c, done); });
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.error().description()));
        return 1;
    }
    const auto total = testing::awaitCompletion<ClipboardStore::Result<qint64>>(
        [&](QObject* c, std::function<void(ClipboardStore::Result<qint64>)> done) { store.count(c, done); });
    std::printf("history: %lld clips\n", total ? static_cast<long long>(*total) : -1LL);

    SystemScheduler scheduler;
    StoreHistory history(store);
    ClipboardHistoryModel model(history, scheduler);
    ClipboardPaperView paper(model, scheduler);
    paper.resize(368, 448); // the expanded paper inside its sheet
    paper.show();
    if (!QTest::qWaitForWindowExposed(&paper))
        std::fprintf(stderr, "the paper was never shown\n");
    PaintCounter counter;
    paper.list()->viewport()->installEventFilter(&counter);
    counter.list = paper.list();
    QElapsedTimer clock;
    clock.start();
    history.clock = &clock;

    const double first = untilRepainted(clock, model, history, counter, [&] { model.beginSession(true); });
    std::printf("first showing (500 newest):          %7.2f ms\n", first);

    // Typing words letter by letter, as a user searches, then erasing them.
    const QStringList words{"kalo", "github", "straße", "zimval", "naïve", "qqqq"};
    std::vector<double> keystrokes, erasing;
    for (int r = 0; r < repeat; ++r) {
        for (const QString& word : words) {
            for (QChar letter : word)
                keystrokes.push_back(untilRepainted(clock, model, history, counter, [&] {
                    if (letter.unicode() < 128)
                        QTest::keyClick(paper.searchField(), char(letter.unicode()));
                    else // a letter beyond ASCII, as an input method would insert it
                        paper.searchField()->insert(QString(letter));
                }));
            while (!paper.searchField()->text().isEmpty())
                erasing.push_back(untilRepainted(clock, model, history, counter,
                                                 [&] { QTest::keyClick(paper.searchField(), Qt::Key_Backspace); }));
        }
    }
    auto valid = [](std::vector<double> v) {
        v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
        return v;
    };
    keystrokes = valid(keystrokes);
    erasing = valid(erasing);
    print("keystroke to repaint (typing)", statsOf(keystrokes), keystrokes.size());
    print("keystroke to repaint (erasing)", statsOf(erasing), erasing.size());

    // Typing at 12 keys a second without waiting for the list: the time
    // from the last key of a word until its results are on the screen.
    std::vector<double> bursts;
    for (int r = 0; r < repeat; ++r) {
        for (const QString& word : {QStringLiteral("kalo"), QStringLiteral("github"), QStringLiteral("zimval"),
                                    QStringLiteral("qqqq"), QStringLiteral("berdan")}) {
            paper.searchField()->clear();
            QTest::qWait(300);
            for (qsizetype i = 0; i + 1 < word.size(); ++i) {
                QTest::keyClick(paper.searchField(), char(word[i].unicode()));
                QTest::qWait(83);
            }
            const double ms = untilRepainted(clock, model, history, counter,
                                             [&] { QTest::keyClick(paper.searchField(), char(word.back().unicode())); });
            if (ms >= 0)
                bursts.push_back(ms);
        }
    }
    print("word typed at 12 keys/s: last key", statsOf(bursts), bursts.size());
    paper.searchField()->clear();
    QTest::qWait(300);

    std::vector<double> chips;
    for (int r = 0; r < repeat; ++r)
        for (ClipboardFilter filter : {ClipboardFilter::text, ClipboardFilter::links, ClipboardFilter::images,
                                       ClipboardFilter::favorites, ClipboardFilter::all})
            chips.push_back(untilRepainted(clock, model, history, counter, [&] { model.setFilter(filter); }));
    print("filter chip to repaint", statsOf(chips), chips.size());
    print("  of which answer to repaint", statsOf(uiShare), uiShare.size());

    // Scrolling through all 500 rows, 13 points a frame.
    model.setFilter(ClipboardFilter::all);
    QScrollBar* bar = paper.list()->verticalScrollBar();
    std::vector<double> frames;
    for (int r = 0; r < repeat; ++r) {
        for (int value = 0; value <= bar->maximum(); value += 13) {
            const qint64 start = clock.nsecsElapsed();
            bar->setValue(value);
            paper.list()->viewport()->repaint();
            frames.push_back(double(clock.nsecsElapsed() - start) / 1e6);
        }
        bar->setValue(0);
    }
    print("scroll frame (13 pt steps)", statsOf(frames), frames.size());

    // Moving the selection down the whole list with the arrow key.
    std::vector<double> moves;
    for (int i = 0; i < 100; ++i) {
        const qint64 start = clock.nsecsElapsed();
        model.moveSelection(1);
        paper.list()->viewport()->repaint();
        moves.push_back(double(clock.nsecsElapsed() - start) / 1e6);
    }
    print("arrow key to repaint", statsOf(moves), moves.size());
    return 0;
}
