/*
 * Gives the name to show for an agent kind; a value outside the four cases yields a null QString.
 */
#include "agents/agent_kind.h"

namespace pindle {

QString displayName(AgentKind kind)
{
    switch (kind) {
    case AgentKind::claude:
        return QStringLiteral("Claude Code");
    case AgentKind::codex:
        return QStringLiteral("Codex");
    case AgentKind::cursor:
        return QStringLiteral("Cursor");
    case AgentKind::antigravity:
        return QStringLiteral("Antigravity");
    }
    return {};
}

} // namespace pindle
