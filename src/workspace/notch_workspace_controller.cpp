#include "workspace/notch_workspace_controller.h"

#include "agents/agent_center.h"
#include "quicknotes/quick_notes_paper_model.h"

#include <QPointer>

namespace pindle {

NotchWorkspaceController::NotchWorkspaceController(QObject* parent) : QObject(parent) {}

NotchWorkspaceController::~NotchWorkspaceController() = default;

void NotchWorkspaceController::setAgents(AgentCenter* agents)
{
    agents_ = agents;
    if (!agents)
        return;
    agents->yieldKeyboard = [guard = QPointer<NotchWorkspaceController>(this)] {
        // The workspace has no expanded state to collapse yet; once it has,
        // collapsing it here hands the keyboard back.
        if (!guard)
            return;
    };
}

void NotchWorkspaceController::setScripts(std::unique_ptr<QuickNotesPaperModel> scripts)
{
    scripts_ = std::move(scripts);
}

} // namespace pindle
