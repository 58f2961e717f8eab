#pragma once

#include "character/frame_clock.h"
#include "workspace/notch_tool_tab.h"
#include "workspace/notch_workspace_model.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace pindle::testing {

// Lends a tool a model, a widget and a log of the actions it sends, with
// no workspace view around it.
class FakeNotchToolHost final : public NotchToolHost
{
public:
    FakeNotchToolHost() : model_(NotchWorkspaceLayout{}, clock_) { widget_.resize(900, 400); }

    NotchWorkspaceModel& model() override { return model_; }
    void perform(const NotchWorkspaceAction& action) override { actions << action; }
    double now() const override { return time; }
    QWidget* widget() override { return &widget_; }
    void adoptField(QWidget* field) override { field->setParent(&widget_); }
    QPointF toolOrigin() const override { return origin; }
    void repaintTool(const QRectF& rect = QRectF()) override
    {
        ++repaints;
        repainted << rect;
    }
    void animateTool() override { ++animations; }

    ManualFrameClock& clock() { return clock_; }

    QList<NotchWorkspaceAction> actions;
    QPointF origin{10, 40};
    double time = 0;
    int repaints = 0;
    // What each repaint asked for: empty for the whole tool.
    QList<QRectF> repainted;
    int animations = 0;

private:
    ManualFrameClock clock_;
    NotchWorkspaceModel model_;
    QWidget widget_;
};

} // namespace pindle::testing
