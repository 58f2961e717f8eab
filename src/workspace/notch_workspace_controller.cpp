#include "workspace/notch_workspace_controller.h"

#include "quicknotes/quick_notes_paper_model.h"

namespace pindle {

NotchWorkspaceController::NotchWorkspaceController(QObject* parent) : QObject(parent) {}

NotchWorkspaceController::~NotchWorkspaceController() = default;

void NotchWorkspaceController::setScripts(std::unique_ptr<QuickNotesPaperModel> scripts)
{
    scripts_ = std::move(scripts);
}

} // namespace pindle
