#pragma once

#include "agents/agent_session.h"

#include <variant>

namespace pindle {

// What the session store announces about a session.
struct AgentAnnouncement
{
    // The session now waits for the user.
    struct Asks
    {
        AgentSession session;
        friend bool operator==(const Asks&, const Asks&) = default;
    };
    // The waiting of that session is over (answered or withdrawn).
    struct Settled
    {
        QString sessionID;
        friend bool operator==(const Settled&, const Settled&) = default;
    };
    // The session's turn has finished.
    struct Finished
    {
        AgentSession session;
        friend bool operator==(const Finished&, const Finished&) = default;
    };

    std::variant<Asks, Settled, Finished> value;

    friend bool operator==(const AgentAnnouncement&, const AgentAnnouncement&) = default;
};

} // namespace pindle
