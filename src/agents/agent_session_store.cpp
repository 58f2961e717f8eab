/*
 * Folds agent hook messages into a list of sessions and keeps open the permission requests that
 * wait for the user. handle brings a message to one common event form, edits a copy of its
 * session, stores the copy, answers the sender and then tells listeners. Sessions, waiting
 * callbacks (pending_) and unanswered questions (asking_) are joined by session id, so ending a
 * session has to clear all three. A callback is taken out of pending_ before decide, peerGone or
 * releasePending runs it, which keeps it from being answered twice. sweep and endQuietTurns close
 * what no event has closed.
 */
#include "agents/agent_session_store.h"

#include "agents/agent_hook_payload.h"
#include "agents/agent_json.h"
#include "agents/agent_tool_summaries.h"
#include "commands/text_utilities.h"

#include <QTimeZone>

#include <algorithm>

namespace pindle {

using nlohmann::json;

namespace {

// Seconds since a session's last update, used by sweep. The comparisons are strict: at exactly 300
// a thinking session stays, at 301 it goes idle.
constexpr double detachedExpiry = 900;
constexpr double stalledWorking = 900;
constexpr double stalledThinking = 300;

const char* const deniedMessage = "The user denied this from Pindle.";

// Negative when the clock was set back, in which case no age limit in sweep is reached.
double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

void finishRunningSteps(AgentSession& session, AgentStep::State state)
{
    for (AgentStep& step : session.steps) {
        if (step.state == AgentStep::State::running)
            step.state = state;
    }
}

// An absent member stays absent, while a string of blanks becomes a present, empty string.
std::optional<QString> trimmedString(const json& event, const char* key)
{
    std::optional<QString> text = jsonString(event, key);
    if (text)
        *text = text->trimmed();
    return text;
}

} // namespace

QString sessionTitleFallback(const QString& cwd, AgentKind kind)
{
    QString path = cwd;
    // Stops at one character so that "/" survives for the test below. "/home/me/app//" gives
    // "app"; "/" and an empty path give the agent's display name.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (path.isEmpty() || path == QLatin1String("/") || last.isEmpty())
        return displayName(kind);
    return last;
}

AgentHost agentHostFromObject(const json& host)
{
    AgentHost result;
    const auto number = [&](const char* key) -> std::optional<qint32> {
        const auto found = host.find(key);
        if (found == host.end() || !found->is_number())
            return std::nullopt;
        // Read as a double so that 12 and 12.0 both give 12.
        return static_cast<qint32>(found->get<double>());
    };
    result.agentPid = number("agentPid");
    result.tty = jsonString(host, "tty");
    result.appPid = number("appPid");
    result.appBundleID = jsonString(host, "appBundleID");
    result.appName = jsonString(host, "appName");
    return result;
}

bool isStaleEventTime(const json* at, const std::optional<QDateTime>& date)
{
    if (!at || !at->is_string() || !date)
        return false;
    const QString text = QString::fromStdString(at->get<std::string>());
    const qsizetype time = text.indexOf(QLatin1Char('T'));
    // Without a fraction the real moment may be almost a second later than the text says, so such
    // a time is not called stale.
    if (time < 0 || text.indexOf(QLatin1Char('.'), time) < 0)
        return false;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return false;
    // Text without an offset is parsed as local time. Its date and clock fields are kept and
    // relabelled as UTC, not converted.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed = QDateTime(parsed.date(), parsed.time(), QTimeZone::utc());
    // Against a date of 10:00:00.500, an event at .499 is stale and one at .500 is not.
    return parsed.addMSecs(1) <= *date;
}

AgentSessionStore::AgentSessionStore(Clock now, QObject* parent)
    : QObject(parent), now_(now ? std::move(now) : systemClock())
{
}

AgentSessionStore::~AgentSessionStore()
{
    // Hooks still waiting are let go, so that no agent waits on a program
    // that no longer knows about them.
    for (auto& [id, pending] : pending_) {
        if (pending.respond)
            pending.respond(std::nullopt);
    }
}

qsizetype AgentSessionStore::indexOf(const QString& sessionID) const
{
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        if (sessions_.at(i).id == sessionID)
            return i;
    }
    return -1;
}

// Listeners may run before this returns and read the sessions, so a change has to be complete when
// it is called.
void AgentSessionStore::changed()
{
    Q_EMIT sessionsChanged();
    if (onChange)
        onChange();
}

void AgentSessionStore::rename(const QString& sessionID, const QString& title)
{
    const qsizetype index = indexOf(sessionID);
    // An equal title returns early and causes no notice. updatedAt is left alone below, so a
    // rename does not put off sweep.
    if (index < 0 || sessions_.at(index).title == title)
        return;
    sessions_[index].title = title;
    changed();
}

void AgentSessionStore::announce(AgentAnnouncement announcement)
{
    if (onAnnouncement)
        onAnnouncement(announcement);
}

bool AgentSessionStore::isWaiting(const QUuid& requestID) const
{
    return std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) { return entry.first == requestID; });
}

// Moves the entry out, so the caller owns the callback and a second call for the same id finds
// nothing.
std::optional<AgentSessionStore::Pending> AgentSessionStore::takePending(const QUuid& requestID)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first == requestID) {
            Pending pending = std::move(it->second);
            pending_.erase(it);
            return pending;
        }
    }
    return std::nullopt;
}

// Changes pending_ only. Callers that keep the session must clear or replace its permission
// themselves, and call changed.
void AgentSessionStore::releasePending(const QString& sessionID)
{
    // The ids are gathered first because takePending erases from the vector this loop walks.
    std::vector<QUuid> released;
    for (const auto& [id, pending] : pending_) {
        if (pending.sessionID == sessionID)
            released.push_back(id);
    }
    for (const QUuid& id : released) {
        // Looked up again for each id, since a callback or announcement in an earlier round may
        // have removed the entry.
        std::optional<Pending> pending = takePending(id);
        if (!pending)
            continue;
        if (pending->respond)
            pending->respond(std::nullopt);
        announce({AgentAnnouncement::Settled{sessionID}});
    }
}

QUuid AgentSessionStore::createRequest(AgentSession& session, const QString& toolName, const json& toolInput,
                                       const json& event, Respond respond)
{
    // A session has at most one waiting request: an older one is closed without an answer before
    // the new one is added.
    releasePending(session.id);
    const AgentStep::Kind kind = AgentStep::kindFromToolName(toolName);
    const json* offered = jsonArray(event, "permission_suggestions");
    json suggestions = offered ? *offered : json::array();

    AgentPermissionRequest request;
    request.id = QUuid::createUuid();
    request.toolName = toolName;
    request.question = questionFromToolInput(toolInput);
    if (kind == AgentStep::Kind::question) {
        request.title = questionTextOfInput(toolInput).value_or(QStringLiteral("Question"));
        // A question needs an answer of its own, so no standing permission is offered for it, even
        // when the event carries suggestions.
        request.canAlwaysAllow = false;
        session.phase = AgentPhase::needsInput;
    } else {
        request.title = AgentStep::questionTitle(kind);
        request.detail = permissionDetail(toolName, toolInput);
        request.canAlwaysAllow = !suggestions.empty();
        session.phase = AgentPhase::needsPermission;
        if (auto command = jsonString(toolInput, "command"); command && !command->isEmpty()) {
            request.command = *command;
            request.commandLineCount = static_cast<int>(splitIntoLines(*command).size());
        }
    }
    // The same id goes into the session and into pending_; decide uses it to get from the shown
    // request to its callback. The session here is handle's copy and is stored later. The tool
    // input is kept because an answer is sent back inside it.
    session.permission = request;
    pending_.emplace_back(request.id, Pending{session.id, std::move(respond), toolInput, std::move(suggestions)});
    return request.id;
}

std::optional<QUuid> AgentSessionStore::handle(const QByteArray& message, Respond respond)
{
    // Lets the sender go without touching any session or telling listeners.
    const auto ignore = [&]() -> std::optional<QUuid> {
        if (respond)
            respond(std::nullopt);
        return std::nullopt;
    };

    // 1. Accepting.
    const std::optional<json> parsed =
        parseAgentJsonObject(std::string_view(message.constData(), size_t(message.size())), LoneSurrogates::replace);
    if (!parsed)
        return ignore();
    const std::optional<QString> agent = jsonString(*parsed, "agent");
    const std::optional<AgentKind> kind = agent ? agentKindFromRawValue(*agent) : std::nullopt;
    const json* rawEvent = jsonObject(*parsed, "event");
    if (!kind || !rawEvent)
        return ignore();
    json event;
    switch (*kind) {
    case AgentKind::claude:
        // An event sent as claude but holding one of these Cursor members is dropped, so that the
        // conversation is not also recorded under the claude kind.
        if (containsAnyKey({"cursor_version", "conversation_id", "generation_id"}, *rawEvent))
            return ignore();
        event = *rawEvent;
        break;
    case AgentKind::codex:
        event = *rawEvent;
        break;
    case AgentKind::cursor:
        event = normalizeCursorEvent(*rawEvent);
        break;
    case AgentKind::antigravity:
        event = normalizeAntigravityEvent(*rawEvent);
        break;
    }
    const std::optional<QString> name = jsonString(event, "hook_event_name");
    const std::optional<QString> sessionID = jsonString(event, "session_id");
    // An empty id would merge unrelated sessions into one entry.
    if (!name || !sessionID || sessionID->isEmpty())
        return ignore();
    const bool fromFollower = jsonString(*parsed, "source") == QStringLiteral("file");
    const auto interruptedMember = event.find("interrupted");
    const bool interrupted = interruptedMember != event.end() && interruptedMember->is_boolean()
                             && interruptedMember->get<bool>();
    const QString toolName = jsonString(event, "tool_name").value_or(QString());

    // 2. The log follower does not speak for sessions the hooks already report.
    const qsizetype existing = indexOf(*sessionID);
    if (fromFollower && existing >= 0 && sessions_.at(existing).isHooked) {
        const AgentSession& hooked = sessions_.at(existing);
        // Two follower events still pass for a hooked session: a permission call while no request
        // is shown, and an interrupted Stop for the turn in progress. With a turn begun at
        // 10:00:05.000, a Stop stamped 10:00:03.200 belongs to an earlier turn and is ignored.
        const bool permissionCall = toolName == QLatin1String("request_permissions") && !hooked.permission;
        const auto at = event.find("at");
        const bool lateStop = *name == QLatin1String("Stop") && interrupted && hooked.phase != AgentPhase::idle
                              && hooked.phase != AgentPhase::done
                              && !isStaleEventTime(at == event.end() ? nullptr : &*at, hooked.turnStartedAt);
        if (!permissionCall && !lateStop)
            return ignore();
    }

    // 3. Ending a session.
    if (*name == QLatin1String("SessionEnd")) {
        // Released while the session is still listed, so a listener told of Settled can look it
        // up. An unknown id also comes through here and creates no session.
        releasePending(*sessionID);
        asking_.remove(*sessionID);
        sessions_.removeIf([&](const AgentSession& session) { return session.id == *sessionID; });
        if (respond)
            respond(std::nullopt);
        changed();
        return std::nullopt;
    }

    // 4–6. Time, session, bookkeeping.
    const QDateTime now = now_();
    // A copy: until step 12 the list holds the old state, and that is what listeners see if
    // releasePending announces something in between.
    AgentSession session;
    if (existing >= 0) {
        session = sessions_.at(existing);
    } else {
        const QString cwd = jsonString(event, "cwd").value_or(QString());
        session.id = *sessionID;
        session.kind = *kind;
        session.title = sessionTitleFallback(cwd, *kind);
        session.cwd = cwd;
        session.startedAt = now;
    }
    session.updatedAt = now;
    // Has to be read before the flag is set. A session once hooked stays hooked, and from then on
    // the follower's host details no longer replace those from the hooks.
    const bool hookedBefore = session.isHooked;
    if (!fromFollower)
        session.isHooked = true;
    if (const json* host = jsonObject(*parsed, "host"); host && !(fromFollower && hookedBefore))
        session.host = agentHostFromObject(*host);

    // 7. Inputs.
    const json* inputMember = jsonObject(event, "tool_input");
    const json toolInput = inputMember ? *inputMember : json::object();

    // 8. Before-state.
    AgentPhase previousPhase = session.phase;
    // True when the session was waiting on a question without a request. Step 15 uses it to
    // announce the end of that wait and to avoid announcing the same wait twice.
    const bool wasAsking = session.phase == AgentPhase::needsInput && !session.permission;
    std::optional<QUuid> detachedID;
    if (session.permission && session.permission->detached)
        detachedID = session.permission->id;

    // 9. A detached request goes with the session's next event.
    if (detachedID && *name != QLatin1String("PermissionRequest")) {
        session.permission.reset();
        if (session.phase == AgentPhase::needsPermission) {
            session.phase = AgentPhase::working;
            previousPhase = AgentPhase::working;
        }
    }

    // 10. The event's own changes.
    std::optional<QUuid> created;
    // Everything from the previous turn goes, including a question left in asking_, which would
    // otherwise turn the next Stop into a wait. turnStartedAt is the mark that isStaleEventTime
    // and endQuietTurns measure against.
    const auto startTurn = [&] {
        releasePending(session.id);
        session.permission.reset();
        session.prompt = trimmedString(event, "prompt");
        session.steps.clear();
        session.lastMessage.reset();
        session.asked.reset();
        asking_.remove(session.id);
        session.phase = AgentPhase::thinking;
        session.turnStartedAt = now;
    };
    // A made-up id matches no later event, so such a step is closed through the running-step
    // search under PostToolUse.
    const auto stepID = [&]() -> QString {
        if (auto id = jsonString(event, "tool_use_id"))
            return *id;
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    };
    if (*name == QLatin1String("UserPromptSubmit")) {
        startTurn();
    } else if (*name == QLatin1String("PreInvocation")) {
        // In any other phase the event belongs to a turn under way, and starting over would wipe
        // its steps and prompt.
        if (previousPhase == AgentPhase::idle || previousPhase == AgentPhase::done)
            startTurn();
    } else if (*name == QLatin1String("PreToolUse")) {
        const QString id = stepID();
        const AgentStep::Kind stepKind = AgentStep::kindFromToolName(toolName);
        // A repeated id replaces its step and moves it to the end, so an id has one step.
        session.steps.removeIf([&](const AgentStep& step) { return step.id == id; });
        session.steps.append({id, stepKind, stepTitle(toolName, toolInput), AgentStep::State::running});
        session.phase = AgentPhase::working;
        session.asked.reset();
        if (!session.turnStartedAt)
            session.turnStartedAt = now;
        // The question is remembered until a result for it arrives. If Stop comes first, the
        // session ends up waiting for input instead of done. Plain text without a parsed question
        // is kept with an empty second member.
        if (stepKind == AgentStep::Kind::question) {
            if (auto question = questionFromToolInput(toolInput))
                asking_.insert(session.id, *question);
            else if (auto text = questionTextOfInput(toolInput))
                asking_.insert(session.id, AgentQuestion{*text, {}});
            else
                asking_.remove(session.id);
            // Other kinds reach this phase through a later PermissionRequest, Notification or
            // Stop.
            if (*kind == AgentKind::antigravity)
                session.phase = AgentPhase::needsInput;
        }
    } else if (*name == QLatin1String("PostToolUse") || *name == QLatin1String("PostToolUseFailure")) {
        releasePending(session.id);
        session.permission.reset();
        // The result of an _async tool does not count as the user's answer, so its question is
        // kept for Stop to find.
        if (!toolName.toLower().endsWith(QLatin1String("_async")))
            asking_.remove(session.id);
        const auto response = event.find("tool_response");
        const bool failed = *name == QLatin1String("PostToolUseFailure")
                            || toolResponseFailed(response == event.end() ? nullptr : &*response);
        const AgentStep::State state = failed ? AgentStep::State::failed : AgentStep::State::done;
        const std::optional<QString> id = jsonString(event, "tool_use_id");
        AgentStep* target = nullptr;
        if (id) {
            for (AgentStep& step : session.steps) {
                if (step.id == *id) {
                    target = &step;
                    break;
                }
            }
        }
        // With no id, or one that matches no step, the newest running step is closed: if A and
        // then B are running, B is taken.
        if (!target) {
            for (auto it = session.steps.rbegin(); it != session.steps.rend(); ++it) {
                if (it->state == AgentStep::State::running) {
                    target = &*it;
                    break;
                }
            }
        }
        if (target) {
            target->state = state;
        } else {
            // Nothing was running, so the call is recorded as a step that has already ended.
            session.steps.append({id.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                  AgentStep::kindFromToolName(toolName), stepTitle(toolName, toolInput), state});
        }
        session.phase = AgentPhase::thinking;
    } else if (*name == QLatin1String("PermissionRequest")) {
        // No request is kept for a Codex question. created stays empty, so the hook is answered at
        // once and only the phase shows the wait.
        if (*kind == AgentKind::codex && AgentStep::kindFromToolName(toolName) == AgentStep::Kind::question) {
            releasePending(session.id);
            session.permission.reset();
            session.phase = AgentPhase::needsInput;
        } else {
            created = createRequest(session, toolName, toolInput, event, respond);
        }
    } else if (*name == QLatin1String("Notification")) {
        // While a request is shown its phase stands; a notification would turn needsPermission
        // into needsInput.
        if (!session.permission) {
            std::optional<QString> type = jsonString(event, "notification_type");
            // Without a type the message text decides: one containing "permission" in any letter
            // case counts as a permission prompt.
            if (!type) {
                if (auto text = jsonString(event, "message"); text && text->contains(QLatin1String("permission"), Qt::CaseInsensitive))
                    type = QStringLiteral("permission_prompt");
            }
            if (type == QStringLiteral("permission_prompt") || type == QStringLiteral("elicitation_dialog")
                || type == QStringLiteral("agent_needs_input"))
                session.phase = AgentPhase::needsInput;
        }
    } else if (*name == QLatin1String("Stop")) {
        releasePending(session.id);
        session.permission.reset();
        finishRunningSteps(session, interrupted ? AgentStep::State::failed : AgentStep::State::done);
        session.lastMessage = trimmedString(event, "last_assistant_message");
        std::optional<AgentQuestion> question;
        // Taken out even when the turn was interrupted, so that it cannot reappear at the end of
        // the next turn.
        if (auto found = asking_.constFind(session.id); found != asking_.constEnd()) {
            question = found.value();
            asking_.erase(found);
        }
        if (interrupted) {
            session.asked.reset();
            session.phase = AgentPhase::idle;
        } else {
            session.asked = question;
            session.phase = question ? AgentPhase::needsInput : AgentPhase::done;
        }
    }

    // 11. Title refresh.
    if (nameOf
        && (*name == QLatin1String("SessionStart") || *name == QLatin1String("UserPromptSubmit")
            || *name == QLatin1String("Stop"))) {
        if (auto title = nameOf(*kind, session.id, jsonString(event, "transcript_path")))
            session.title = *title;
    }

    // 12–14. Storing, answering, telling.
    const qsizetype index = indexOf(session.id);
    if (index >= 0)
        sessions_[index] = session;
    else
        sessions_.append(session);
    // A created request has its callback in pending_ and must not be answered here.
    if (!created && respond)
        respond(std::nullopt);
    changed();

    // 15. Announcing.
    const bool settledDetached = detachedID && (!session.permission || session.permission->id != *detachedID);
    // Settled goes out before Asks, so a replaced request is closed before the new one is
    // announced.
    if ((wasAsking && session.phase != AgentPhase::needsInput) || settledDetached)
        announce({AgentAnnouncement::Settled{session.id}});
    // A Notification from a hook changes the phase but is not announced as asking; one from the
    // follower is, unless the session was already asking.
    const bool asks = created
                      || (session.phase == AgentPhase::needsInput && !wasAsking
                          && ((fromFollower && *name == QLatin1String("Notification"))
                              || (*name == QLatin1String("PreToolUse") && *kind == AgentKind::antigravity)));
    // A Stop that leaves a question is announced as Finished, with the question in the session's
    // asked member.
    if (asks)
        announce({AgentAnnouncement::Asks{session}});
    else if (*name == QLatin1String("Stop") && !interrupted)
        announce({AgentAnnouncement::Finished{session}});
    return created;
}

void AgentSessionStore::decide(const AgentDecision& decision, const QString& sessionID)
{
    const qsizetype index = indexOf(sessionID);
    if (index < 0 || !sessions_.at(index).permission)
        return;
    // Copied because the session's own request is cleared before its question or title is read for
    // the answer.
    const AgentPermissionRequest request = *sessions_.at(index).permission;
    // A detached request has no entry left, so deciding on it does nothing.
    std::optional<Pending> pending = takePending(request.id);
    if (!pending)
        return;
    AgentSession& session = sessions_[index];
    session.permission.reset();
    session.updatedAt = now_();

    json answer = json::object();
    switch (decision.kind) {
    case AgentDecision::Kind::allow:
        answer["behavior"] = "allow";
        break;
    case AgentDecision::Kind::alwaysAllow:
        answer["behavior"] = "allow";
        answer["updatedPermissions"] = pending->suggestions;
        break;
    case AgentDecision::Kind::deny:
        answer["behavior"] = "deny";
        answer["message"] = deniedMessage;
        break;
    case AgentDecision::Kind::answer: {
        // The answer is added to the original input under the question's text: "Which port?"
        // answered with "8080" adds answers {"Which port?": "8080"} beside the other members.
        json input = pending->toolInput.is_object() ? pending->toolInput : json::object();
        const QString key = request.question ? request.question->text : request.title;
        input["answers"] = json{{key.toStdString(), decision.answer.toStdString()}};
        answer["behavior"] = "allow";
        answer["updatedInput"] = std::move(input);
        break;
    }
    }
    // Set before respond runs, since a callback may change the list and leave the session
    // reference dangling. After a denial the tool does not run, hence thinking.
    session.phase = decision.kind == AgentDecision::Kind::deny ? AgentPhase::thinking : AgentPhase::working;
    const json reply{{"hookSpecificOutput", {{"decision", answer}, {"hookEventName", "PermissionRequest"}}}};
    if (pending->respond)
        pending->respond(QByteArray::fromStdString(compactJson(reply)));
    changed();
    announce({AgentAnnouncement::Settled{sessionID}});
}

void AgentSessionStore::peerGone(const QUuid& requestID)
{
    // A request already decided or released has no entry, so a late report about its hook changes
    // nothing.
    std::optional<Pending> pending = takePending(requestID);
    if (!pending)
        return;
    if (pending->respond)
        pending->respond(std::nullopt);
    const qsizetype index = indexOf(pending->sessionID);
    // The session is gone or shows another request, which must stay as it is; only the end of this
    // one is announced.
    if (index < 0 || !sessions_.at(index).permission || sessions_.at(index).permission->id != requestID) {
        changed();
        announce({AgentAnnouncement::Settled{pending->sessionID}});
        return;
    }
    AgentSession& session = sessions_[index];
    // Codex keeps the request on show after its hook has left. It goes with the session's next
    // event or when sweep finds it older than detachedExpiry, counted from the time set here, and
    // Settled waits until then.
    if (session.kind == AgentKind::codex) {
        session.permission->detached = true;
        session.updatedAt = now_();
        changed();
        return;
    }
    session.permission.reset();
    session.phase = AgentPhase::working;
    changed();
    announce({AgentAnnouncement::Settled{pending->sessionID}});
}

void AgentSessionStore::sweep(const std::function<bool(qint32)>& isAlive, double maxAge)
{
    const QDateTime now = now_();
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        AgentSession& session = sessions_[i];
        const double age = secondsBetween(session.updatedAt, now);
        if (session.permission && session.permission->detached && age > detachedExpiry) {
            session.permission.reset();
            session.phase = AgentPhase::idle;
            // Copied first, because a listener of changed may alter the list under the reference.
            const QString id = session.id;
            changed();
            announce({AgentAnnouncement::Settled{id}});
            continue;
        }
        // A running step exempts the session, since a long tool run may send no events. Otherwise
        // a thinking session idles after 300 seconds, but a working one, or a Cursor one in either
        // phase, after 900.
        if (!session.hasRunningStep()
            && (session.phase == AgentPhase::thinking || session.phase == AgentPhase::working)) {
            const bool slow = session.phase == AgentPhase::working || session.kind == AgentKind::cursor;
            if (age > (slow ? stalledWorking : stalledThinking)) {
                session.phase = AgentPhase::idle;
                changed();
            }
        }
    }

    QList<QString> dropped;
    for (const AgentSession& session : std::as_const(sessions_)) {
        const double age = secondsBetween(session.updatedAt, now);
        // A dead process drops the session whatever else holds it. Without isAlive only age
        // counts.
        if (session.host.agentPid && isAlive && !isAlive(*session.host.agentPid)) {
            dropped.append(session.id);
            continue;
        }
        const bool busy = session.phase != AgentPhase::idle && session.phase != AgentPhase::done
                          && session.hasRunningStep();
        // A session with a terminal, or busy with a running step, is not dropped for age; nor is
        // one with a waiting request, tested next.
        if (session.host.tty || busy)
            continue;
        const bool waits = std::any_of(pending_.begin(), pending_.end(),
                                       [&](const auto& entry) { return entry.second.sessionID == session.id; });
        if (waits)
            continue;
        if (age > maxAge)
            dropped.append(session.id);
    }
    if (dropped.isEmpty())
        return;
    for (const QString& id : std::as_const(dropped)) {
        const AgentSession& session = sessions_.at(indexOf(id));
        // Read before releasePending, which announces Settled for a request still in pending_. A
        // detached request or a bare question has no entry there and is announced below, so
        // neither kind is told twice.
        const bool showedWaiting = session.permission ? session.permission->detached
                                                      : session.phase == AgentPhase::needsInput;
        releasePending(id);
        asking_.remove(id);
        if (showedWaiting)
            announce({AgentAnnouncement::Settled{id}});
    }
    sessions_.removeIf([&](const AgentSession& session) { return dropped.contains(session.id); });
    changed();
}

void AgentSessionStore::endQuietTurns(const std::function<bool(const QString&, const QDateTime&)>& wentIdle)
{
    if (!wentIdle)
        return;
    bool any = false;
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        const AgentSession& candidate = sessions_.at(i);
        // Needs a turn in progress with a known start, because wentIdle is asked about the time
        // since then.
        if (candidate.kind != AgentKind::claude || candidate.phase == AgentPhase::idle
            || candidate.phase == AgentPhase::done || !candidate.turnStartedAt)
            continue;
        if (!wentIdle(candidate.id, *candidate.turnStartedAt))
            continue;
        // Copied, and the session fetched again by index after the release, because callbacks may
        // change the list that candidate points into.
        const QString id = candidate.id;
        releasePending(id);
        asking_.remove(id);
        AgentSession& session = sessions_[i];
        session.permission.reset();
        // No result was seen for these steps, so they end as failed. The turn goes idle without a
        // Finished announcement.
        finishRunningSteps(session, AgentStep::State::failed);
        session.phase = AgentPhase::idle;
        session.updatedAt = now_();
        any = true;
    }
    // One notice covers all the turns ended in this pass.
    if (any)
        changed();
}

} // namespace pindle
