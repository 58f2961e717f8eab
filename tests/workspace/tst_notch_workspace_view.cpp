// The workspace's view: its tab bar, chrome, commands tab and status pill,
// the search field's focus across snapshots and the fade-in, what it
// repaints and what it sends back, over the program's models on fakes.

#include "support/notch_workspace_fixture.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_view.h"

#include <QInputMethodEvent>
#include <QSignalSpy>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using Tab = NotchWorkspaceTab;
using Kind = NotchWorkspaceNotice::Kind;
using Action = NotchWorkspaceAction;

void registerCommands(CommandRegistry& commands, QStringList* ran, int count = 5)
{
    const QStringList ids{"screenshot", "pick-colour", "timer", "keep-awake", "speed-test", "settings", "tour"};
    for (int i = 0; i < count; ++i) {
        const QString id = ids.value(i, QStringLiteral("extra-%1").arg(i));
        Command c = command(id, [ran, id] {
            *ran << id;
            return CommandOutcome::closeNotepad();
        });
        c.descriptor.title = id;
        commands.registerCommand(c, {});
    }
}

// The view over the fixture's controller, in a window of the demo's size,
// with its own manual clock for its motions.
struct ViewFixture : NotchWorkspaceFixture
{
    QStringList ran;
    QList<Action> performed;
    ManualFrameClock viewClock;
    QWidget window;
    std::unique_ptr<NotchWorkspaceView> view;

    explicit ViewFixture(int commandCount = 5)
    {
        registerCommands(commands, &ran, commandCount);
        model().setLayout({QSizeF(185, 32), 1920, 1048});
        window.resize(900, 760);
        view = std::make_unique<NotchWorkspaceView>(
            NotchWorkspaceView::Services{.model = model(),
                                         .perform =
                                             [this](const Action& action) {
                                                 performed << action;
                                                 c->perform(action);
                                             },
                                         .scheduler = scheduler,
                                         .clock = viewClock,
                                         .now = [this] { return now; }},
            &window);
        view->setGeometry(window.rect());
        view->keyCommand = [this](const OverlayKeyCommand& key) { return c->handleKeyCommand(key); };
        refresh();
    }
    void refresh() { view->setData(c->makeData()); }
    // Display frames at 60 Hz for both clocks.
    void run(double seconds)
    {
        for (double end = now + seconds; now < end - 1e-9;) {
            now += 1.0 / 60;
            scheduler.advance(std::chrono::milliseconds(17));
            clock.tick(now);
            viewClock.tick(now);
            refresh();
        }
    }
    void open(Tab tab)
    {
        model().expandToTab(tab);
        run(1.5);
        QCOMPARE(model().state(), NotchWorkspaceState::expanded);
    }
    const NotchExpandedView::Layout& layout() const { return *view->expandedLayout(); }
    QPointF tabCentre(Tab tab) const
    {
        const NotchExpandedView::Layout& shown = layout();
        return view->contentOrigin() + shown.tabBar.topLeft()
               + view->findChild<QWidget*>() ->pos() * 0 + QPointF(0, 0) + tabFrame(tab).center();
    }
    QRectF tabFrame(Tab tab) const { return NotchTabBar::tabFrames(layout().size.width(), layout().narrow).value(int(tab)); }
};

} // namespace

class TestNotchWorkspaceView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pillTravels();
};

void TestNotchWorkspaceView::pillTravels()
{
    ViewFixture f;
    f.open(Tab::commands);
    f.model().selectTab(Tab::clipboard);
    for (int i = 0; i < 40; ++i) {
        f.run(1.0 / 60);
        qDebug() << i << int(f.layout().tab) << f.view->expandedView().tabBar().pill(f.now) << f.viewClock.isRunning();
    }
}

QTEST_MAIN(TestNotchWorkspaceView)
#include "tst_notch_workspace_view.moc"
