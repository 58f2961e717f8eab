#pragma once

// What the agents' own files say about their sessions: the name a session was
// given (Claude Code's transcript, Codex's session index) and whether a
// Claude Code turn has ended without a hook (its session status files). Only
// ever reads; anything missing or malformed counts as nothing found.

#include "agents/agent_kind.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pindle {

// The last 262,144 bytes of a file (all of it when shorter), or nothing.
// Agents name these files, so they are opened without waiting and read only
// when they are regular files: a pipe, a device or a socket gives nothing.
std::optional<QByteArray> readAgentFileTail(const QString& path, qint64 bytes = 262144);

// From the newest line that holds the needle and parses as an object with a
// string under key: that string's first non-empty line, trimmed.
std::optional<QString> lastJSONLineValue(const QByteArray& needle, const char* key, const QByteArray& data);

std::optional<QString> agentSessionName(const QString& home, AgentKind kind, const QString& sessionID,
                                        const std::optional<QString>& transcriptPath);

// What a status file in ~/.claude/sessions says about an idle session.
struct ClaudeIdleStatus
{
    QString sessionID;
    double updatedAtMs = 0; // "statusUpdatedAt", milliseconds since 1970

    friend bool operator==(const ClaudeIdleStatus&, const ClaudeIdleStatus&) = default;
};

// The status files of ~/.claude/sessions as last read. A file is opened again
// only when its size, modification time or inode changed, so a sweep every
// few seconds costs a listing and a stat per file. Not thread-safe: one
// thread reads through one instance.
class ClaudeSessionStatusFiles
{
public:
    // The idle statuses of the folder's ".json" files, in no particular order.
    QList<ClaudeIdleStatus> read(const QString& home);
    // How many files the last read opened.
    int openedByLastRead() const { return opened_; }

    // True when one of the statuses says the session has been "idle" since a
    // time later than `since`.
    static bool wentIdle(const QList<ClaudeIdleStatus>& statuses, const QString& sessionID, const QDateTime& since);

private:
    struct Seen
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        std::optional<ClaudeIdleStatus> idle;
    };
    QHash<QString, Seen> seen_;
    int opened_ = 0;
};

// True when a status file in ~/.claude/sessions says the session has been
// "idle" since a time later than `since` (reads the folder afresh).
bool claudeSessionWentIdle(const QString& home, const QString& sessionID, const QDateTime& since);

} // namespace pindle
