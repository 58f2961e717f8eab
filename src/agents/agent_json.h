#pragma once

// Reading the JSON that agents and their files hand us, the same way
// everywhere: a document nested deeper than a fixed bound is not JSON (so no
// reader, writer or destructor recurses without end), and writing never
// throws. Plain C++: the relay uses it too.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pindle {

// Arrays and objects may nest this deep; anything deeper is refused.
inline constexpr int agentJsonDepthLimit = 256;

// Whether no array or object in the text nests deeper than the limit. Looks
// only at brackets outside strings; says nothing about validity.
bool jsonNestingWithin(std::string_view text, int limit = agentJsonDepthLimit);

// What to make of a \u escape of one half of a surrogate pair without its
// other half: JavaScript writes one when it cuts a string between the two.
enum class LoneSurrogates {
    refuse,  // the text is not JSON (the user's own files: never rewritten with a change)
    replace, // it stands for U+FFFD (messages from agents: one cut string loses nothing else)
};

// The text parsed as JSON when it is a JSON object nested within the limit;
// nothing for anything else (invalid, an array, a bare value, too deep).
std::optional<nlohmann::json> parseAgentJsonObject(std::string_view text,
                                                   LoneSurrogates surrogates = LoneSurrogates::refuse);

// The text with each \u escape of a lone surrogate written as \ufffd (the
// same length), or nothing when it holds none, so most texts are not copied.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text);

// Compact JSON on one line, keys sorted; text that is not valid UTF-8 is
// replaced rather than failing.
std::string compactJson(const nlohmann::json& value);

} // namespace pindle
