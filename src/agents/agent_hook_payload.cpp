/*
 * Reshapes Cursor and Antigravity hook events through small accessors that return nothing, rather
 * than throw, when a member is missing or of the wrong type. The Cursor path edits its own copy,
 * so members it does not know survive; the Antigravity path builds a new object and copies only
 * selected members. Either way, a result without "hook_event_name" is an event not to follow,
 * which is why the early returns leave it unset. No state is kept between calls.
 */
#include "agents/agent_hook_payload.h"

#include "agents/agent_session.h"

namespace pindle {

using nlohmann::json;

std::optional<QString> jsonString(const json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get_ref<const std::string&>());
}

// The pointer refers into the given object, so it is valid only while that object lives and the
// member is not removed or replaced.
const json* jsonObject(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

const json* jsonArray(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

bool containsAnyKey(std::initializer_list<const char*> keys, const json& object)
{
    if (!object.is_object())
        return false;
    for (const char* key : keys) {
        if (object.contains(key))
            return true;
    }
    return false;
}

namespace {

bool isNonEmptyString(const json& value)
{
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

// The first element of an array of strings with at least one element.
std::optional<json> firstOfStrings(const json& object, const char* key)
{
    const json* array = jsonArray(object, key);
    if (!array || array->empty())
        return std::nullopt;
    // One element of another type rejects the whole array: ["/a", 3] gives nothing, not "/a".
    for (const json& element : *array) {
        if (!element.is_string())
            return std::nullopt;
    }
    return array->front();
}

} // namespace

json normalizeCursorEvent(json event)
{
    if (!event.is_object())
        return json::object();
    const std::optional<QString> name = jsonString(event, "hook_event_name");
    // Iterators from separate calls are compared, which needs cursorHookEventNames() to return the
    // same container each time.
    const auto common = name ? cursorHookEventNames().constFind(*name) : cursorHookEventNames().constEnd();
    if (common != cursorHookEventNames().constEnd())
        event["hook_event_name"] = common.value().toStdString();
    else
        event.erase("hook_event_name");
    if (event.contains("conversation_id"))
        event["session_id"] = event["conversation_id"];
    // Only a missing key is filled: a "cwd" that is present but empty or null stays as it is.
    if (!event.contains("cwd")) {
        if (auto root = firstOfStrings(event, "workspace_roots"))
            event["cwd"] = *root;
    }
    return event;
}

json normalizeAntigravityEvent(const json& event)
{
    json result = json::object();
    if (!event.is_object())
        return result;
    const auto value = [&](const char* key) -> const json* {
        const auto found = event.find(key);
        return found == event.end() ? nullptr : &*found;
    };
    // Set before the later early returns, so an event dropped there still carries both members.
    result["session_id"] = value("conversationId") ? *value("conversationId") : json("");
    result["transcript_path"] = value("transcriptPath") ? *value("transcriptPath") : json("");

    // Root "A" with conversation "B", or with no conversation id, is a sub-conversation and leaves
    // here unnamed. Without a root, or with both equal, the event goes on.
    if (const json* root = value("rootConversationId"); root && isNonEmptyString(*root)) {
        const json* conversation = value("conversationId");
        if (!conversation || !conversation->is_string() || *conversation != *root)
            return result;
    }

    if (const json* cwd = value("cwd"); cwd && isNonEmptyString(*cwd))
        result["cwd"] = *cwd;
    else if (auto first = firstOfStrings(event, "workspacePaths"))
        result["cwd"] = *first;
    else
        result["cwd"] = "";

    const std::optional<QString> name = jsonString(event, "hookEventName");
    if (!name)
        return result;
    if (*name == QLatin1String("SessionStart")) {
        result["hook_event_name"] = "SessionStart";
    } else if (*name == QLatin1String("PreInvocation")) {
        const json* number = value("invocationNum");
        // The number is truncated, so 0 and 0.0 both mean the first invocation, reported as a
        // submitted prompt. With 1, or a missing or non-numeric value, the name stays
        // "PreInvocation".
        const bool first = number && number->is_number() && static_cast<long long>(number->get<double>()) == 0;
        result["hook_event_name"] = first ? "UserPromptSubmit" : "PreInvocation";
        if (const json* input = value("lastUserInput"))
            result["prompt"] = *input;
    } else if (*name == QLatin1String("PreToolUse") || *name == QLatin1String("PostToolUse")) {
        const json* call = jsonObject(event, "toolCall");
        if (!call || !jsonString(*call, "name"))
            return result;
        std::string hookName = name->toStdString();
        if (*name == QLatin1String("PostToolUse")) {
            if (const json* error = value("error"); error && isNonEmptyString(*error))
                hookName = "PostToolUseFailure";
        }
        result["hook_event_name"] = hookName;
        result["tool_name"] = (*call)["name"];
        if (call->contains("id"))
            result["tool_use_id"] = (*call)["id"];
        const json* args = jsonObject(*call, "args");
        json input = args ? *args : json::object();
        // Copies the first alternative found to the common key, unless that key exists already;
        // the original key stays too. With both "AbsolutePath" and "TargetFile" present,
        // "file_path" takes the former.
        const auto fill = [&](const char* common, std::initializer_list<const char*> alternatives) {
            if (input.contains(common))
                return;
            for (const char* alternative : alternatives) {
                if (input.contains(alternative)) {
                    input[common] = input[alternative];
                    return;
                }
            }
        };
        fill("description", {"toolSummary"});
        fill("command", {"CommandLine"});
        fill("file_path", {"AbsolutePath", "TargetFile"});
        result["tool_input"] = std::move(input);
    } else if (*name == QLatin1String("Stop")) {
        const json* idle = value("fullyIdle");
        // Only an explicit false holds the event back; a missing or non-boolean "fullyIdle" still
        // counts as a stop.
        if (idle && idle->is_boolean() && !idle->get<bool>())
            return result;
        result["hook_event_name"] = "Stop";
        const json* reason = value("terminationReason");
        result["interrupted"] = reason && reason->is_string() && *reason == "USER_CANCELED";
    }
    return result;
}

} // namespace pindle
