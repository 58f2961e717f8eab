// The workspace's tool tabs, painted offscreen as on screen, each paint a
// repaint of the housing:
//
//   - snapshot to painted frame: a new snapshot laid out and painted with
//     500 clips (100 of them images), 50 shelf items (goal 4 ms);
//   - scrolling: a wheel step of the clip strip, the clip grid and the shelf
//     grid to its painted frame (goal p99 8 ms a frame at scale 2);
//   - reflow: each frame of the cards moving after the first clip is deleted
//     or comes back, the leaving and arriving ones blurring, with the whole
//     housing repainted and (in the grid) what the view marked (goal p99
//     8 ms a frame at scale 2);
//   - keystroke: a letter in the clipboard's search field to the repaint
//     (goal 4 ms);
//   - tab switch: from the commands tab to a tool tab and its first frame
//     (goal 16 ms);
//   - memory: what 500 clips with 100 thumbnails add to the process (goal 20 MiB);
//   - agents: 7 sessions of 200 steps, the last one open and asking to run a
//     100-line command, each snapshot a new step of a running session, to
//     its painted frame (goal 4 ms); the same session open with no request,
//     its new step showing (goal 4 ms); the same snapshot again (nothing to
//     paint); the tab switch (goal 16 ms);
//   - notes: 1,000 notes, a snapshot that changes one listed note's title
//     or text, to its painted frame (goal 4 ms); a letter typed in the
//     editor, with the snapshot that echoes it, to the repaint (goal 4 ms);
//   - captures: 12 captures with thumbnails, a snapshot that brings one
//     more, to its painted frame (goal 4 ms);
//   - hidden tabs: every tab shown once, then the commands tab: no tool's
//     timer fires (goal none).
//
// Each tab has its function; `main` calls them in turn.
//
// Run pinned to two cores: taskset -c 0,1 env QT_QPA_PLATFORM=offscreen
//   build/bin/bench_workspace_tabs [--scale S] [--repeat N] [--only SECTION]

#include "support/notch_workspace_fixture.h"
#include "workspace/notch_agents_tool.h"
#include "workspace/notch_captures_tool.h"
#include "workspace/notch_clipboard_tool.h"
#include "workspace/notch_notes_tool.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_shelf_tool.h"
#include "workspace/notch_workspace_view.h"
#include "agents_data.h"
#include "housing_paint.h"
#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[qsizetype(double(values.size() - 1) * share)];
}

bool report(const char* what, const QList<double>& ms, double goal, double share = 0.95)
{
    const double p = percentile(ms, share);
    std::printf("%-34s median %6.3f ms  p%.0f %6.3f ms  worst %7.3f ms  (%lld runs; goal %.1f ms)%s\n", what,
                bench::median(ms), share * 100, p, bench::worst(ms), static_cast<long long>(ms.size()), goal,
                p <= goal ? "" : "  OVER");
    return p <= goal;
}

// Resident memory in KiB, from /proc.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

NotchWorkspaceData fullData()
{
    NotchWorkspaceData data;
    data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::recording);
    for (int i = 0; i < 500; ++i) {
        ClipEntry clip;
        clip.id = QUuid::createUuid();
        clip.kind = i % 5 == 3 ? ClipKind::image : i % 7 == 1 ? ClipKind::url : ClipKind::text;
        clip.preview = clip.kind == ClipKind::image ? QStringLiteral("Image, 640 × 400")
                       : clip.kind == ClipKind::url ? QStringLiteral("https://example.com/path/%1?q=%1").arg(i)
                                                    : QStringLiteral("Clip %1 with #FF8800 and words\nsecond line").arg(i);
        clip.isPinned = i % 50 == 0;
        clip.imageWidth = 640;
        clip.imageHeight = 400;
        data.clips << clip;
        if (clip.kind == ClipKind::image) {
            QImage thumbnail(264, 140, QImage::Format_ARGB32_Premultiplied);
            thumbnail.fill(QColor::fromHsv(i % 360, 180, 220));
            data.images.insert(clip.id, thumbnail);
        }
    }
    for (int i = 0; i < 50; ++i) {
        FileShelfItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Document number %1 with a long name.pdf").arg(i);
        data.shelf << item;
    }
    return data;
}

struct Bench : NotchWorkspaceFixture
{
    ManualFrameClock viewClock;
    QWidget window;
    std::unique_ptr<NotchWorkspaceView> view;
    NotchWorkspaceData data = fullData();
    QImage canvas;

    Bench()
    {
        model().setLayout({QSizeF(185, 32), 1920, 1048});
        window.resize(1000, 900);
        view = std::make_unique<NotchWorkspaceView>(
            NotchWorkspaceView::Services{.model = model(),
                                         .perform = [](const NotchWorkspaceAction&) {},
                                         .scheduler = scheduler,
                                         .clock = viewClock,
                                         .now = [this] { return now; }},
            &window);
        view->setGeometry(window.rect());
        view->onItemCounts = [this](const QHash<Tab, int>& counts) { c->updateCounts(counts); };
        window.show();
        view->setData(data);
    }
    void run(double seconds)
    {
        for (double end = now + seconds; now < end - 1e-9;) {
            now += 1.0 / 60;
            scheduler.advance(std::chrono::milliseconds(17));
            clock.tick(now);
            viewClock.tick(now);
            QCoreApplication::processEvents();
        }
    }
    void open(Tab tab)
    {
        model().expandToTab(tab);
        run(1.5);
    }
    double paint()
    {
        return bench::paintHousing(*view, canvas);
    }
    QPointF toolPoint(const QPointF& inTool) const
    {
        return view->contentOrigin() + view->expandedLayout()->tool.topLeft() + inTool;
    }
    // Each snapshot changes what `change` changes (with its count), to the
    // paint of what the view marked to repaint, as a frame on screen costs.
    QList<double> changingSnapshots(int repeat, const std::function<void(NotchWorkspaceData&, int)>& change)
    {
        QList<double> ms;
        QRegion painted;
        for (int i = 0; i < repeat; ++i) {
            change(data, i);
            QElapsedTimer timer;
            timer.start();
            view->setData(data);
            ms << bench::milliseconds(timer) + bench::paintPending(*view);
            painted += view->lastPaintRegion();
        }
        lastPainted = painted.boundingRect();
        return ms;
    }
    QRect lastPainted;
    void printPainted(const char* what) const
    {
        const QRect housing = view->housingRect().toAlignedRect();
        std::printf("%-34s %d × %d of %d × %d\n", what, lastPainted.width(), lastPainted.height(), housing.width(),
                    housing.height());
    }
    QList<double> snapshots(int repeat)
    {
        QList<double> ms;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            view->setData(data);
            const double made = bench::milliseconds(timer);
            ms << made + paint();
        }
        return ms;
    }
    // Frames of the motion after each change of the clips: the first one
    // deleted, then back; each frame is the clock's tick and its paint: of
    // the whole housing, or (`pending`) of what the view marked to repaint,
    // as a frame on screen costs.
    QList<double> reflowing(int repeat, bool pending = false)
    {
        QList<double> ms;
        const NotchWorkspaceData full = data;
        NotchWorkspaceData fewer = data;
        fewer.clips.removeFirst();
        for (int i = 0; ms.size() < repeat; ++i) {
            view->setData(i % 2 ? full : fewer);
            paint();
            for (int frame = 0; frame < 32 && ms.size() < repeat; ++frame) {
                QElapsedTimer timer;
                timer.start();
                now += 1.0 / 60;
                viewClock.tick(now);
                ms << bench::milliseconds(timer) + (pending ? bench::paintPending(*view) : paint());
            }
        }
        data = full;
        view->setData(data);
        return ms;
    }

    // From the commands tab to `tab` and its first frame, at most 60 times.
    QList<double> tabSwitches(Tab tab, int repeat)
    {
        QList<double> ms;
        for (int i = 0; i < std::min(repeat, 60); ++i) {
            model().selectTab(Tab::commands);
            run(0.5);
            QElapsedTimer timer;
            timer.start();
            model().selectTab(tab);
            view->setData(data);
            ms << bench::milliseconds(timer) + paint();
            run(0.5);
        }
        return ms;
    }
    // Each wheel step to its paint: of the whole housing, or (`pending`)
    // of what the view marked to repaint, as a frame on screen costs.
    QList<double> scrolling(const QPointF& at, int repeat, bool pending = false)
    {
        QList<double> ms;
        for (int i = 0; i < repeat; ++i) {
            const int step = (i / 40) % 2 == 0 ? -120 : 120;
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(view.get(), &wheel);
            const double handled = bench::milliseconds(timer);
            ms << handled + (pending ? bench::paintPending(*view) : paint());
        }
        return ms;
    }
};

bool benchClipboard(int repeat)
{
    bool ok = true;
    {
        Bench b;
        // What the clips add: the workspace open on an empty clipboard, then on the 500.
        const NotchWorkspaceData full = b.data;
        b.data = NotchWorkspaceData();
        b.view->setData(b.data);
        b.open(Tab::clipboard);
        b.paint();
        const long before = residentKiB();
        b.data = full;
        b.view->setData(b.data);
        b.run(0.5);
        b.paint();
        const long after = residentKiB();
        ok &= report("clipboard: snapshot to frame", b.snapshots(repeat), 4);
        b.paint();
        QCoreApplication::processEvents();
        // A clip starred and unstarred: its card alone is painted again.
        ok &= report("clipboard: a clip changed, snapshot",
                     b.changingSnapshots(repeat, [](NotchWorkspaceData& d, int) {
                         d.clips[1].isFavorite = !d.clips[1].isFavorite;
                     }),
                     4);
        b.printPainted("clipboard: area painted");
        auto* tool = static_cast<NotchClipboardTool*>(b.view->tool(Tab::clipboard));
        const QPointF firstCard = b.toolPoint(tool->cardRect(0).center());
        ok &= report("clipboard: strip scroll", b.scrolling(firstCard, repeat), 8, 0.99);
        ok &= report("clipboard: strip scroll, frame", b.scrolling(firstCard, repeat, true), 8, 0.99);
        ok &= report("clipboard: strip reflow frame", b.reflowing(repeat), 8, 0.99);
        b.model().setShowsAll({Tab::clipboard});
        b.run(1.0);
        const QPointF firstInGrid = b.toolPoint(tool->cardRect(0).center());
        ok &= report("clipboard: grid scroll", b.scrolling(firstInGrid, repeat), 8, 0.99);
        ok &= report("clipboard: grid scroll, frame", b.scrolling(firstInGrid, repeat, true), 8, 0.99);
        ok &= report("clipboard: grid reflow frame", b.reflowing(repeat), 8, 0.99);
        ok &= report("clipboard: grid reflow, frame", b.reflowing(repeat, true), 8, 0.99);
        b.run(1.0);
        QList<double> keys;
        NotchSearchField* field = tool->searchField();
        field->setFocus();
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(field, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
            b.view->setData(b.data);
            keys << bench::milliseconds(timer) + b.paint();
        }
        ok &= report("clipboard: keystroke to frame", keys, 4);
        ok &= report("clipboard: tab switch", b.tabSwitches(Tab::clipboard, repeat), 16);
        std::printf("%-34s %.1f MiB (goal 20 MiB)%s\n", "clipboard: 500 clips add", double(after - before) / 1024,
                    after - before <= 20 * 1024 ? "" : "  OVER");
    }
    return ok;
}

bool benchShelf(int repeat)
{
    Bench b;
    b.open(Tab::shelf);
    bool ok = report("shelf: snapshot to frame", b.snapshots(repeat), 4);
    b.paint();
    QCoreApplication::processEvents();
    // A file's thumbnail arrives (each time a new one): its tile alone is painted again.
    QImage thumbnail(128, 96, QImage::Format_ARGB32_Premultiplied);
    ok &= report("shelf: an item changed, snapshot",
                 b.changingSnapshots(repeat, [&](NotchWorkspaceData& d, int i) {
                     thumbnail.fill(QColor::fromHsv(i % 360, 160, 200));
                     d.shelfThumbnails.insert(d.shelf[2].id, thumbnail.copy());
                 }),
                 4);
    b.printPainted("shelf: area painted");
    auto* tool = static_cast<NotchShelfTool*>(b.view->tool(Tab::shelf));
    const QPointF firstCard = b.toolPoint(tool->cardRect(0).center());
    ok &= report("shelf: grid scroll", b.scrolling(firstCard, repeat), 8, 0.99);
    ok &= report("shelf: grid scroll, frame", b.scrolling(firstCard, repeat, true), 8, 0.99);
    return ok;
}

// Each snapshot from `change`, timed to its painted frame: the whole housing
// repainted, then (`partial`) only what the view marked, as a frame on
// screen costs. Prints the area the partial repaints covered. `settle`, when
// given, runs untimed after each frame (work the snapshot left to a worker).
template<typename Change>
bool snapshotRows(Bench& b, const char* name, int repeat, Change change,
                  const std::function<void()>& settle = {})
{
    QList<double> whole;
    for (int i = 0; i < repeat; ++i) {
        change(i);
        QElapsedTimer timer;
        timer.start();
        b.view->setData(b.data);
        whole << bench::milliseconds(timer) + b.paint();
        if (settle)
            settle();
    }
    const QByteArray wholeName = QByteArray(name) + ", whole housing";
    bool ok = report(wholeName.constData(), whole, 4);
    QList<double> frames;
    QRegion painted;
    for (int i = 0; i < repeat; ++i) {
        change(repeat + i);
        const int paints = b.view->paintCount();
        QElapsedTimer timer;
        timer.start();
        b.view->setData(b.data);
        frames << bench::milliseconds(timer) + bench::paintPending(*b.view);
        if (b.view->paintCount() != paints)
            painted += b.view->lastPaintRegion();
        if (settle)
            settle();
    }
    const QByteArray partName = QByteArray(name) + ", snapshot";
    ok &= report(partName.constData(), frames, 4);
    const QByteArray areaName = QByteArray(name) + ", area painted";
    std::printf("%-34s %d × %d of %d × %d\n", areaName.constData(), painted.boundingRect().width(),
                painted.boundingRect().height(), b.view->housingRect().toAlignedRect().width(),
                b.view->housingRect().toAlignedRect().height());
    return ok;
}

// A bench on the agents tab with the last of 7 sessions open, asking to
// run a command or not.
void openLastSession(Bench& b, bool asking)
{
    b.data = bench::agentsData(asking);
    b.view->setData(b.data);
    b.open(Tab::agents);
    auto* tool = static_cast<NotchAgentsTool*>(b.view->tool(Tab::agents));
    if (const NotchAgentsTool::Spot* card = tool ? tool->spot(QStringLiteral("agents.card.6")) : nullptr)
        card->press();
    b.run(0.5);
    b.paint();
}

// The elapsed time's tick (each second while a turn runs), to its painted
// frame, and the area it painted.
bool elapsedTicks(Bench& b, const char* name, int repeat)
{
    auto* tool = static_cast<NotchAgentsTool*>(b.view->tool(Tab::agents));
    if (!tool || !tool->isTicking()) {
        std::printf("%s: the elapsed time does not tick\n", name);
        return false;
    }
    QDateTime clock = QDateTime::currentDateTime();
    tool->wallNow = [&clock] { return clock; };
    QList<double> ms;
    QRegion painted;
    for (int i = 0; i < repeat; ++i) {
        clock = clock.addSecs(1);
        const int paints = b.view->paintCount();
        QElapsedTimer timer;
        timer.start();
        tool->tickElapsed();
        ms << bench::milliseconds(timer) + bench::paintPending(*b.view);
        if (b.view->paintCount() != paints)
            painted += b.view->lastPaintRegion();
    }
    tool->wallNow = [] { return QDateTime::currentDateTime(); };
    const bool ok = report(name, ms, 4);
    const QByteArray areaName = QByteArray(name) + ", area";
    std::printf("%-34s %d × %d of %d × %d\n", areaName.constData(), painted.boundingRect().width(),
                painted.boundingRect().height(), b.view->housingRect().toAlignedRect().width(),
                b.view->housingRect().toAlignedRect().height());
    return ok;
}

bool benchAgents(int repeat)
{
    // A session at work: each snapshot brings its running step a new text,
    // which the request over it hides; then the same session with no
    // request, its new step showing.
    const auto newStep = [](Bench& b) {
        return [&b](int i) { b.data.agents[6].steps.last().title = QStringLiteral("Read src/other%1.cpp").arg(i); };
    };
    bool ok = true;
    {
        Bench working;
        openLastSession(working, false);
        ok &= snapshotRows(working, "agents: open session, new step", repeat, newStep(working));
        ok &= elapsedTicks(working, "agents: elapsed tick, open session", repeat);
    }
    {
        Bench notes;
        notes.data = bench::agentsData(false);
        notes.view->setData(notes.data);
        notes.open(Tab::agents);
        notes.paint();
        ok &= elapsedTicks(notes, "agents: elapsed tick, notes", repeat);
    }
    Bench b;
    openLastSession(b, true);
    ok &= snapshotRows(b, "agents: open request", repeat, newStep(b));
    QList<double> same;
    const int paints = b.view->paintCount();
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        b.view->setData(b.data);
        QCoreApplication::processEvents();
        same << bench::milliseconds(timer);
    }
    ok &= report("agents: the same snapshot again", same, 4);
    std::printf("%-34s %d\n", "agents: paints for the same", b.view->paintCount() - paints);
    ok &= report("agents: tab switch", b.tabSwitches(Tab::agents, repeat), 16);
    return ok;
}

NotchWorkspaceData notesData()
{
    NotchWorkspaceData data;
    for (int i = 0; i < 1000; ++i) {
        QuickNote note;
        note.id = QUuid::createUuid();
        note.title = QStringLiteral("Note %1").arg(i);
        note.body = QStringLiteral("Line one of note %1\nand a second line with #FF8800").arg(i);
        note.isPinned = i < 2;
        note.createdAt = note.modifiedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(-i * 60);
        data.notes << note;
    }
    return data;
}

// 1,000 notes, the first selected in the editor: each snapshot changes
// one listed note's title or text, as the store's echo of an edit made
// elsewhere (the prompter's window, a second workspace).
bool benchNotesSnapshot(int repeat)
{
    Bench b;
    b.data = notesData();
    b.view->setData(b.data);
    b.open(Tab::notes);
    b.paint();
    QCoreApplication::processEvents();
    return snapshotRows(b, "notes: one note changes", repeat, [&b](int i) {
        QuickNote& note = b.data.notes[1 + i % 4];
        if (i % 2)
            note.title = QStringLiteral("Renamed %1").arg(i);
        else
            note.body = QStringLiteral("Changed line %1\nand a second line with #FF8800").arg(i);
    });
}

// 12 captures with thumbnails; each snapshot brings a new capture at the
// front and lets the oldest go, as the recent list keeps twelve.
bool benchCaptures(int repeat)
{
    Bench b;
    const QDateTime start = QDateTime::currentDateTime();
    b.data = NotchWorkspaceData();
    const auto add = [&b, &start](int i) {
        const QUuid id = QUuid::createUuid();
        b.data.captures.prepend(NotchCapture{id, CaptureMode(i % 4), 2880, 1800, start.addSecs(i * 70)});
        QImage thumbnail(288, 180, QImage::Format_RGB32);
        thumbnail.fill(QColor::fromHsv(i * 30 % 360, 80, 220));
        b.data.images.insert(id, thumbnail);
        while (b.data.captures.size() > 12)
            b.data.images.remove(b.data.captures.takeLast().id);
    };
    for (int i = 0; i < 12; ++i)
        add(i);
    b.view->setData(b.data);
    b.open(Tab::captures);
    b.paint();
    QCoreApplication::processEvents();
    auto* tool = static_cast<NotchCapturesTool*>(b.view->tool(Tab::captures));
    // The new card's photo is made on a worker and its card painted when it
    // comes: that frame is not the snapshot's, and is timed on its own.
    const auto photoMade = [tool] {
        QElapsedTimer waited;
        waited.start();
        while (!tool->waitingCards().isEmpty() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    const auto settle = [&b, &photoMade] {
        photoMade();
        QCoreApplication::processEvents();
    };
    bool ok = snapshotRows(b, "captures: one more", repeat, [&add](int i) { add(12 + i); }, settle);
    QList<double> cardFrames;
    QList<double> untilShown;
    int waited = 0;
    for (int i = 0; i < repeat; ++i) {
        add(12 + 2 * repeat + i);
        QElapsedTimer shown;
        shown.start();
        b.view->setData(b.data);
        QCoreApplication::processEvents();
        // The photo's delivery and the card's paint, timed apart from the wait.
        const bool waits = !tool->waitingCards().isEmpty();
        waited += waits ? 1 : 0;
        const int paints = b.view->paintCount();
        while (waits && b.view->paintCount() == paints && shown.elapsed() < 2000) {
            QElapsedTimer frame;
            frame.start();
            QCoreApplication::processEvents();
            if (b.view->paintCount() != paints)
                cardFrames << bench::milliseconds(frame);
            else
                QThread::usleep(100);
        }
        untilShown << bench::milliseconds(shown);
    }
    ok &= report("captures: one more, its card's frame", cardFrames, 4);
    report("captures: one more, until it shows", untilShown, 16);
    std::printf("%-34s %d of %d\n", "captures: cards that waited a frame", waited, repeat);
    return ok;
}

bool benchNotesEditor(int repeat)
{
    Bench b;
    b.data = notesData();
    b.view->setData(b.data);
    b.open(Tab::notes);
    auto* tool = static_cast<NotchNotesTool*>(b.view->tool(Tab::notes));
    QPlainTextEdit* editor = tool ? tool->bodyField() : nullptr;
    if (!editor || !editor->isVisible()) {
        std::printf("notes: no editor shows\n");
        return false;
    }
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    b.paint();
    QCoreApplication::processEvents();
    const QUuid id = tool->shown().isEmpty() ? QUuid() : tool->shown().first().id;
    qsizetype at = -1;
    for (qsizetype i = 0; i < b.data.notes.size(); ++i)
        if (b.data.notes[i].id == id)
            at = i;
    QList<double> keys;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
        // The store's echo of what was typed comes back as the next snapshot.
        if (at >= 0)
            b.data.notes[at].body = editor->toPlainText();
        b.view->setData(b.data);
        keys << bench::milliseconds(timer) + bench::paintPending(*b.view);
    }
    return report("notes: editor keystroke to frame", keys, 4);
}

// Timer events, over `ms` of the event loop, for the view and what it holds
// (the focused field's blinking caret aside) and for any QTimer (the
// tools' own). Qt's caches clean up on their own timers, which are not counted.
int timersFiring(const QWidget& view, int ms)
{
    struct Counter : QObject
    {
        const QWidget* view = nullptr;
        int fired = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Timer)
                return false;
            const QWidget* focused = QApplication::focusWidget();
            bool caret = false;
            bool inView = false;
            for (const QObject* at = watched; at; at = at->parent()) {
                caret = caret || at == focused;
                inView = inView || at == view;
            }
            if ((inView && !caret) || qobject_cast<QTimer*>(watched)) {
                ++fired;
                std::printf("  timer event for a %s\n", watched->metaObject()->className());
            }
            return false;
        }
    } counter;
    counter.view = &view;
    qApp->installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    qApp->removeEventFilter(&counter);
    return counter.fired;
}

bool benchHiddenTabs()
{
    Bench b;
    NotchWorkspaceData data = bench::agentsData(false);
    data.clips = b.data.clips;
    data.images = b.data.images;
    data.shelf = b.data.shelf;
    b.data = data;
    b.view->setData(b.data);
    for (const Tab tab : {Tab::clipboard, Tab::notes, Tab::prompter, Tab::shelf, Tab::captures, Tab::agents}) {
        b.model().expandToTab(tab);
        b.run(1.0);
    }
    auto* agents = static_cast<NotchAgentsTool*>(b.view->tool(Tab::agents));
    const bool agentsTicked = agents && agents->isTicking();
    // Long enough for the tab pill's spring to settle from the far end.
    b.model().selectTab(Tab::commands);
    b.run(3.0);
    const int fired = timersFiring(*b.view, 2500);
    const bool quiet = fired == 0 && agents && !agents->isTicking() && !agents->isRefreshingUsage()
                       && !b.viewClock.isRunning();
    std::printf("%-34s %s (agents ticked while shown: %s; then ticking %s, refreshing usage %s, view's clock %s;"
                " %d timer events in 2.5 s)\n",
                "hidden tabs run no timer", quiet ? "yes" : "NO", agentsTicked ? "yes" : "no",
                agents && agents->isTicking() ? "yes" : "no", agents && agents->isRefreshingUsage() ? "yes" : "no",
                b.viewClock.isRunning() ? "running" : "stopped", fired);
    return quiet;
}

} // namespace

int main(int argc, char** argv)
{
    double scale = 1;
    int repeat = 300;
    QByteArray only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--scale") == 0)
            scale = std::atof(argv[++i]);
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = std::max(10, std::atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--only") == 0)
            only = argv[++i];
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QApplication app(argc, argv);
    std::printf("scale %.1f\n", scale);
    // --only NAME runs one section (clipboard, shelf, agents, notes, captures, hidden).
    const auto runs = [&only](const char* name) { return only.isEmpty() || only == name; };
    bool ok = true;
    if (runs("clipboard"))
        ok &= benchClipboard(repeat);
    if (runs("shelf"))
        ok &= benchShelf(repeat);
    if (runs("agents"))
        ok &= benchAgents(repeat);
    if (runs("notes")) {
        ok &= benchNotesSnapshot(repeat);
        ok &= benchNotesEditor(repeat);
    }
    if (runs("captures"))
        ok &= benchCaptures(repeat);
    if (runs("hidden"))
        ok &= benchHiddenTabs();
    return ok ? 0 : 1;
}
