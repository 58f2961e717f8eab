#pragma once

#include "support/notch_workspace_fixture.h"
#include "workspace/notch_tool_tab.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QStyleHints>
#include <QWidget>

#include <functional>
#include <memory>

namespace pindle::testing {

// How a NotchViewFixture's view is set up.
struct NotchViewOptions
{
    // The snapshot is `data`, written by the test, rather than the controller's.
    bool ownsSnapshot = false;
    // The actions also reach the controller.
    bool actionsReachController = false;
    // The item counts size the workspace, as in the program.
    bool followsCounts = false;
    // Makes the tabs' tools; the program's own when empty.
    std::function<std::unique_ptr<NotchToolTab>(NotchWorkspaceTab, NotchToolHost&)> makeTool;
};

// The workspace view over the fixture's controller, in a window of the
// demo's size, on its own manual clock, driven at 60 Hz display frames the
// way the notch drives it: each frame advances virtual time, ticks both
// clocks and hands the view a snapshot. The actions the view sends are kept
// in `performed`. The view has no snapshot until the first refresh(), so a
// fixture can register commands before the controller first reads them.
struct NotchViewFixture : NotchWorkspaceFixture
{
    ManualFrameClock viewClock;
    QWidget window;
    QList<NotchWorkspaceAction> performed;
    NotchWorkspaceData data;
    std::unique_ptr<NotchWorkspaceView> view;

    explicit NotchViewFixture(NotchViewOptions options = {}) : ownsSnapshot_(options.ownsSnapshot)
    {
        // A caret blinking on wall time would repaint between a test's hand
        // ticked frames on a slow machine.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        model().setLayout({QSizeF(185, 32), 1920, 1048});
        window.resize(900, 760);
        const bool reach = options.actionsReachController;
        view = std::make_unique<NotchWorkspaceView>(
            NotchWorkspaceView::Services{.model = model(),
                                         .perform =
                                             [this, reach](const NotchWorkspaceAction& action) {
                                                 performed << action;
                                                 if (reach)
                                                     c->perform(action);
                                             },
                                         .scheduler = scheduler,
                                         .clock = viewClock,
                                         .now = [this] { return now; },
                                         .wallNow = [this] { return scheduler.wallNow(); },
                                         .makeTool = std::move(options.makeTool)},
            &window);
        view->setGeometry(window.rect());
        view->keyCommand = [this](const OverlayKeyCommand& key) { return c->handleKeyCommand(key); };
        c->keyOnControl = [this] { return view->keyFocus().has_value(); };
        if (options.followsCounts)
            view->onItemCounts = [this](const QHash<NotchWorkspaceTab, int>& counts) { c->updateCounts(counts); };
    }

    // The snapshot again: the test's own, or the controller's made afresh.
    void refresh() { view->setData(ownsSnapshot_ ? data : c->makeData()); }
    // One display frame, with a snapshot unless told otherwise.
    void frame(bool withSnapshot = true)
    {
        now += 1.0 / 60;
        scheduler.advance(std::chrono::milliseconds(17));
        clock.tick(now);
        viewClock.tick(now);
        if (withSnapshot)
            refresh();
    }
    // Display frames for `seconds`.
    void run(double seconds)
    {
        for (const double end = now + seconds; now < end - 1e-9;)
            frame();
    }
    // Opens the workspace on `tab` and lets it settle.
    void open(NotchWorkspaceTab tab)
    {
        model().expandToTab(tab);
        run(1.5);
    }
    // Shows the window as the active one.
    void showWindow()
    {
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Where the open tab's tool has its top left in the view.
    QPointF toolOrigin() const { return view->contentOrigin() + view->expandedLayout()->tool.topLeft(); }
    // The view's point at the centre of a rectangle in tool coordinates.
    QPoint at(const QRectF& inTool) const { return (toolOrigin() + inTool.center()).toPoint(); }

private:
    bool ownsSnapshot_ = false;
};

} // namespace pindle::testing
