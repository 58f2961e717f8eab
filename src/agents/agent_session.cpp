#include "agents/agent_session.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pindle {

AgentStep::Kind AgentStep::kindFromToolName(const QString& toolName)
{
    using Names = std::initializer_list<const char*>;
    static const std::array<std::pair<Kind, Names>, 8> table{{
        {Kind::read, {"read", "notebookread", "view_image", "read_file", "view_file"}},
        {Kind::edit,
         {"edit", "multiedit", "notebookedit", "apply_patch", "str_replace", "edit_file", "replace_file_content",
          "multi_replace_file_content"}},
        {Kind::write, {"write", "write_file", "create_file", "write_to_file"}},
        {Kind::command,
         {"bash", "shell", "local_shell", "exec", "exec_command", "unified_exec", "bashoutput", "killshell",
          "killbash", "run_command"}},
        {Kind::search, {"grep", "glob", "ls", "search", "find", "list_dir", "grep_search", "find_by_name"}},
        {Kind::fetch, {"webfetch", "websearch", "web_search", "web_fetch", "search_web", "read_url_content"}},
        {Kind::task, {"task", "agent", "spawn_agent", "invoke_subagent"}},
        {Kind::question, {"askuserquestion", "request_user_input", "request_user_input_async", "ask_question"}},
    }};
    const QString name = toolName.toLower();
    for (const auto& [kind, names] : table) {
        if (std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); }))
            return kind;
    }
    return Kind::other;
}

QString AgentStep::questionTitle(Kind kind)
{
    switch (kind) {
    case Kind::read:
        return QStringLiteral("Read file?");
    case Kind::edit:
        return QStringLiteral("Edit file?");
    case Kind::write:
        return QStringLiteral("Write file?");
    case Kind::command:
        return QStringLiteral("Run command?");
    case Kind::search:
        return QStringLiteral("Search files?");
    case Kind::fetch:
        return QStringLiteral("Search the web?");
    case Kind::task:
        return QStringLiteral("Start a subagent?");
    case Kind::question:
    case Kind::other:
        break;
    }
    return QStringLiteral("Allow this?");
}

bool AgentSession::acceptsReply() const
{
    if (permission)
        return false;
    return phase == AgentPhase::idle || phase == AgentPhase::done || asked.has_value();
}

bool AgentSession::hasRunningStep() const
{
    return std::any_of(steps.crbegin(), steps.crend(),
                       [](const AgentStep& step) { return step.state == AgentStep::State::running; });
}

} // namespace pindle
