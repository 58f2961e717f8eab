/*
 * Turns the JSON input of a tool call into short display text, and its JSON response into a yes or
 * no on failure. The functions keep no state and can be called in any order. stepTitle and
 * permissionDetail try their sources in a fixed order and return the first that is present and not
 * empty, with the tool's name as the last resort. A missing member or a wrong type leads to the
 * next source or to an empty optional.
 */
#include "agents/agent_tool_summaries.h"

#include "agents/agent_hook_payload.h"
#include "commands/text_utilities.h"

namespace pindle {

using nlohmann::json;

namespace {

std::optional<QString> nonEmptyString(const json& input, const char* key)
{
    std::optional<QString> text = jsonString(input, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Trailing slashes go first, so "/src/app/" gives "app" and not an empty name. The size check
// keeps one character, so "//" ends as "/" and is returned whole. Without a slash lastIndexOf
// gives -1, and mid(0) is the entire text.
QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> questionText(const json& question)
{
    if (auto text = jsonString(question, "question"))
        return text;
    return jsonString(question, "title");
}

// One element that is not an object rejects the whole array. An empty array passes, so callers
// check the size before they use front().
const json* objectsArray(const json& input, const char* key)
{
    const json* array = jsonArray(input, key);
    if (!array)
        return nullptr;
    for (const json& element : *array) {
        if (!element.is_object())
            return nullptr;
    }
    return array;
}

} // namespace

QString firstLine(const QString& text)
{
    const QStringList lines = splitIntoLines(text);
    return lines.isEmpty() ? QString() : trimmedOfBlanks(lines.first());
}

std::optional<QString> toolFileName(const json& input)
{
    for (const char* key : {"file_path", "path", "notebook_path"}) {
        if (auto path = nonEmptyString(input, key))
            return lastPathComponent(*path);
    }
    return std::nullopt;
}

std::optional<QString> questionTextOfInput(const json& input)
{
    if (const json* questions = objectsArray(input, "questions"); questions && !questions->empty()) {
        if (auto text = questionText(questions->front()))
            return text;
    }
    return jsonString(input, "question");
}

// Two or more questions, or one that allows several choices, give nothing here, though
// questionTextOfInput can still supply the first question's text for a title.
std::optional<AgentQuestion> questionFromToolInput(const json& input)
{
    const json* questions = objectsArray(input, "questions");
    if (!questions || questions->size() != 1)
        return std::nullopt;
    const json& only = questions->front();
    const std::optional<QString> text = questionText(only);
    if (!text)
        return std::nullopt;
    if (const auto multi = only.find("multiSelect"); multi != only.end() && multi->is_boolean() && multi->get<bool>())
        return std::nullopt;
    const json* options = jsonArray(only, "options");
    if (!options)
        return std::nullopt;
    AgentQuestion question{*text, {}};
    // Answers come as plain strings or as objects with a "label". Other elements are skipped, and
    // a missing description becomes an empty one.
    for (const json& option : *options) {
        if (option.is_string()) {
            question.options.append({QString::fromStdString(option.get<std::string>()), QString()});
        } else if (auto label = jsonString(option, "label")) {
            question.options.append({*label, jsonString(option, "description").value_or(QString())});
        }
    }
    if (question.options.isEmpty())
        return std::nullopt;
    return question;
}

QString stepTitle(const QString& toolName, const json& input)
{
    const AgentStep::Kind kind = AgentStep::kindFromToolName(toolName);
    if (kind == AgentStep::Kind::question) {
        if (auto text = questionTextOfInput(input))
            return QStringLiteral("Ask ") + firstLine(*text);
    }
    // A "description" of any type hides "justification": when it is empty or not a string, the
    // title comes from the file name or the keys further down. The object check comes first
    // because only objects have members to find.
    const json* described = nullptr;
    if (input.is_object()) {
        if (const auto found = input.find("description"); found != input.end())
            described = &*found;
        else if (const auto other = input.find("justification"); other != input.end())
            described = &*other;
    }
    if (described && described->is_string() && !described->get_ref<const std::string&>().empty())
        return firstLine(QString::fromStdString(described->get<std::string>()));
    if (auto name = toolFileName(input)) {
        switch (kind) {
        case AgentStep::Kind::read:
            return QStringLiteral("Read ") + *name;
        case AgentStep::Kind::edit:
            return QStringLiteral("Edit ") + *name;
        case AgentStep::Kind::write:
            return QStringLiteral("Write ") + *name;
        default:
            return *name;
        }
    }
    for (const char* key : {"command", "pattern", "query", "url", "prompt"}) {
        if (auto text = nonEmptyString(input, key))
            return firstLine(*text);
    }
    return toolName;
}

QString permissionDetail(const QString& toolName, const json& input)
{
    // The command goes first so that the detail shows what would run; stepTitle would prefer a
    // description of it.
    if (auto command = nonEmptyString(input, "command"))
        return firstLine(*command);
    if (auto name = toolFileName(input))
        return *name;
    return stepTitle(toolName, input);
}

bool toolResponseFailed(const json* response)
{
    if (!response || !response->is_object())
        return false;
    const auto member = [&](const char* key) -> const json* {
        const auto found = response->find(key);
        return found == response->end() ? nullptr : &*found;
    };
    if (const json* error = member("is_error"); error && error->is_boolean() && error->get<bool>())
        return true;
    if (const json* success = member("success"); success && success->is_boolean() && !success->get<bool>())
        return true;
    // "exitCode" is read only when "exit_code" is absent. Any non-zero number is a failure, so 127
    // fails and 0 does not; a code given as a string is ignored.
    const json* code = member("exit_code");
    if (!code)
        code = member("exitCode");
    return code && code->is_number() && static_cast<long long>(code->get<double>()) != 0;
}

} // namespace pindle
