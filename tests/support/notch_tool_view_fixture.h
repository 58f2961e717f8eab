#pragma once

#include "support/notch_workspace_fixture.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace pindle::testing {

// The workspace view over a snapshot the test writes itself (`data`), in an
// active window of the demo's size, on its own manual clock; the actions it
// sends are kept in `performed`, and its item counts size the workspace.
struct NotchToolViewFixture : NotchWorkspaceFixture
{
    ManualFrameClock viewClock;
    QWidget window;
    QList<NotchWorkspaceAction> performed;
    NotchWorkspaceData data;
    std::unique_ptr<NotchWorkspaceView> view;

    NotchToolViewFixture()
    {
        model().setLayout({QSizeF(185, 32), 1920, 1048});
        window.resize(900, 760);
        view = std::make_unique<NotchWorkspaceView>(
            NotchWorkspaceView::Services{.model = model(),
                                         .perform = [this](const NotchWorkspaceAction& a) { performed << a; },
                                         .scheduler = scheduler,
                                         .clock = viewClock,
                                         .now = [this] { return now; }},
            &window);
        view->setGeometry(window.rect());
        view->onItemCounts = [this](const QHash<NotchWorkspaceTab, int>& counts) { c->updateCounts(counts); };
    }
    // Shows the window and opens the workspace on `tab`.
    void open(NotchWorkspaceTab tab)
    {
        view->setData(data);
        window.show();
        QApplication::setActiveWindow(&window);
        model().expandToTab(tab);
        run(1.5);
    }
    // Display frames at 60 Hz, each with the snapshot again.
    void run(double seconds)
    {
        for (double end = now + seconds; now < end - 1e-9;) {
            now += 1.0 / 60;
            clock.tick(now);
            viewClock.tick(now);
            view->setData(data);
        }
    }
    // The view's point at the centre of a rectangle in tool coordinates.
    QPoint at(const QRectF& inTool) const
    {
        return (view->contentOrigin() + view->expandedLayout()->tool.topLeft() + inTool.center()).toPoint();
    }
};

} // namespace pindle::testing
