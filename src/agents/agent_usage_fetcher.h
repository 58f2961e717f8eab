#pragma once

#include "agents/agent_usage_remote.h"

#include <QObject>
#include <QSslConfiguration>

#include <optional>

class QNetworkAccessManager;

namespace pindle {

// The one HTTP client of the usage readers. Redirects are followed only to
// https on the same host or its "www." form (any other redirect comes back
// as the 3xx itself), no cookie is stored or sent, nothing is cached, and no
// URL, header or body is ever logged. A transfer that stalls, a request that
// runs too long or a body that grows too big ends it.
class AgentUsageFetcher : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int stalledMilliseconds = 10'000;
        int requestMilliseconds = 60'000;
        qint64 maxBodyBytes = 1024 * 1024;
    };

    explicit AgentUsageFetcher(Limits limits, QObject* parent = nullptr);
    explicit AgentUsageFetcher(QObject* parent = nullptr) : AgentUsageFetcher(Limits{}, parent) {}
    ~AgentUsageFetcher() override;

    // Tests trust their own certificate this way.
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }

    // Calls done once, on this thread: the status and body, or nothing when no
    // HTTP answer came (no connection, a bad certificate, a time-out). A body
    // over the limit comes back empty, so it is not understood.
    void fetch(const AgentUsageRequest& request, std::function<void(std::optional<AgentUsageResponse>)> done);

    // fetch as the closure the usage readers take (this fetcher held weakly).
    AgentUsageFetch asFetch();

private:
    Limits limits_;
    QNetworkAccessManager* network_;
    std::optional<QSslConfiguration> ssl_;
};

} // namespace pindle
