/*
 * Takes one line from a connection's thread to the main thread and settles there who gets it. An
 * object holding usage.rate_limits ends with an empty reply; other lines go to the store, which
 * may leave a request waiting. The closures share ownership of the connection, so it can be
 * answered after the line is delivered.
 */
#include "agents/agent_bridge_routing.h"

#include "agents/agent_hook_payload.h"
#include "agents/agent_json.h"
#include "agents/agent_session_store.h"

#include <QCoreApplication>

namespace pindle {

namespace {

// Runs the action on the main thread, as long as the application runs.
bool onMainThread(std::function<void()> action)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // Queued even when called on the main thread; true means posted, not yet run.
    return QMetaObject::invokeMethod(application, std::move(action), Qt::QueuedConnection);
}

} // namespace

AgentBridgeServer::LineHandler routeAgentBridgeLine(QPointer<AgentSessionStore> store, AgentUsageLineHandler usage)
{
    return [store, usage](std::string line, std::shared_ptr<AgentBridgeConnection> connection) {
        const bool posted = onMainThread([store, usage, line = std::move(line), connection] {
            deliverAgentBridgeLine(store.data(), usage, line, connection);
        });
        // Without an application nobody would answer, so the connection is finished here.
        if (!posted)
            connection->reply(std::nullopt);
    };
}

void deliverAgentBridgeLine(AgentSessionStore* store, const AgentUsageLineHandler& usage, const std::string& line,
                            const std::shared_ptr<AgentBridgeConnection>& connection)
{
    if (const std::optional<nlohmann::json> parsed = parseAgentJsonObject(line, LoneSurrogates::replace)) {
        const nlohmann::json* reading = jsonObject(*parsed, "usage");
        const nlohmann::json* limits = reading ? jsonObject(*reading, "rate_limits") : nullptr;
        if (limits) {
            const std::optional<QString> agent = jsonString(*parsed, "agent");
            // An unknown agent drops the reading, yet the line still never reaches the store.
            if (const auto kind = agent ? agentKindFromRawValue(*agent) : std::nullopt; kind && usage)
                usage(*kind, *limits);
            connection->reply(std::nullopt);
            return;
        }
    }
    if (!store) {
        connection->reply(std::nullopt);
        return;
    }
    const std::optional<QUuid> waiting =
        store->handle(QByteArray::fromStdString(line), [connection](const std::optional<QByteArray>& reply) {
            connection->reply(reply ? std::optional(reply->toStdString()) : std::nullopt);
        });
    if (!waiting)
        return;
    QPointer<AgentSessionStore> guarded(store);
    const QUuid id = *waiting;
    // True means the hook left before the closure was stored, so watchPeer will not call it and
    // the store must be told from here.
    if (connection->onPeerGone([guarded, id] { schedulePeerGone(guarded, id); }))
        schedulePeerGone(guarded, id);
}

void schedulePeerGone(QPointer<AgentSessionStore> store, QUuid requestID)
{
    onMainThread([store, requestID] {
        if (store)
            store->peerGone(requestID);
    });
}

} // namespace pindle
