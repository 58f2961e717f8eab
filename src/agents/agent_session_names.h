#pragma once

// What the agents' own files say about their sessions: the name a session was
// given (Claude Code's transcript, Codex's session index) and whether a
// Claude Code turn has ended without a hook (its session status files). Only
// ever reads; anything missing or malformed counts as nothing found.

#include "agents/agent_kind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pindle {

// The last 262,144 bytes of a file (all of it when shorter), or nothing.
std::optional<QByteArray> readAgentFileTail(const QString& path, qint64 bytes = 262144);

// From the newest line that holds the needle and parses as an object with a
// string under key: that string's first non-empty line, trimmed.
std::optional<QString> lastJSONLineValue(const QByteArray& needle, const char* key, const QByteArray& data);

std::optional<QString> agentSessionName(const QString& home, AgentKind kind, const QString& sessionID,
                                        const std::optional<QString>& transcriptPath);

// True when a status file in ~/.claude/sessions says the session has been
// "idle" since a time later than `since`.
bool claudeSessionWentIdle(const QString& home, const QString& sessionID, const QDateTime& since);

} // namespace pindle
