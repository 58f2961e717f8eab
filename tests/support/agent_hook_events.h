#pragma once

// Hook messages for the agent session store, shaped as the relay sends them:
// the agent, its event and the host it found.

#include "agents/agent_session_store.h"

#include <nlohmann/json.hpp>

#include <QString>

namespace pindle::testing {

// The host object the relay adds to a message; absent fields are left out.
nlohmann::json agentHostJson(const AgentHost& host);

// Hands the store one hook event of the session, sent from that host, with
// the event's further fields. Returns the request it left waiting, if any.
std::optional<QUuid> feedAgentHook(AgentSessionStore& store, AgentKind kind, const QString& sessionID,
                                   const char* eventName, const AgentHost& host = {},
                                   const nlohmann::json& fields = nlohmann::json::object(),
                                   AgentSessionStore::Respond respond = nullptr);

} // namespace pindle::testing
