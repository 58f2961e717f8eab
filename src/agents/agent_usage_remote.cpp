/*
 * Plans and interprets usage readings that need an HTTP request, without sending any itself.
 * planRemoteReading looks for local sign-in or server files and gives nothing, a message for the
 * user, or a request. The caller sends the request and hands the response to answerRemoteReading,
 * which parses the body into windows or chooses a message. isRedirectAllowed is the rule for
 * redirects met on the way. Values from files and answers are checked for type and range before
 * use, and unusable entries are skipped so that the next one can serve.
 */
#include "agents/agent_usage_remote.h"

#include "platform/loopback_listener.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>

#include <signal.h>
#include <unistd.h>

namespace pindle::AgentUsage {

using Json = nlohmann::json;

namespace {

// Usage files and answers are small; anything bigger is not read.
constexpr qint64 maxFileBytes = 1024 * 1024;

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> number(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

// A failure gives a discarded value instead of an exception. It is neither object nor array, so
// the type checks of the callers treat it like any other wrong content.
Json readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json(Json::value_t::discarded);
    // One byte more than the limit is asked for, so that a file of exactly 1 MiB is accepted and a
    // larger one is noticed without reading it all.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes)
        return Json(Json::value_t::discarded);
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

Json parseBody(const QByteArray& body)
{
    if (body.size() > maxFileBytes)
        return Json(Json::value_t::discarded);
    return Json::parse(body.begin(), body.end(), nullptr, false);
}

// An empty array passes, and a single element of another type rejects the array. Callers can then
// look up members without checking each element.
bool isObjectArray(const Json* value)
{
    if (!value || !value->is_array())
        return false;
    for (const Json& element : *value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

// A process exists unless probing it says there is no such process.
bool processExists(qint64 pid)
{
    // Signal 0 delivers nothing and only tests the target. A refusal for lack of permission still
    // means that the process exists, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// key is the member name in both forms of the answer that copilotReading knows, label the title
// shown for it. The order of the table is the order of the windows in the reading.
struct CopilotQuota
{
    const char* key;
    const char* label;
};
constexpr CopilotQuota copilotQuotaTable[] = {
    {"premium_interactions", "Premium"},
    {"chat", "Chat"},
    {"completions", "Code"},
};
constexpr int copilotMinutes = 43200;

std::optional<int> antigravityWindowMinutes(const std::string& name)
{
    if (name == "hourly")
        return 60;
    if (name == "daily")
        return 1440;
    if (name == "weekly")
        return 10080;
    if (name == "monthly")
        return 43200;
    return std::nullopt;
}

const QString copilotName = QStringLiteral("Copilot");

} // namespace

// Tokens checked here go into request headers. Limiting them to ASCII letters, digits, dot,
// underscore and hyphen keeps out spaces and line breaks, which could alter a header, and makes
// the later toLatin1() lossless. An empty text counts as unsafe, so callers need no separate test.
bool hasUnsafeCharacters(const QString& text)
{
    if (text.isEmpty())
        return true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                          || u == '_' || u == '-';
        if (!safe)
            return true;
    }
    return false;
}

namespace {

// An internet date and time (RFC 3339): "2026-04-01T10:20:30Z", with
// fractional seconds or without, and always with its zone, "Z" or an offset.
// A time without a zone says nothing about when it is, so it is not one.
std::optional<QDateTime> internetDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:[Zz]|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Milliseconds come from the first three digits, padded on the right: ".5" gives 500 and
    // ".123456" gives 123. Without a fraction the result is 0.
    const QString fraction = match.captured(7).left(3);
    const QTime time(number(4), number(5), number(6), fraction.leftJustified(3, u'0').toInt());
    const int offsetHours = number(9); // none for "Z"
    const int offsetMinutes = number(10);
    if (!date.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // The factor of 60 turns minutes into the seconds that QDateTime expects. "+02:00" gives 7200,
    // so 10:20:30 becomes 08:20:30 UTC. For "Z" the groups are empty and the offset is 0.
    const int offset = (match.capturedView(8) == u"-" ? -60 : 60) * (offsetHours * 60 + offsetMinutes);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

} // namespace

// Numbers are milliseconds since the epoch, unlike the seconds parseWindow reads. The bound of
// 1e15 keeps the cast within a qint64. Text is tried as a full date and time first, because the
// fallback reads just ten characters and would lose the time of day.
std::optional<QDateTime> parseDate(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number()) {
        const double milliseconds = value->get<double>();
        if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 1e15)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::UTC);
    }
    if (!value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>());
    if (const std::optional<QDateTime> dateTime = internetDateTime(text))
        return dateTime;
    // Else the day it names, from midnight UTC: also for a date and time
    // without a zone.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// Takes the first usable token, with apps.json before hosts.json. An unreadable file, a foreign
// host or a token with other characters is passed over, so a bad entry does not hide a good one
// after it.
std::optional<QString> copilotToken(const QString& home, const AgentUsageHosts& hosts)
{
    const QString folder = home + QStringLiteral("/.config/github-copilot/");
    const std::string host = hosts.gitHubHost.toStdString();
    for (const char* name : {"apps.json", "hosts.json"}) {
        const Json signIns = readJsonFile(folder + QLatin1String(name));
        if (!signIns.is_object())
            continue;
        for (const auto& [key, value] : signIns.items()) {
            // The key names the host a sign-in belongs to, with an app id
            // after a colon; "github.com" alone also begins other hosts' names.
            if (key != host && !key.starts_with(host + ':'))
                continue;
            const Json* token = member(value, "oauth_token");
            if (!token || !token->is_string())
                continue;
            const QString text = QString::fromStdString(token->get<std::string>());
            if (!hasUnsafeCharacters(text))
                return text;
        }
    }
    return std::nullopt;
}

AgentUsageRequest copilotRequest(const QString& token, const AgentUsageHosts& hosts)
{
    AgentUsageRequest request;
    request.method = "GET";
    // The leading slash makes the path replace the one in the base address, while scheme, host and
    // port are kept.
    request.url = hosts.gitHubApi.resolved(QUrl(QStringLiteral("/copilot_internal/user")));
    request.headers = {
        {"Authorization", "token " + token.toLatin1()},
        {"Accept", "application/json"},
        {"X-GitHub-Api-Version", "2025-04-01"},
    };
    return request;
}

// The answer has two forms. With "quota_snapshots" each quota states its remaining percentage;
// otherwise the remaining and monthly counts are read from two objects, both of which must be
// there. Either way a quota without usable numbers is left out, and nothing is returned when none
// is left.
std::optional<AgentUsageReading> copilotReading(const QByteArray& body)
{
    const Json answer = parseBody(body);
    if (!answer.is_object())
        return std::nullopt;
    QList<std::optional<AgentUsageWindow>> windows;
    const Json* snapshots = member(answer, "quota_snapshots");
    if (snapshots && snapshots->is_object()) {
        std::optional<QDateTime> reset = parseDate(member(answer, "quota_reset_date_utc"));
        if (!reset)
            reset = parseDate(member(answer, "quota_reset_date"));
        for (const CopilotQuota& quota : copilotQuotaTable) {
            const Json* snapshot = member(*snapshots, quota.key);
            if (!snapshot || !snapshot->is_object())
                continue;
            // An unlimited quota has no share that could run out, so it gives no window.
            if (const Json* unlimited = member(*snapshot, "unlimited"); unlimited && unlimited->is_boolean()
                                                                          && unlimited->get<bool>())
                continue;
            const std::optional<double> remaining = number(member(*snapshot, "percent_remaining"));
            if (!remaining)
                continue;
            // The source states what is left and the window stores what is used: 75 remaining
            // becomes 25.
            windows.append(AgentUsageWindow{copilotMinutes, 100 - *remaining, reset, QString::fromLatin1(quota.label)});
        }
    } else {
        const Json* limited = member(answer, "limited_user_quotas");
        const Json* monthly = member(answer, "monthly_quotas");
        if (!limited || !limited->is_object() || !monthly || !monthly->is_object())
            return std::nullopt;
        const std::optional<QDateTime> reset = parseDate(member(answer, "limited_user_reset_date"));
        for (const CopilotQuota& quota : copilotQuotaTable) {
            const std::optional<double> left = number(member(*limited, quota.key));
            const std::optional<double> total = number(member(*monthly, quota.key));
            // The total must be above 0 because it is the divisor below. With 10 left of 40, 25
            // percent remain and 75 are used.
            if (!left || !total || !(*total > 0))
                continue;
            windows.append(AgentUsageWindow{copilotMinutes, 100 - *left / *total * 100, reset, QString::fromLatin1(quota.label)});
        }
    }
    // Made in table order, all of one length: the sort keeps that order.
    return makeReading(windows);
}

// Tries the server files from the highest name down and builds a request from the first that
// passes every check. A file left behind by a server that has ended is dropped by the process
// test, and the search goes on with the next one.
std::optional<AgentUsageRequest> antigravityRequest(const QString& home, const AgentUsageHosts& hosts)
{
    const QString folder = home + QStringLiteral("/.gemini/antigravity/daemon");
    for (const QString& path : listedByNameDescending(folder)) {
        const QFileInfo info(path);
        if (!info.fileName().startsWith(QLatin1String("hub_")) || info.suffix() != QLatin1String("json"))
            continue;
        const Json daemon = readJsonFile(path);
        if (!daemon.is_object())
            continue;
        const std::optional<double> pid = number(member(daemon, "pid"));
        // The range is tested before the cast. The lower bound matters for kill() too, where 0 and
        // negative values address process groups instead of one process.
        if (!pid || !(*pid >= 1 && *pid < 4194305) || !processExists(static_cast<qint64>(*pid)))
            continue;
        const std::optional<double> port = number(member(daemon, "httpPort"));
        // Within this range the cast to quint16 below cannot wrap around to another port.
        if (!port || !(*port >= 1 && *port < 65536))
            continue;
        const Json* token = member(daemon, "csrfToken");
        if (!token || !token->is_string())
            continue;
        const QString csrf = QString::fromStdString(token->get<std::string>());
        if (hasUnsafeCharacters(csrf))
            continue;
        const auto portNumber = static_cast<quint16>(*port);
        // The token is a key to the user's own server: never hand it to a
        // program of another user that took the port.
        if (hosts.checkListenerOwner && !isLoopbackPortListenedByUser(portNumber, ::getuid()))
            continue;
        AgentUsageRequest request;
        request.method = "POST";
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(hosts.loopbackHost);
        url.setPort(portNumber);
        url.setPath(QStringLiteral("/exa.language_server_pb.LanguageServerService/RetrieveUserQuotaSummary"));
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}, {"x-codeium-csrf-token", csrf.toLatin1()}};
        // The call takes no arguments but is sent as JSON, so the body is an empty object.
        request.body = "{}";
        return request;
    }
    return std::nullopt;
}

// A "groups" member of the wrong shape rejects the whole answer, while wrong "buckets" cost only
// their own group. Windows of all groups end up in one list, sorted by length, with equal lengths
// in the order of the answer.
std::optional<AgentUsageReading> antigravityReading(const QByteArray& body)
{
    const Json answer = parseBody(body);
    const Json* response = member(answer, "response");
    const Json* groups = response && response->is_object() ? member(*response, "groups") : nullptr;
    if (!isObjectArray(groups))
        return std::nullopt;
    // Group names are needed only to tell groups apart. With a single group the windows stay
    // without a label, and their title comes from their length.
    const bool labelled = groups->size() > 1;
    QList<std::optional<AgentUsageWindow>> windows;
    for (const Json& group : *groups) {
        const Json* buckets = member(group, "buckets");
        if (!isObjectArray(buckets))
            continue;
        const Json* name = member(group, "displayName");
        for (const Json& bucket : *buckets) {
            const Json* window = member(bucket, "window");
            const std::optional<int> minutes =
                window && window->is_string() ? antigravityWindowMinutes(window->get<std::string>()) : std::nullopt;
            // A window name outside the known four has no length to sort or title by, so its
            // bucket is skipped.
            if (!minutes)
                continue;
            const std::optional<double> fraction = number(member(bucket, "remainingFraction"));
            if (!fraction)
                continue;
            // The fraction left becomes the percentage used: 0.25 remaining gives 75. A missing or
            // unreadable reset time does not drop the window.
            AgentUsageWindow made{*minutes, (1 - *fraction) * 100, parseDate(member(bucket, "resetTime")), std::nullopt};
            if (labelled && name && name->is_string())
                made.label = QString::fromStdString(name->get<std::string>());
            windows.append(made);
        }
    }
    return makeReading(windows);
}

// Nothing means that the provider has no folder here or is not read remotely. When the folder
// exists but no request can be made, the answer carries a hint that tells the user what to do, and
// no request needs to be sent.
RemotePlan planRemoteReading(AgentUsageProvider provider, const QString& home, const AgentUsageHosts& hosts)
{
    switch (provider) {
    case AgentUsageProvider::copilot: {
        if (!QFileInfo::exists(home + QStringLiteral("/.config/github-copilot")))
            return std::nullopt;
        const std::optional<QString> token = copilotToken(home, hosts);
        if (!token)
            return AgentUsageAnswer{std::nullopt, QStringLiteral("Sign in to ") + copilotName + QStringLiteral(" to see its usage")};
        return copilotRequest(*token, hosts);
    }
    case AgentUsageProvider::antigravity: {
        if (!QFileInfo::exists(home + QStringLiteral("/.gemini/antigravity/daemon")))
            return std::nullopt;
        if (std::optional<AgentUsageRequest> request = antigravityRequest(home, hosts))
            return *request;
        return AgentUsageAnswer{std::nullopt, QStringLiteral("Open the Antigravity app to see its usage")};
    }
    case AgentUsageProvider::claude:
    case AgentUsageProvider::codex:
    case AgentUsageProvider::cursor:
        break;
    }
    return std::nullopt;
}

// Any provider other than copilot is handled as antigravity, so call this only for providers that
// planRemoteReading made a request for. An empty response means that no HTTP answer came. A body
// that was cut for its size arrives empty with its status, so with 200 it ends as not understood.
AgentUsageAnswer answerRemoteReading(AgentUsageProvider provider, const std::optional<AgentUsageResponse>& response)
{
    if (provider == AgentUsageProvider::copilot) {
        if (!response)
            return {std::nullopt, QStringLiteral("Couldn't reach ") + copilotName};
        if (response->status == 200) {
            if (auto reading = copilotReading(response->body))
                return {reading, std::nullopt};
            return {std::nullopt, copilotName + QStringLiteral("'s answer wasn't understood")};
        }
        if (response->status == 401 || response->status == 403)
            return {std::nullopt, copilotName + QStringLiteral("'s sign-in has expired")};
        // Other statuses are shown as they are, including a redirect that was not followed, such
        // as 302.
        return {std::nullopt, copilotName + QStringLiteral(" answered ") + QString::number(response->status)};
    }
    if (!response || response->status != 200)
        return {std::nullopt, QStringLiteral("Antigravity didn't answer")};
    if (auto reading = antigravityReading(response->body))
        return {reading, std::nullopt};
    return {std::nullopt, QStringLiteral("Antigravity's answer wasn't understood")};
}

bool isRedirectAllowed(const QUrl& first, const QUrl& target)
{
    if (target.scheme() != QLatin1String("https"))
        return false;
    const QString host = first.host();
    return target.host() == host || target.host() == QStringLiteral("www.") + host;
}

} // namespace pindle::AgentUsage
