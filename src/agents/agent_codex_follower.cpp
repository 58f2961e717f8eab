/*
 * Follows Codex's session logs as they grow and turns their JSON lines into hook-style messages.
 * Each poll gathers candidate logs, settles where to start in each, checks the first line for a
 * session, reads the complete new lines and translates them one by one. Offsets, session details
 * and the long-line mark are kept per path between polls and dropped together when a log
 * disappears. The map of tool names is shared by all logs and joins a call to its later output. A
 * log's offset must be stored before its new lines are read.
 */
#include "agents/agent_codex_follower.h"

#include "agents/agent_usage.h"
#include "screenshots/first_index_of_byte.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle {

using Json = nlohmann::json;

namespace {

bool containsBytes(QByteArrayView haystack, QByteArrayView needle)
{
    return ::memmem(haystack.data(), static_cast<size_t>(haystack.size()), needle.data(),
                    static_cast<size_t>(needle.size())) != nullptr;
}

// JSON nested deeper than this is not taken: writing it back out recurses
// once per level.
constexpr int maxNesting = 256;

// Counts open brackets without parsing, so the parser never sees text that is too deep: 256 levels
// pass, the 257th is refused. Brackets inside strings don't count, so {"a":"[[["} has depth 1.
bool nestsTooDeep(QByteArrayView text)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" doesn't end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxNesting)
                return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

// Text that is too deep or malformed gives a discarded value instead of an exception. It isn't an
// object, so the member helpers below find nothing in it.
Json parseJson(QByteArrayView text)
{
    if (nestsTooDeep(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// A missing member and one of another type both give null. The pointer leads into the object and
// is valid only while that object lives and keeps the member.
const std::string* stringMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return nullptr;
    return found->get_ptr<const std::string*>();
}

const Json* objectMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object())
        return nullptr;
    return &*found;
}

// The byte sequences of the records that can give an event; any other line is
// never parsed.
bool hasLineMarker(QByteArrayView line)
{
    // A cheap first sieve on raw bytes. The two call markers match by their endings, so one covers
    // both function_call and custom_tool_call, and completed items are caught through
    // "UserMessage". A marker may also stand in ordinary text; event() decides by the parsed
    // fields.
    static const QByteArrayView markers[] = {
        "\"task_started\"", "\"task_complete\"", "\"turn_aborted\"", "\"UserMessage\"",
        "\"user_message\"", "_call\"",          "_call_output\"",
    };
    for (const QByteArrayView& marker : markers) {
        if (containsBytes(line, marker))
            return true;
    }
    return false;
}

const QRegularExpression& patchHeaderPattern()
{
    // The path ends at a line feed, a quote or a backslash, so it is also cut correctly inside a
    // string literal where the line break is written as \n.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\*\* (Add|Update|Delete) File: ([^\n\\"]+))"));
    return pattern;
}
const QRegularExpression& commandPattern()
{
    // Group 1 keeps its double quotes, because decodeJsonString needs a whole literal. Group 2 is
    // the text between backticks, without them.
    static const QRegularExpression pattern(
        QStringLiteral(R"("?cmd"?\s*:\s*(?:("(?:[^"\\]|\\.)*")|`((?:[^`\\]|\\.)*)`))"));
    return pattern;
}
const QRegularExpression& toolsCallPattern()
{
    // Captures the name between the dot and the bracket: tools.read_file( gives read_file.
    static const QRegularExpression pattern(QStringLiteral(R"(tools\.(\w+)\()"));
    return pattern;
}
const QRegularExpression& reasonPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"("?reason"?\s*:\s*("(?:[^"\\]|\\.)*"))"));
    return pattern;
}

// A JSON string literal's text, or nothing when it is not one.
std::optional<std::string> decodeJsonString(const QString& literal)
{
    // The JSON parser undoes the escapes. A literal with an escape JSON doesn't know, such as \x,
    // gives nothing, and the callers have a fallback for that.
    const QByteArray bytes = literal.toUtf8();
    const Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

// Builds the tool's input from the structured arguments first, then lets free-form input override
// the command, the file path or even the tool's name. The final name is remembered under the call
// id for the output record.
Json toolCallEvent(const Json& payload, const std::string& callId, std::string name,
                   std::map<std::string, std::string>& tools)
{
    Json input = Json::object();
    if (const std::string* arguments = stringMember(payload, "arguments")) {
        // The arguments are JSON text inside a JSON string, so they need a parse of their own. If
        // that gives no object, the input stays empty.
        Json parsed = parseJson(QByteArrayView(arguments->data(), static_cast<qsizetype>(arguments->size())));
        if (parsed.is_object())
            input = std::move(parsed);
    }
    // An existing command wins; otherwise cmd is copied to it and also stays.
    if (!input.contains("command")) {
        if (const std::string* cmd = stringMember(input, "cmd"))
            input["command"] = *cmd;
    }
    if (const std::string* freeForm = stringMember(payload, "input")) {
        const QString text = QString::fromStdString(*freeForm);
        // Patch headers are looked for first, since a patch's text could itself contain something
        // like a command. "*** Update File: a.txt" gives apply_patch with file_path a.txt; of
        // several files, the first is named.
        if (const auto patch = patchHeaderPattern().match(text); patch.hasMatch()) {
            name = patch.captured(1) == QLatin1String("Add") ? "write_file" : "apply_patch";
            input["file_path"] = trimmed(patch.captured(2)).toStdString();
        } else if (const auto command = commandPattern().match(text); command.hasMatch()) {
            // Three steps down: the decoded double-quoted literal, else the backtick text as it
            // stands, else the whole input when the literal can't be decoded.
            std::optional<std::string> decoded;
            if (command.capturedStart(1) >= 0)
                decoded = decodeJsonString(command.captured(1));
            if (decoded)
                input["command"] = *decoded;
            else if (command.capturedStart(2) >= 0)
                input["command"] = command.captured(2).toStdString();
            else
                input["command"] = *freeForm;
        } else if (const auto call = toolsCallPattern().match(text); call.hasMatch()) {
            // The wrapper's name gives way to the inner tool's: tools.request_permissions({reason:
            // "Needs network"}) becomes request_permissions with the description "Needs network".
            name = call.captured(1).toStdString();
            if (name == "request_permissions") {
                std::optional<std::string> reason;
                if (const auto found = reasonPattern().match(text); found.hasMatch())
                    reason = decodeJsonString(found.captured(1));
                input["description"] = reason.value_or("Asks for a permission");
            }
        } else {
            input["command"] = *freeForm;
        }
    }
    // Covers a request made with structured arguments, which passed none of the free-form branches
    // above.
    if (name == "request_permissions" && !input.contains("description")) {
        const std::string* reason = stringMember(input, "reason");
        input["description"] = reason ? *reason : std::string("Asks for a permission");
    }
    // Must come before the name is moved into the event below.
    tools[callId] = name;
    return Json{{"hook_event_name", "PreToolUse"},
                {"tool_use_id", callId},
                {"tool_name", std::move(name)},
                {"tool_input", std::move(input)}};
}

// Reads bytes [offset, offset + count) of a file; nothing on any failure.
std::optional<QByteArray> readRange(const QString& path, qint64 offset, qint64 count)
{
    // Non-blocking, so that opening a pipe under this name can't hang the poll.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(std::max<qint64>(count, 0)), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        // One read may return less than asked, so it continues from what is already filled. An
        // interrupted read is tried again.
        const ssize_t read = ::pread(fd, data.data() + filled, static_cast<size_t>(data.size() - filled),
                                     static_cast<off_t>(offset + filled));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (read == 0)
            break;
        filled += read;
    }
    ::close(fd);
    // The buffer was never initialised: if the file ended early, the unfilled tail must be cut
    // off.
    data.truncate(filled);
    return data;
}

// The pieces between line feeds of data[from, to), empty ones left out.
template <typename Visit>
void forEachLine(QByteArrayView data, Visit visit)
{
    // The visitor gets each piece with its offset in data: "a\n\nb" gives "a" at 0 and "b" at 3. A
    // last piece without a line feed is visited too, so callers that want whole lines must cut it
    // off first.
    qsizetype begin = 0;
    while (begin < data.size()) {
        const auto lineFeed = firstIndexOfByteInData('\n', data.sliced(begin));
        const qsizetype end = lineFeed ? begin + *lineFeed : data.size();
        if (end > begin)
            visit(begin, data.sliced(begin, end - begin));
        begin = end + 1;
    }
}

} // namespace

// An empty clock or birth-time function is replaced by the system's. began_ is computed with now_,
// and members are initialised in the order of their declaration, so now_ must be declared first.
AgentCodexFollower::AgentCodexFollower(QString home, Clock now, BirthTime birthTime)
    : home_(std::move(home)), now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      birthTime_(birthTime ? std::move(birthTime) : BirthTime([](const QFileInfo& info) -> std::optional<QDateTime> {
          // Where no creation time is to be had, poll treats the log as older than this follower.
          const QDateTime birth = info.birthTime();
          if (!birth.isValid())
              return std::nullopt;
          return birth;
      })),
      began_(now_())
{
}

QStringList AgentCodexFollower::discover() const
{
    // Polls 0, 10, 20 and so on walk all folders. Those between go down the first folder by
    // descending name on each level, which is cheap but misses logs elsewhere; these come in
    // through active_ or the caller's list until the next full walk.
    const bool everything = polls_ % 10 == 0;
    QStringList folders{home_ + QStringLiteral("/.codex/sessions")};
    for (int level = 0; level < 3; ++level) {
        QStringList next;
        for (const QString& folder : std::as_const(folders)) {
            const QStringList listing = AgentUsage::listedByNameDescending(folder);
            if (everything)
                next += listing;
            else if (!listing.isEmpty())
                next.append(listing.first());
        }
        folders = std::move(next);
    }
    QStringList logs;
    for (const QString& folder : std::as_const(folders)) {
        for (const QString& entry : AgentUsage::listedByNameDescending(folder)) {
            if (entry.endsWith(QLatin1String(".jsonl")))
                logs.append(entry);
        }
    }
    return logs;
}

// All state kept under the path goes at once. If a file appears there again, it is judged as new
// and doesn't resume at an offset that belonged to the old one.
void AgentCodexFollower::forget(const QString& path)
{
    offsets_.remove(path);
    active_.remove(path);
    sessions_.remove(path);
    insideLongLine_.remove(path);
}

QList<QByteArray> AgentCodexFollower::poll(const QStringList& written)
{
    QList<QByteArray> messages;
    // A set, since the same log often comes from several of the three sources and must be read
    // once per poll.
    QSet<QString> found = active_;
    for (const QString& path : discover())
        found.insert(path);
    for (const QString& path : written)
        found.insert(path);
    QStringList candidates(found.begin(), found.end());
    // A set has no fixed order; sorting makes the messages come out by path.
    std::sort(candidates.begin(), candidates.end());

    for (const QString& path : std::as_const(candidates)) {
        // A plain stat for the logs already known; the creation time only for
        // a log seen for the first time.
        struct stat attributes{};
        if (::stat(QFile::encodeName(path).constData(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) {
            forget(path);
            continue;
        }
        // The size is fixed here for the whole poll. What is written meanwhile waits for the next
        // one.
        const qint64 size = attributes.st_size;
        qint64 start = 0;
        if (const auto offset = offsets_.constFind(path); offset != offsets_.cend()) {
            start = *offset;
        } else {
            const QFileInfo info(path);
            const std::optional<QDateTime> birth = birthTime_(info);
            // A log created after the follower began is read from its first byte.
            const bool createdSinceStart = birth && *birth >= began_;
            if (!createdSinceStart) {
                // An older log seen for the first time: only a turn still
                // running in it is worth showing.
                start = size;
                const QDateTime modified = info.lastModified();
                // 900,000 ms are 15 minutes: a log changed 10 minutes ago is searched for a
                // running turn, one changed 20 minutes ago starts at its end. If no running turn
                // is found, it starts at the end as well.
                if (modified.isValid() && modified.msecsTo(now_()) < 900'000)
                    start = turnStart(path, size).value_or(size);
            }
        }
        // The file got shorter than what was read. With offset 500 and size 200 it goes on from
        // 200, and the mark for a long line no longer fits.
        if (start > size)
            insideLongLine_.remove(path);
        // readNewLines returns nothing for a path without an offset, so this must be stored first.
        offsets_[path] = std::min(start, size);
        if (start >= size)
            continue;
        active_.insert(path);

        SessionDetails details;
        switch (sessionInfo(path, size, &details)) {
        case Check::notSession:
            // Other files are stepped over to their end and never translated.
            offsets_[path] = size;
            continue;
        // The offset stays, so the same bytes are looked at again on the next poll.
        case Check::undecided:
            continue;
        case Check::session:
            break;
        }

        QList<Json> events;
        for (const QByteArray& line : readNewLines(path, size)) {
            // tools_ outlives the poll: a call and its output may arrive in different polls.
            if (auto event = AgentCodexFollower::event(line, tools_))
                events.append(std::move(*event));
        }
        // Collected before anything is sent, so that a permission request already answered in this
        // batch raises no prompt.
        std::set<std::string> answered;
        for (const Json& event : std::as_const(events)) {
            if (event.value("hook_event_name", std::string()) == "PostToolUse")
                answered.insert(event.value("tool_use_id", std::string()));
        }
        const auto send = [&](Json event) {
            event["session_id"] = details.id;
            event["cwd"] = details.cwd;
            const Json message{{"agent", "codex"}, {"source", "file"}, {"host", details.host}, {"event", std::move(event)}};
            // Bytes that aren't valid UTF-8 are replaced; by default dump would throw on them.
            messages.append(QByteArray::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
        };
        for (Json& event : events) {
            // Worked out before the event is moved into send. An unanswered request is followed by
            // a notification, so the receiver learns that the agent is waiting.
            const bool asks = event.value("hook_event_name", std::string()) == "PreToolUse"
                              && event.value("tool_name", std::string()) == "request_permissions"
                              && !answered.contains(event.value("tool_use_id", std::string()));
            send(std::move(event));
            if (asks)
                send(Json{{"hook_event_name", "Notification"},
                          {"notification_type", "permission_prompt"},
                          {"tool_name", "request_permissions"}});
        }
    }
    ++polls_;
    return messages;
}

// Both yes and no are remembered per path, so the first line is parsed once. An undecided result
// is not stored and is tried again. The details are filled in only for a session.
AgentCodexFollower::Check AgentCodexFollower::sessionInfo(const QString& path, qint64 size, SessionDetails* details)
{
    if (const auto cached = sessions_.constFind(path); cached != sessions_.cend()) {
        if (!*cached)
            return Check::notSession;
        *details = **cached;
        return Check::session;
    }
    const std::optional<QByteArray> head = readRange(path, 0, firstLineLimit);
    if (!head)
        return Check::undecided;
    const auto lineFeed = firstIndexOfByteInData('\n', *head);
    if (!lineFeed) {
        // Up to the limit, a missing line feed may just mean an unfinished write. Beyond it, the
        // first line is longer than we read, and the file is put aside for good.
        if (size <= firstLineLimit)
            return Check::undecided; // the first line is still being written
        sessions_.insert(path, std::nullopt);
        return Check::notSession;
    }
    std::optional<SessionDetails> parsed = parseSessionMeta(QByteArrayView(*head).first(*lineFeed));
    sessions_.insert(path, parsed);
    if (!parsed)
        return Check::notSession;
    *details = std::move(*parsed);
    return Check::session;
}

QList<QByteArray> AgentCodexFollower::readNewLines(const QString& path, qint64 size)
{
    const auto offset = offsets_.constFind(path);
    if (offset == offsets_.cend())
        return {};
    const qint64 start = *offset;
    // A large backlog is taken in portions. The offset moves on each time, and the log stays
    // active for the next poll.
    const qint64 wanted = std::min(size - start, maxBytesPerPoll);
    const std::optional<QByteArray> bytes = readRange(path, start, wanted);
    if (!bytes || bytes->isEmpty())
        return {};
    QByteArrayView data(*bytes);
    qint64 consumed = 0;
    // An earlier poll stepped into a line too long to take. Its remainder is thrown away up to the
    // line feed, over several polls if need be.
    if (insideLongLine_.contains(path)) {
        const auto lineFeed = firstIndexOfByteInData('\n', data);
        if (!lineFeed) {
            offsets_[path] = start + data.size();
            return {};
        }
        insideLongLine_.remove(path);
        consumed = *lineFeed + 1;
        data = data.sliced(*lineFeed + 1);
    }
    const qsizetype lastLineFeed = data.lastIndexOf('\n');
    if (lastLineFeed < 0) {
        // With consumed above zero, the read held the end of a long line and the start of another,
        // so the new line gets a full read of its own before it is judged too long.
        if (consumed == 0 && bytes->size() >= maxBytesPerPoll) {
            // A line longer than a poll may read can never be taken whole:
            // step over it.
            insideLongLine_.insert(path);
            offsets_[path] = start + bytes->size();
        } else {
            // Moves past the discarded remainder, if there was one, and leaves the unfinished line
            // to be read again.
            offsets_[path] = start + consumed;
        }
        return {};
    }
    // Stops behind the last line feed: reading "a\nb\nc" from offset 100 gives the lines a and b
    // and the new offset 104. The unfinished c is read again next time.
    offsets_[path] = start + consumed + lastLineFeed + 1;
    QList<QByteArray> lines;
    forEachLine(data.first(lastLineFeed), [&](qsizetype, QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

// Finds the last turn in the log's closing window that has started and not ended, and returns its
// offset in the file. A turn that began before the window isn't found.
std::optional<qint64> AgentCodexFollower::turnStart(const QString& path, qint64 size) const
{
    const qint64 windowStart = size >= turnWindowBytes ? size - turnWindowBytes : 0;
    const std::optional<QByteArray> bytes = readRange(path, windowStart, size - windowStart);
    if (!bytes)
        return std::nullopt;
    QByteArrayView data(*bytes);
    qsizetype skipped = 0;
    // The window then starts past the file's beginning, most likely inside a line, so everything
    // up to the first line feed is dropped. At exactly the window's size the whole file was read
    // and nothing is cut.
    if (size >= turnWindowBytes + 1) {
        const auto lineFeed = firstIndexOfByteInData('\n', data);
        if (!lineFeed)
            return std::nullopt;
        skipped = *lineFeed + 1;
        data = data.sliced(skipped);
    }
    std::optional<qint64> found;
    // A map of its own: these lines may be read again from the found offset, and tools_ must not
    // change before that.
    std::map<std::string, std::string> scratch;
    forEachLine(data, [&](qsizetype begin, QByteArrayView line) {
        const std::optional<Json> event = AgentCodexFollower::event(line, scratch);
        if (!event)
            return;
        const std::string name = event->value("hook_event_name", std::string());
        // An event without a prompt comes from task_started; one with a prompt is a user message
        // and marks no start. For a window at 1000, 20 bytes skipped and a line at 300, the offset
        // is 1320.
        if (name == "UserPromptSubmit" && !event->contains("prompt"))
            found = windowStart + skipped + begin;
        else if (name == "Stop")
            found.reset();
    });
    return found;
}

// Accepts a first line only with the session_meta type, a non-empty id and a source that is a
// string. A missing working directory is tolerated.
std::optional<AgentCodexFollower::SessionDetails> AgentCodexFollower::parseSessionMeta(QByteArrayView line)
{
    const Json record = parseJson(line);
    const std::string* type = stringMember(record, "type");
    const Json* payload = objectMember(record, "payload");
    if (!type || *type != "session_meta" || !payload)
        return std::nullopt;
    const std::string* id = stringMember(*payload, "id");
    if (!id || id->empty() || !stringMember(*payload, "source"))
        return std::nullopt;
    SessionDetails details;
    details.id = *id;
    if (const std::string* cwd = stringMember(*payload, "cwd"))
        details.cwd = *cwd;
    if (const std::string* originator = stringMember(*payload, "originator"); originator && *originator == "Codex Desktop")
        details.host = Json{{"appBundleID", "com.openai.codex"}, {"appName", "ChatGPT"}};
    return details;
}

// Translates one record, or gives nothing for those of no interest. Calls add to the tools map and
// outputs take from it, so lines must be passed in the order of the log.
std::optional<Json> AgentCodexFollower::event(QByteArrayView line, std::map<std::string, std::string>& tools)
{
    if (!hasLineMarker(line))
        return std::nullopt;
    const Json record = parseJson(line);
    const std::string* type = stringMember(record, "type");
    const Json* payload = objectMember(record, "payload");
    const std::string* kind = payload ? stringMember(*payload, "type") : nullptr;
    if (!type || !kind)
        return std::nullopt;

    if (*type == "event_msg") {
        // Left without a prompt on purpose: turnStart tells a turn's beginning by that.
        if (*kind == "task_started")
            return Json{{"hook_event_name", "UserPromptSubmit"}};
        if (*kind == "item_completed") {
            const Json* item = objectMember(*payload, "item");
            const std::string* itemType = item ? stringMember(*item, "type") : nullptr;
            if (!itemType || *itemType != "UserMessage")
                return std::nullopt;
            std::string prompt;
            bool first = true;
            if (const auto content = item->find("content"); content != item->end() && content->is_array()) {
                for (const Json& part : *content) {
                    if (const std::string* text = stringMember(part, "text")) {
                        // Parts without text are skipped and add no line feed. The flag, not an
                        // empty prompt, decides on the separator, so the parts "" and "b" give
                        // "\nb".
                        if (!first)
                            prompt += '\n';
                        prompt += *text;
                        first = false;
                    }
                }
            }
            return Json{{"hook_event_name", "UserPromptSubmit"}, {"prompt", std::move(prompt)}};
        }
        if (*kind == "user_message") {
            const std::string* message = stringMember(*payload, "message");
            // A missing message gives an empty prompt, not an absent one, so turnStart doesn't
            // take it for a new turn.
            return Json{{"hook_event_name", "UserPromptSubmit"}, {"prompt", message ? *message : std::string()}};
        }
        if (*kind == "task_complete") {
            Json event{{"hook_event_name", "Stop"}};
            if (const std::string* last = stringMember(*payload, "last_agent_message"))
                event["last_assistant_message"] = *last;
            return event;
        }
        if (*kind == "turn_aborted") {
            Json event{{"hook_event_name", "Stop"}, {"interrupted", true}};
            // The time stands on the record itself, not in its payload.
            if (const std::string* at = stringMember(record, "timestamp"))
                event["at"] = *at;
            return event;
        }
        return std::nullopt;
    }
    if (*type == "response_item") {
        const std::string* callId = stringMember(*payload, "call_id");
        if (*kind == "function_call" || *kind == "custom_tool_call") {
            const std::string* name = stringMember(*payload, "name");
            // Without an id the output could never be matched to this call.
            if (!callId || !name)
                return std::nullopt;
            return toolCallEvent(*payload, *callId, *name, tools);
        }
        if (*kind == "function_call_output" || *kind == "custom_tool_call_output") {
            if (!callId)
                return std::nullopt;
            std::string name;
            // Output records are matched by id alone. If the call came before the place where
            // reading began, the name stays empty and the event is still given. Taking the entry
            // out keeps the map from growing with finished calls.
            if (const auto stored = tools.find(*callId); stored != tools.end()) {
                name = std::move(stored->second);
                tools.erase(stored);
            }
            return Json{{"hook_event_name", "PostToolUse"}, {"tool_use_id", *callId}, {"tool_name", std::move(name)}};
        }
    }
    return std::nullopt;
}

} // namespace pindle
