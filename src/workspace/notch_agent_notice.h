#pragma once

#include "agents/agent_kind.h"

#include <QString>
#include <QStringList>

namespace pindle {

// What the notch shows about a coding agent that asks something or finished.
struct NotchAgentNotice
{
    QString session; // the agent session's id
    AgentKind kind = AgentKind::claude;
    QString title;
    QString detail;
    bool canDecide = false; // the user can answer from the notice
    QStringList options;    // the answers the notice offers

    friend bool operator==(const NotchAgentNotice&, const NotchAgentNotice&) = default;
};

} // namespace pindle
