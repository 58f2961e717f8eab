#pragma once

#include "screenshots/captured_screenshot.h"
#include "workspace/notch_workspace_model.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class AgentCenter;
class QuickNotesPaperModel;

// Stand-in until the workspace exists: it holds the model and the callbacks
// the composition root installs. The real controller builds the views' data
// and performs their actions against the services.
class NotchWorkspaceController : public QObject
{
    Q_OBJECT
public:
    explicit NotchWorkspaceController(QObject* parent = nullptr);
    ~NotchWorkspaceController() override;

    NotchWorkspaceModel& model() { return model_; }

    // Opens a capture of the captures tab in the annotation editor.
    std::function<void(const CapturedScreenshot&)> editCapture;
    // The tour button.
    std::function<void()> takeTour;
    // Plays a prompter script; a returned sentence is shown in the tab.
    std::function<std::optional<QString>(const QString& script)> playScript;

    AgentCenter* agents() const { return agents_; }
    // Keeps the centre and gives it the way to take the keyboard from the
    // workspace before a reply is pasted into another app.
    void setAgents(AgentCenter* agents);

    // The prompter scripts' paper model.
    QuickNotesPaperModel* scripts() const { return scripts_.get(); }
    void setScripts(std::unique_ptr<QuickNotesPaperModel> scripts);

private:
    NotchWorkspaceModel model_;
    AgentCenter* agents_ = nullptr;
    std::unique_ptr<QuickNotesPaperModel> scripts_;
};

} // namespace pindle
