#pragma once

// Agent sessions as the notch's snapshot holds them, for views' tests.

#include "agents/agent_session.h"

#include <QString>
#include <QUuid>

namespace pindle::testing {

// A session whose agent waits for an answer on running `command`, one line.
inline AgentSession sessionAskingToRun(const QString& command)
{
    AgentSession session;
    session.id = QStringLiteral("s1");
    session.title = QStringLiteral("Build");
    session.phase = AgentPhase::needsPermission;
    AgentPermissionRequest request;
    request.id = QUuid::createUuid();
    request.toolName = QStringLiteral("Bash");
    request.title = QStringLiteral("Run command?");
    request.detail = command;
    request.command = command;
    request.commandLineCount = 1;
    session.permission = request;
    return session;
}

} // namespace pindle::testing
