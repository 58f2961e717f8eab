/*
 * Runs the notch workspace in an ordinary window, worked by the mouse and by a script on standard
 * input. The coordinator owns the controller and its model; the desk passes clicks and pointer
 * moves to the model, the script reader passes commands to the controller, and each change of data
 * makes a new snapshot for the view. Fixture content, when asked for, replaces parts of that
 * snapshot only. Scale has to be settled before the application is made, and the script starts
 * only once the event loop runs, when everything is wired up. The end of the script ends the
 * program.
 */
#include "devtool.h"
#include "workspace_demo_fixtures.h"
#include "workspace_script.h"

#include "agents/agent_center.h"
#include "app/app_coordinator.h"
#include "clipboard/clipboard_service.h"
#include "fileshelf/file_shelf_service.h"
#include "quicknotes/quick_notes_service.h"
#include "character/display_link_clock.h"
#include "companion/companion_controller.h"
#include "platform/reduce_motion.h"
#include "platform/scheduler.h"
#include "screenshots/recent_captures.h"
#include "support/fake_hot_key_service.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace devtool {

namespace {

using namespace pindle;

const QString command = QStringLiteral("workspace-demo");

// The grey desk the workspace hangs from, as from the top of a screen: a
// click outside the workspace closes it, a click on the resting notch
// opens it, and the pointer is followed as over the notch.
class DemoDesk : public QWidget
{
public:
    // Without mouse tracking, move events would arrive only while a button is held, and the model
    // could not follow a hovering pointer.
    explicit DemoDesk(NotchWorkspaceModel& model) : model_(model) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The model measures from the middle of the top edge: on a desk 900 wide, a press at x
        // 500, y 20 becomes 50, 20, and one at x 400 becomes -50, 20.
        const QPointF at = event->position() - QPointF(width() / 2.0, 0);
        if (!model_.frameContains(at.x(), at.y()))
            model_.collapseUnlessNoticeHolds();
        // Only the left button opens or closes the notch: a right click on a
        // card the workspace did not take opens its menu, as in the notch.
        else if (event->button() == Qt::LeftButton)
            model_.toggleOpen();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF at = event->position() - QPointF(width() / 2.0, 0);
        model_.trackPointer(at.x(), at.y());
    }
    void leaveEvent(QEvent*) override { model_.pointerExited(); }

private:
    NotchWorkspaceModel& model_;
};

// Reads the script on standard input a line at a time; a wait holds the
// lines after it back on the real clock.
class ScriptReader : public QObject
{
public:
    // The notifier reports through the event loop, so no line runs before the application's exec.
    // The controller, window and counter are held by reference and must outlive the reader.
    ScriptReader(NotchWorkspaceController& controller, QWidget& window, int& buzzes)
        : controller_(controller), window_(window), buzzes_(buzzes), notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readMore(); });
    }

private:
    // Takes one chunk for each notification, so a quiet input never blocks the window. A chunk may
    // end in the middle of a line; the rest stays in pending_ until more arrives.
    void readMore()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero is the end of the input and a negative result a failed read; both end the script.
        // The notifier must go off here, since a descriptor at its end stays readable and would
        // fire again and again.
        if (got <= 0) {
            notifier_.setEnabled(false);
            ended_ = true;
        } else {
            pending_ += QString::fromUtf8(chunk, int(got));
        }
        runLines();
    }

    // Runs whole lines until the text runs out or a wait begins. With "print\nwai" pending, print
    // runs and "wai" is kept until the next read completes it. Once the input has ended, a last
    // line without a newline runs as well.
    void runLines()
    {
        while (!waiting_) {
            const qsizetype end = pending_.indexOf(QLatin1Char('\n'));
            if (end < 0 && !ended_)
                return;
            const QString line = (end < 0 ? pending_ : pending_.left(end)).trimmed();
            pending_ = end < 0 ? QString() : pending_.mid(end + 1);
            // Blank lines and # comments are passed over before run is called, so run can count on
            // at least one word. A line it refuses stops the script with exit code 2.
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')) && !run(line)) {
                usage(command, QStringLiteral("can't follow \"%1\"").arg(line));
                QCoreApplication::exit(2);
                return;
            }
            // After the last line, quit at once unless that line was a wait; then the timer calls
            // runLines again, which finds nothing left and quits.
            if (end < 0 && ended_ && pending_.isEmpty()) {
                if (!waiting_)
                    QCoreApplication::quit();
                return;
            }
        }
    }

    // Tries the shared commands, then the fixture ones, then its own. An empty result from the
    // first two passes the line on; a value is the final answer, and false means the line can't be
    // followed.
    bool run(const QString& line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (const std::optional<bool> shared = runSharedCommand(words, controller_))
            return *shared;
        if (const std::optional<bool> fixture = runFixtureCommand(words, controller_))
            return *fixture;
        const QString verb = words.first();
        if (verb == QLatin1String("wait") && words.size() == 2) {
            bool ok = false;
            const double seconds = words[1].toDouble(&ok);
            if (!ok || seconds < 0 || seconds > 3600)
                return false;
            // waiting_ stops the loop in runLines, and with the notifier off later input stays
            // unread until the timer fires. "wait 0.25" holds for 250 ms; the limit of 3600
            // seconds is 3,600,000 ms, which fits an int.
            waiting_ = true;
            notifier_.setEnabled(false);
            QTimer::singleShot(int(seconds * 1000), this, [this] {
                waiting_ = false;
                // Once the input has ended the notifier stays off, and runLines alone finishes the
                // pending text.
                notifier_.setEnabled(!ended_);
                runLines();
            });
            return true;
        }
        if (verb == QLatin1String("print") && words.size() == 1) {
            QTextStream out(stdout);
            // One compact line for each print, flushed at once so that a program reading through a
            // pipe gets the state while the demo still runs.
            out << QJsonDocument(workspaceState(controller_, buzzes_)).toJson(QJsonDocument::Compact) << '\n';
            out.flush();
            return true;
        }
        // The path is a single word, because lines are split at spaces; a path with a space makes
        // three words and the line is refused.
        if (verb == QLatin1String("strip") && words.size() == 2) {
            if (!window_.grab().save(words[1], "PNG")) {
                QTextStream(stderr) << "pindle-devtool: couldn't write " << words[1] << "\n";
                QCoreApplication::exit(1);
            }
            return true;
        }
        return false;
    }

    NotchWorkspaceController& controller_;
    QWidget& window_;
    // Counted by the model's onBuzz in workspaceDemo; read here for print.
    int& buzzes_;
    QSocketNotifier notifier_;
    // Text read but not yet run, which may end in part of a line.
    QString pending_;
    bool waiting_ = false;
    bool ended_ = false;
};

// Clips of every kind for screenshots of a full clipboard tab, put into
// each snapshot in place of the history's.
void addFixture(NotchWorkspaceData& data)
{
    // Built once and kept, because createUuid gives a new id on each call: built anew for each
    // snapshot, the same clips would come back under different ids at every refresh.
    static const QList<ClipEntry> clips = [] {
        QList<ClipEntry> out;
        const auto add = [&](ClipKind kind, const QString& preview, const QString& source = QString()) {
            ClipEntry entry;
            entry.id = QUuid::createUuid();
            entry.kind = kind;
            entry.preview = preview;
            entry.capturedAt = entry.lastUsedAt = QDateTime::currentDateTime();
            // Counted in UTF-8 bytes, not characters: the invoice name below has 15 characters but
            // 17 bytes, as U+202E takes three.
            entry.payloadSize = preview.toUtf8().size();
            if (!source.isEmpty())
                entry.source = ClipSource{source, source};
            out << entry;
        };
        add(ClipKind::text, QStringLiteral("Meeting notes: ship the notch tabs by Friday\nsecond line"), "Text Editor");
        add(ClipKind::url, QStringLiteral("https://example.com/docs/notch/workspace?tab=clipboard"), "Firefox");
        add(ClipKind::text, QStringLiteral("Brand colours #FF8800 and #3366CC"));
        add(ClipKind::image, QStringLiteral("Image, 640 × 400"));
        out.last().imageWidth = 640;
        out.last().imageHeight = 400;
        out.last().payloadSize = 182'000;
        add(ClipKind::text, QStringLiteral("git commit -m 'Clipboard tab'"), "Terminal");
        // U+202E turns the text after it right to left, so the stored order of the name differs
        // from the order it is shown in.
        add(ClipKind::text, QStringLiteral("invoice\u202Efdp.exe"));
        for (int i = 1; i <= 6; ++i)
            add(ClipKind::text, QStringLiteral("Snippet number %1 with some words").arg(i));
        // Indexes follow the order of the calls above: 2 is the colours clip, 0 the meeting notes.
        // The swap then puts the pinned clip first and leaves the image at 3.
        out[2].isPinned = true;
        out[2].isFavorite = true;
        out[0].isFavorite = true;
        std::swap(out[0], out[2]);
        return out;
    }();
    data.clips = clips;
    data.clipsAreFiltered = false;
    data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::recording);
    QImage picture(640, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(0xFF, 0x88, 0x00));
    gradient.setColorAt(1, QColor(0x66, 0x33, 0xCC));
    painter.fillRect(picture.rect(), gradient);
    // Relies on the image clip being at index 3; a clip added before it above would give the
    // picture to the wrong one.
    data.images.insert(clips[3].id, picture);

    static const QList<QuickNote> notes = [] {
        QList<QuickNote> out;
        const auto add = [&](const QString& title, const QString& body, bool pinned) {
            QuickNote note;
            note.id = QUuid::createUuid();
            note.title = title;
            note.body = body;
            note.isPinned = pinned;
            note.createdAt = note.modifiedAt = QDateTime::currentDateTime();
            out << note;
        };
        add(QString(), QStringLiteral("Groceries\nmilk, eggs, #FF8800 oranges"), true);
        add(QStringLiteral("Release plan"), QStringLiteral("Ship the notch tabs\nthen the agents tab"), false);
        add(QStringLiteral("Ideas"), QStringLiteral("A paperclip that waves"), false);
        return out;
    }();
    data.notes = notes;
    data.scripts = notes;
    static const QList<FileShelfItem> shelf = [] {
        QList<FileShelfItem> out;
        for (const QString& name : {QStringLiteral("Report Q3.pdf"), QStringLiteral("notes.txt"),
                                    QStringLiteral("Photos"), QStringLiteral("invoice\u202Efdp.exe"),
                                    QStringLiteral("A very long file name that needs to be cut in the middle.docx")}) {
            FileShelfItem item;
            item.id = QUuid::createUuid();
            item.name = name;
            item.isDirectory = name == QLatin1String("Photos");
            out << item;
        }
        return out;
    }();
    data.shelf = shelf;
    // Index 1 is notes.txt, so the shelf also has an item marked as missing.
    data.missingShelfItems = {shelf[1].id};
}

} // namespace

int workspaceDemo(int argc, char** argv, const QStringList& arguments)
{
    std::optional<double> scale;
    bool reduceMotion = false;
    bool fixture = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--reduce-motion")) {
            reduceMotion = true;
        } else if (argument == QLatin1String("--fixture")) {
            fixture = true;
        } else if (argument == QLatin1String("--scale") && i + 1 < arguments.size()) {
            bool ok = false;
            scale = arguments[++i].toDouble(&ok);
            if (!ok || !(*scale >= 0.5 && *scale <= 4))
                return usage(command, QStringLiteral("--scale wants a number from 0.5 to 4"));
        } else {
            // A --scale with nothing after it ends up here as well, because its branch needs a
            // following value.
            return usage(command, QStringLiteral("unknown option \"%1\"").arg(argument));
        }
    }
    // Qt reads the scale factor while the application is being constructed, so setting it any
    // later would have no effect on this run.
    if (scale)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(*scale));
    QApplication app(argc, argv);
    if (reduceMotion)
        ReduceMotion::shared().setOverride(true);

    AppCoordinator::Environment environment = AppCoordinator::systemEnvironment();
    // Agents connected from the demo get hooks that run the program beside
    // this tool, never the tool itself.
    if (const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pindle");
        QFileInfo(program).isExecutable())
        environment.executablePath = program;
    environment.hotKeys = std::make_unique<testing::FakeHotKeyService>();
    // The empty pointer leaves the companion without a panel.
    environment.companionPanel = [](CharacterAnimator&) { return std::unique_ptr<CompanionPanel>(); };
    AppCoordinator coordinator(std::move(environment));
    // The tabs show the user's own clips, notes, scripts, shelf and agents:
    // the stores the program opens at launch, without its notch, windows
    // and hot keys.
    QTimer::singleShot(0, &coordinator, [&coordinator] {
        // Runs on the first pass of the event loop, after the view has been connected to
        // dataChanged below, so changes from loading reach it.
        coordinator.clipboardService().start();
        coordinator.fileShelf().load();
        coordinator.quickNotes().load();
        coordinator.scripts().load();
        coordinator.agents().refresh();
    });
    NotchWorkspaceController& controller = coordinator.companion().notchWorkspace();
    NotchWorkspaceModel& model = controller.model();
    model.setLayout({QSizeF(185, 32), 1920, 1048});
    if (reduceMotion)
        model.setReduceMotion(true);
    int buzzes = 0;
    model.onBuzz = [&buzzes] { ++buzzes; };
    // As the notch's host does: the notch rests open while a live activity
    // shows beside it, so it sits on black.
    QObject::connect(&model, &NotchWorkspaceModel::liveActivityChanged, &model, [&model] {
        // The old value has to be read before setRestsOpen overwrites it, since restsOpenDidChange
        // is told what it was.
        const bool previous = model.restsOpen();
        model.setRestsOpen(model.liveActivity().has_value());
        model.restsOpenDidChange(previous);
    });

    DemoDesk window(model);
    window.setWindowTitle(QStringLiteral("Pindle workspace demo"));
    window.setFixedSize(900, 760);

    DisplayLinkClock viewClock;
    // The view is a child of the window but also a local, so it must be declared after it: it is
    // then destroyed first and leaves its parent, which would otherwise try to delete it.
    NotchWorkspaceView view({.model = model,
                             .perform = [&controller](const NotchWorkspaceAction& action) { controller.perform(action); },
                             .scheduler = coordinator.scheduler(),
                             .clock = viewClock,
                             .now = &DisplayLinkClock::now},
                            &window);
    // Set once and without a layout, which is enough because the window's size is fixed.
    view.setGeometry(window.rect());
    view.keyCommand = [&controller](const OverlayKeyCommand& key) { return controller.handleKeyCommand(key); };
    view.onItemCounts = [&controller](const QHash<NotchWorkspaceTab, int>& counts) { controller.updateCounts(counts); };
    controller.hasSelectedText = [&view] { return view.hasSelectedText(); };
    controller.isEditingText = [&view] { return view.isEditingText(); };
    controller.takeFocus = [&window] {
        window.activateWindow();
        window.raise();
    };
    // As the notch's live view does: a new snapshot when the controller
    // says what it reads changed.
    const auto refresh = [&] {
        // The fixture goes into this local snapshot, so the user's own stores are not changed by
        // it.
        NotchWorkspaceData data = controller.data();
        if (fixture)
            addFixture(data);
        view.setData(data);
    };
    QObject::connect(&controller, &NotchWorkspaceController::dataChanged, &view, refresh);
    // The signal only tells of later changes, so the first snapshot is set by hand before the
    // window shows.
    refresh();
    window.show();

    ScriptReader script(controller, window, buzzes);
    return app.exec();
}

} // namespace devtool
