#pragma once

// How a tool call reads in the notch: a one-line step title, the question and
// detail line of a permission request, the answers a question offers, and
// whether a call failed. Pure functions of the tool's name and input.

#include "agents/agent_session.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace pindle {

// The first non-empty line, trimmed of blanks; empty when there is none.
QString firstLine(const QString& text);

// The file name of the first non-empty "file_path", "path" or "notebook_path".
std::optional<QString> toolFileName(const nlohmann::json& input);

// The text of the question a question tool asks.
std::optional<QString> questionTextOfInput(const nlohmann::json& input);

// A single-choice question with at least one answer; nothing otherwise.
std::optional<AgentQuestion> questionFromToolInput(const nlohmann::json& input);

QString stepTitle(const QString& toolName, const nlohmann::json& input);
QString permissionDetail(const QString& toolName, const nlohmann::json& input);

// Whether a tool's response says it failed; nullptr or any non-object is success.
bool toolResponseFailed(const nlohmann::json* response);

} // namespace pindle
