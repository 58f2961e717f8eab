#pragma once

#include "agents/agent_usage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace pindle {

// One HTTP request of a usage reader, as plain values: built off the main
// thread, handed to the fetcher, then dropped with the token it carries.
struct AgentUsageRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    friend bool operator==(const AgentUsageRequest&, const AgentUsageRequest&) = default;
};

// What came back: the HTTP status and the body.
struct AgentUsageResponse
{
    int status = 0;
    QByteArray body;
};

// Fetches a request and calls back on the main thread once, with nothing on
// any failure (no connection, time-out, not HTTP).
using AgentUsageFetch =
    std::function<void(const AgentUsageRequest&, std::function<void(std::optional<AgentUsageResponse>)>)>;

// A provider's answer: a reading, or a note that says why there is none.
struct AgentUsageAnswer
{
    std::optional<AgentUsageReading> reading;
    std::optional<QString> note;

    friend bool operator==(const AgentUsageAnswer&, const AgentUsageAnswer&) = default;
};

// Where the remote readers go. Tests point them at a local server.
struct AgentUsageHosts
{
    // The GitHub API, which serves Copilot's user endpoint.
    QUrl gitHubApi = QUrl(QStringLiteral("https://api.github.com"));
    // The public GitHub host, which keys the Copilot sign-ins.
    QString gitHubHost = QStringLiteral("github.com");
    // Where Antigravity's language server listens (its port comes from its file).
    QString loopbackHost = QStringLiteral("127.0.0.1");
    // Whether the listener on Antigravity's port must be this user's.
    bool checkListenerOwner = true;
};

namespace AgentUsage {

// Non-empty and only ASCII letters, digits, ".", "_" and "-".
bool hasUnsafeCharacters(const QString& text);

// An internet date and time (with its zone), with or without fractional
// seconds; else the first ten characters as a date, from midnight UTC (so a
// date and time without a zone gives its day). A number is milliseconds
// since 1970.
std::optional<QDateTime> parseDate(const nlohmann::json* value);

// The Copilot sign-in token from ~/.config/github-copilot/apps.json, then
// hosts.json: under a key that is the GitHub host, or the host and ":".
std::optional<QString> copilotToken(const QString& home, const AgentUsageHosts& hosts = {});
AgentUsageRequest copilotRequest(const QString& token, const AgentUsageHosts& hosts = {});
std::optional<AgentUsageReading> copilotReading(const QByteArray& body);

// The request to the newest live Antigravity language server named in
// ~/.gemini/antigravity/daemon; nothing when no file names one.
std::optional<AgentUsageRequest> antigravityRequest(const QString& home, const AgentUsageHosts& hosts = {});
std::optional<AgentUsageReading> antigravityReading(const QByteArray& body);

// The part of a remote reading that reads files (run it off the main
// thread): nothing when the provider is not there (or is not remote), an
// answer when there is nothing to ask, else the request to fetch.
using RemotePlan = std::optional<std::variant<AgentUsageAnswer, AgentUsageRequest>>;
RemotePlan planRemoteReading(AgentUsageProvider provider, const QString& home, const AgentUsageHosts& hosts = {});
// The answer to a fetched request.
AgentUsageAnswer answerRemoteReading(AgentUsageProvider provider, const std::optional<AgentUsageResponse>& response);

// Whether a redirect from the first request's URL may be followed: only to
// https and to the same host or its "www." form, so a sign-in header never
// reaches another host.
bool isRedirectAllowed(const QUrl& first, const QUrl& target);

} // namespace AgentUsage

} // namespace pindle
