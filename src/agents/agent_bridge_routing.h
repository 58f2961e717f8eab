#pragma once

// Where a line from the agent socket goes: usage lines to the agent centre's
// usage readings, everything else to the session store, always on the main
// thread. A request left waiting learns there when its hook goes away.

#include "agents/agent_bridge_server.h"
#include "agents/agent_kind.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QUuid>

#include <functional>

namespace pindle {

class AgentSessionStore;

using AgentUsageLineHandler = std::function<void(AgentKind kind, const nlohmann::json& rateLimits)>;

// The server's line handler. Called on a connection's thread, it only posts
// the line to the main thread and returns.
AgentBridgeServer::LineHandler routeAgentBridgeLine(QPointer<AgentSessionStore> store, AgentUsageLineHandler usage);

// The main-thread part of the above, for one line.
void deliverAgentBridgeLine(AgentSessionStore* store, const AgentUsageLineHandler& usage, const std::string& line,
                            const std::shared_ptr<AgentBridgeConnection>& connection);

// From any thread: tells the store on the main thread that the hook waiting
// on that request has gone.
void schedulePeerGone(QPointer<AgentSessionStore> store, QUuid requestID);

} // namespace pindle
