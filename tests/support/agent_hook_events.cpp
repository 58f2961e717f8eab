/*
 * Builds a hook message as JSON and hands it to the store as serialized bytes, so tests exercise
 * the store from message text and not from ready-made objects.
 */
#include "support/agent_hook_events.h"

namespace pindle::testing {

nlohmann::json agentHostJson(const AgentHost& host)
{
    nlohmann::json object = nlohmann::json::object();
    if (host.agentPid)
        object["agentPid"] = *host.agentPid;
    if (host.tty)
        object["tty"] = host.tty->toStdString();
    if (host.appPid)
        object["appPid"] = *host.appPid;
    if (host.appBundleID)
        object["appBundleID"] = host.appBundleID->toStdString();
    if (host.appName)
        object["appName"] = host.appName->toStdString();
    return object;
}

std::optional<QUuid> feedAgentHook(AgentSessionStore& store, AgentKind kind, const QString& sessionID,
                                   const char* eventName, const AgentHost& host, const nlohmann::json& fields,
                                   AgentSessionStore::Respond respond)
{
    // The event name and session ID are written after the caller's fields and so replace equal
    // keys there. The fields must be an object or null, since nlohmann throws when other types are
    // indexed by a string.
    nlohmann::json event = fields;
    event["hook_event_name"] = eventName;
    event["session_id"] = sessionID.toStdString();
    const nlohmann::json message{
        {"agent", caseName(kind).toStdString()}, {"event", event}, {"host", agentHostJson(host)}};
    return store.handle(QByteArray::fromStdString(message.dump()), std::move(respond));
}

} // namespace pindle::testing
