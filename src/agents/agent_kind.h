#pragma once

#include "platform/case_names.h"

#include <QHash>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pindle {

// Which coding agent. Every list of agents is built in this order; the case
// name is the raw value used in hook commands and on the socket.
enum class AgentKind { claude, codex, cursor, antigravity };

template <>
struct CaseNames<AgentKind>
{
    static constexpr std::array<const char*, 4> names{"claude", "codex", "cursor", "antigravity"};
};

// "Claude Code", "Codex", "Cursor", "Antigravity": the word used in every
// message about an agent.
QString displayName(AgentKind kind);

// Exact, case-sensitive match of a raw value; anything else gives nothing.
inline std::optional<AgentKind> agentKindFromRawValue(const QString& raw)
{
    return caseNamed<AgentKind>(raw);
}

inline size_t qHash(AgentKind kind, size_t seed = 0) noexcept
{
    return qHash(caseName(kind), seed);
}

} // namespace pindle
