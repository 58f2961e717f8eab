/*
 * Holds the fixed wording and the small rules of a watched session. Tool names from different
 * agents are reduced to one step kind, which in turn picks the title of a permission question, and
 * Cursor's event names are mapped to the common ones. The two session queries read the session's
 * current fields and change nothing.
 */
#include "agents/agent_session.h"

#include <algorithm>

namespace pindle {

AgentStep::Kind AgentStep::kindFromToolName(const QString& toolName)
{
    // The tool names of all four agents, lower-cased.
    struct Entry
    {
        const char* name;
        Kind kind;
    };
    // Entries must be lower case, since the incoming name is lower-cased before it is compared;
    // one with a capital would never match.
    static constexpr Entry table[] = {
        {"read", Kind::read},
        {"notebookread", Kind::read},
        {"view_image", Kind::read},
        {"read_file", Kind::read},
        {"view_file", Kind::read},
        {"edit", Kind::edit},
        {"multiedit", Kind::edit},
        {"notebookedit", Kind::edit},
        {"apply_patch", Kind::edit},
        {"str_replace", Kind::edit},
        {"edit_file", Kind::edit},
        {"replace_file_content", Kind::edit},
        {"multi_replace_file_content", Kind::edit},
        {"write", Kind::write},
        {"write_file", Kind::write},
        {"create_file", Kind::write},
        {"write_to_file", Kind::write},
        {"bash", Kind::command},
        {"shell", Kind::command},
        {"local_shell", Kind::command},
        {"exec", Kind::command},
        {"exec_command", Kind::command},
        {"unified_exec", Kind::command},
        {"bashoutput", Kind::command},
        {"killshell", Kind::command},
        {"killbash", Kind::command},
        {"run_command", Kind::command},
        {"grep", Kind::search},
        {"glob", Kind::search},
        {"ls", Kind::search},
        {"search", Kind::search},
        {"find", Kind::search},
        {"list_dir", Kind::search},
        {"grep_search", Kind::search},
        {"find_by_name", Kind::search},
        {"webfetch", Kind::fetch},
        {"websearch", Kind::fetch},
        {"web_search", Kind::fetch},
        {"web_fetch", Kind::fetch},
        {"search_web", Kind::fetch},
        {"read_url_content", Kind::fetch},
        {"task", Kind::task},
        {"agent", Kind::task},
        {"spawn_agent", Kind::task},
        {"invoke_subagent", Kind::task},
        {"askuserquestion", Kind::question},
        {"request_user_input", Kind::question},
        {"request_user_input_async", Kind::question},
        {"ask_question", Kind::question},
    };
    const QString name = toolName.toLower();
    // The whole name has to match: "MultiEdit" becomes "multiedit" and gives edit, while
    // "read_files" matches no entry and gives other.
    for (const Entry& entry : table) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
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
    // Both kinds leave the switch for the general wording below it.
    case Kind::question:
    case Kind::other:
        break;
    }
    return QStringLiteral("Allow this?");
}

const QMap<QString, QString>& cursorHookEventNames()
{
    // Built at the first call and shared by later ones, so the returned reference stays valid
    // between calls.
    static const QMap<QString, QString> names{
        {QStringLiteral("sessionStart"), QStringLiteral("SessionStart")},
        {QStringLiteral("beforeSubmitPrompt"), QStringLiteral("UserPromptSubmit")},
        {QStringLiteral("postToolUse"), QStringLiteral("PostToolUse")},
        {QStringLiteral("postToolUseFailure"), QStringLiteral("PostToolUseFailure")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
        {QStringLiteral("sessionEnd"), QStringLiteral("SessionEnd")},
    };
    return names;
}

bool AgentSession::acceptsReply() const
{
    // Looks at whether a request is present, not at its state: a detached one still blocks
    // replies, even when the phase is idle or done.
    if (permission)
        return false;
    // A question in asked is enough in any phase, but needsInput without one does not accept a
    // reply.
    return phase == AgentPhase::idle || phase == AgentPhase::done || asked.has_value();
}

bool AgentSession::hasRunningStep() const
{
    // Steps are stored oldest first, so the search starts at the newest. An empty list gives
    // false.
    return std::any_of(steps.crbegin(), steps.crend(),
                       [](const AgentStep& step) { return step.state == AgentStep::State::running; });
}

} // namespace pindle
