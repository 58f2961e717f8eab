#pragma once

// Bringing the four agents' hook payloads into one shape (the snake_case
// members Claude Code and Codex send), and reading members leniently: a member
// of an unexpected type counts as missing.

#include <nlohmann/json.hpp>

#include <QString>

#include <initializer_list>
#include <optional>

namespace pindle {

// The member as text when it is a JSON string; nothing otherwise.
std::optional<QString> jsonString(const nlohmann::json& object, const char* key);
// The member when it is present and of the wanted kind; nullptr otherwise.
const nlohmann::json* jsonObject(const nlohmann::json& object, const char* key);
const nlohmann::json* jsonArray(const nlohmann::json& object, const char* key);

// Whether the object has at least one of the keys, whatever their values.
bool containsAnyKey(std::initializer_list<const char*> keys, const nlohmann::json& object);

// Cursor: its event name becomes the common one (or is removed when the table
// does not hold it), "conversation_id" becomes "session_id", and the first
// workspace root stands in for a missing "cwd".
nlohmann::json normalizeCursorEvent(nlohmann::json event);

// Antigravity: a new event in the common shape; sub-conversations and events
// the watcher does not follow come back without an event name.
nlohmann::json normalizeAntigravityEvent(const nlohmann::json& event);

} // namespace pindle
