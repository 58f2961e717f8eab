/*
 * Turns text into a JSON object and JSON back into text. Parsing goes in a fixed order: lone
 * surrogate escapes are replaced if the caller asks, brackets are counted, and then the nlohmann
 * parser runs, so a too deep document is refused before any nested value is built. The surrogate
 * and nesting passes scan plain characters and do not judge whether the text is valid; that is
 * left to the parser.
 */
#include "agents/agent_json.h"

namespace pindle {

bool jsonNestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

namespace {

// The value of four hexadecimal digits at the position, or -1.
int hexUnit(std::string_view text, size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        // For "d83d" the value grows 13, 216, 3459, 55357, which is 0xD83D.
        value = value * 16 + digit;
    }
    return value;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text)
{
    std::optional<std::string> fixed;
    // Every backslash starts an escape of two characters, or six for \u:
    // stepping over whole escapes keeps "\\ud83d" (a backslash, then text)
    // as it is. Outside strings a backslash makes the text invalid anyway.
    for (size_t at = text.find('\\'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\\', at)) {
        if (text[at + 1] != 'u') {
            at += 2;
            continue;
        }
        const int unit = hexUnit(text, at + 2);
        // The order of the tests matters: a high surrogate proves that four digits were there, so
        // at + 6 is at most the text's size and substr cannot throw.
        if (isHighSurrogate(unit) && text.substr(at + 6, 2) == "\\u" && isLowSurrogate(hexUnit(text, at + 8))) {
            at += 12; // a whole pair
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            if (!fixed)
                fixed.emplace(text);
            fixed->replace(at, 6, "\\ufffd");
        }
        at += 6;
    }
    return fixed;
}

std::optional<nlohmann::json> parseAgentJsonObject(std::string_view text, LoneSurrogates surrogates)
{
    std::optional<std::string> fixed;
    // From here text may view the copy, so fixed has to live until parsing is over.
    if (surrogates == LoneSurrogates::replace && (fixed = withLoneSurrogatesReplaced(text)))
        text = *fixed;
    if (!jsonNestingWithin(text))
        return std::nullopt;
    // With exceptions turned off, invalid text comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

std::string compactJson(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace pindle
