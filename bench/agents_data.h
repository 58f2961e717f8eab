/*
 * Builds the data of an agents tab in memory, with no agent, file or server behind it. The
 * sessions differ only in id, title and kind, and the times are set relative to now, so two calls
 * give the same shape but not equal values.
 */
#pragma once

#include "workspace/notch_workspace_data.h"

#include <QDateTime>
#include <QStringList>

namespace pindle::bench {

// The agents tab at its goal's scale: 7 sessions of 200 steps with a 100 KB
// prompt each, two agents connected, usage on; with `asking` the last one
// asks to run a 100-line command.
inline NotchWorkspaceData agentsData(bool asking)
{
    NotchWorkspaceData data;
    data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::connected},
                             {AgentKind::codex, AgentCenter::Connection::connected}};
    data.agentUsageOn = true;
    data.agentUsage.insert(AgentUsageProvider::claude,
                           AgentUsageReading{{AgentUsageWindow{300, 42, QDateTime::currentDateTime().addSecs(3000), {}},
                                              AgentUsageWindow{10080, 70, {}, {}}}});
    for (int s = 0; s < 7; ++s) {
        AgentSession session;
        session.id = QStringLiteral("session-%1").arg(s);
        // Alternates the kinds with the values 0 and 1: sessions 0, 2, 4 and 6 get the first, the
        // other three the second.
        session.kind = AgentKind(s % 2);
        session.title = QStringLiteral("Refactor the parser, part %1").arg(s);
        session.phase = AgentPhase::working;
        session.prompt = QString(100'000, QLatin1Char('p'));
        session.turnStartedAt = QDateTime::currentDateTime().addSecs(-95);
        session.updatedAt = QDateTime::currentDateTime();
        // Step ids run from 0 to 199 in each session, so they are unique only within one. Just the
        // last step is still running.
        for (int i = 0; i < 200; ++i)
            session.steps << AgentStep{QString::number(i), AgentStep::Kind::read,
                                       QStringLiteral("Read src/file%1.cpp").arg(i),
                                       i == 199 ? AgentStep::State::running : AgentStep::State::done};
        data.agents << session;
    }
    if (asking) {
        QStringList lines;
        // Each line carries U+202E, the right-to-left override, so the text also holds a control
        // character that can reorder what is shown.
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("echo step %1 \u202E && make").arg(i);
        AgentPermissionRequest request;
        request.id = QUuid::createUuid();
        request.toolName = QStringLiteral("Bash");
        request.title = QStringLiteral("Run command?");
        request.detail = lines.first();
        request.command = lines.join(QLatin1Char('\n'));
        request.commandLineCount = 100;
        // Index 6 is the last of the 7 sessions above and must follow if their number changes.
        data.agents[6].permission = request;
        data.agents[6].phase = AgentPhase::needsPermission;
    }
    return data;
}

} // namespace pindle::bench
