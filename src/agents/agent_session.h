#pragma once

#include "agents/agent_kind.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace pindle {

// Where a session stands.
enum class AgentPhase {
    idle,            // ready for a prompt
    thinking,        // working on a prompt
    working,         // carrying out a step
    needsPermission, // a permission request waits for approval
    needsInput,      // a question waits for the user
    done,            // the turn has finished
};

// One tool step of a session.
struct AgentStep
{
    enum class Kind { read, edit, write, command, search, fetch, task, question, other };
    enum class State { running, done, failed };

    QString id; // unique within the session
    Kind kind = Kind::other;
    QString title;
    State state = State::running;

    friend bool operator==(const AgentStep&, const AgentStep&) = default;

    // The step kind of a tool, by its name compared lower-cased with the tool
    // names of all four agents; a name in no list gives `other`.
    static Kind kindFromToolName(const QString& toolName);
    // "Run command?", "Edit file?", …; "Allow this?" for questions and others.
    static QString questionTitle(Kind kind);
};

// A question an agent puts to the user, with the answers it offers.
struct AgentQuestion
{
    struct Option
    {
        QString label;
        QString detail; // empty when the agent gives none

        friend bool operator==(const Option&, const Option&) = default;
    };

    QString text;
    QList<Option> options;

    friend bool operator==(const AgentQuestion&, const AgentQuestion&) = default;
};

// A permission request or question on which an agent's hook is waiting.
struct AgentPermissionRequest
{
    QUuid id; // fresh for each request
    QString toolName;
    QString title;  // the question shown to the user
    QString detail; // what the tool would do; empty for questions
    // The whole command the tool would run, and how many lines it has, so
    // that no line of a longer command is approved unseen. Empty and 0 when
    // the tool runs no command.
    QString command;
    int commandLineCount = 0;
    std::optional<AgentQuestion> question;
    bool canAlwaysAllow = false;
    // The waiting hook went away; a decision can no longer be sent back.
    bool detached = false;

    friend bool operator==(const AgentPermissionRequest&, const AgentPermissionRequest&) = default;
};

// The user's answer to a waiting request.
struct AgentDecision
{
    enum class Kind { answer, allow, alwaysAllow, deny };
    Kind kind = Kind::allow;
    QString answer; // the chosen or typed answer, for `answer`

    static AgentDecision allow() { return {Kind::allow, {}}; }
    static AgentDecision alwaysAllow() { return {Kind::alwaysAllow, {}}; }
    static AgentDecision deny() { return {Kind::deny, {}}; }
    static AgentDecision answering(QString text) { return {Kind::answer, std::move(text)}; }

    friend bool operator==(const AgentDecision&, const AgentDecision&) = default;
};

// Cursor's hook event names and the common names every other part of the
// watcher uses, in ascending order of Cursor's names.
const QMap<QString, QString>& cursorHookEventNames();

// Where the agent runs, as the hook relay reports it.
struct AgentHost
{
    std::optional<qint32> agentPid; // first ancestor of the hook with a terminal
    std::optional<QString> tty;
    std::optional<qint32> appPid; // first ancestor that is a terminal or editor
    std::optional<QString> appBundleID; // that application's desktop-file id
    std::optional<QString> appName;

    friend bool operator==(const AgentHost&, const AgentHost&) = default;
};

// One watched coding-agent session.
struct AgentSession
{
    QString id; // the agent's own session identifier
    AgentKind kind = AgentKind::claude;
    QString title;
    QString cwd;
    std::optional<QString> prompt;
    AgentPhase phase = AgentPhase::idle;
    QList<AgentStep> steps; // oldest first
    std::optional<QString> lastMessage;
    std::optional<AgentPermissionRequest> permission;
    // A question the agent ended its turn with, answered by typing a reply.
    std::optional<AgentQuestion> asked;
    AgentHost host;
    // An event of the session came through the hook relay.
    bool isHooked = false;
    QDateTime startedAt;
    std::optional<QDateTime> turnStartedAt;
    QDateTime updatedAt;

    friend bool operator==(const AgentSession&, const AgentSession&) = default;

    // A typed reply may be sent now: no pending permission request, and the
    // session is idle or done, or it ended its turn with a question.
    bool acceptsReply() const;
    bool hasRunningStep() const;
};

} // namespace pindle
