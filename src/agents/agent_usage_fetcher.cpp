/*
 * Sends one HTTP request per fetch call and turns its end into a single optional response.
 * Handlers for redirects, body size and the deadline note in a shared State why they stop a
 * transfer and then abort it; the finished handler reads that State and picks the answer. Work is
 * asynchronous on the fetcher's thread, and requests share the network manager and limits but not
 * their State.
 */
#include "agents/agent_usage_fetcher.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace pindle {

namespace {

// The system's proxies, except for this computer's own servers, which are
// never reached through one.
class LoopbackDirectProxyFactory final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        // A host that is a name and not an address gives a null QHostAddress, which is not
        // loopback, so "localhost" needs its own comparison.
        const QString host = query.peerHostName();
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

AgentUsageFetcher::AgentUsageFetcher(Limits limits, QObject* parent)
    : QObject(parent), limits_(limits), network_(new QNetworkAccessManager(this))
{
    // The manager takes ownership of the factory, so it is not deleted here.
    network_->setProxyFactory(new LoopbackDirectProxyFactory);
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

AgentUsageFetcher::~AgentUsageFetcher() = default;

void AgentUsageFetcher::fetch(const AgentUsageRequest& request,
                              std::function<void(std::optional<AgentUsageResponse>)> done)
{
    QNetworkRequest call(request.url);
    for (const auto& [name, value] : request.headers)
        call.setRawHeader(name, value);
    call.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    call.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    call.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    call.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    call.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    call.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // This limit starts again whenever data moves, so a slow trickle could keep a transfer alive
    // for long. The deadline timer below runs from the start and is not extended.
    call.setTransferTimeout(limits_.stalledMilliseconds);
    if (ssl_)
        call.setSslConfiguration(*ssl_);

    QNetworkReply* reply = nullptr;
    if (request.method == "GET")
        reply = network_->get(call);
    else if (request.method == "POST")
        reply = network_->post(call, request.body);
    else
        reply = network_->sendCustomRequest(call, request.method, request.body);

    // Shared by the handlers, which outlive this call. Each sets its mark before abort(), because
    // abort() can emit finished before it returns.
    struct State
    {
        std::optional<int> refusedRedirect; // the status of a redirect not followed
        bool tooLarge = false;
        bool timedOut = false;
    };
    auto state = std::make_shared<State>();
    const QUrl first = request.url;

    connect(reply, &QNetworkReply::redirected, reply, [reply, state, first](const QUrl& target) {
        if (AgentUsage::isRedirectAllowed(first, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 300 stands in when no status is known, so the caller still sees a redirect.
        state->refusedRedirect = status.isValid() ? status.toInt() : 300;
        reply->abort();
    });
    const qint64 maxBody = limits_.maxBodyBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, state, maxBody](qint64 received, qint64 total) {
        // total is the announced length, or -1 when unknown. An announced size over the limit ends
        // the transfer early; otherwise the count of received bytes does.
        if (received > maxBody || total > maxBody) {
            state->tooLarge = true;
            reply->abort();
        }
    });
    // As a child of the reply the timer goes away with it and cannot fire for a finished request.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(limits_.requestMilliseconds);

    connect(reply, &QNetworkReply::finished, this, [reply, state, done = std::move(done)] {
        reply->deleteLater();
        // The order matters: an abort also leaves a cancelled error on the reply, so the marked
        // reasons are checked before the error. HTTP errors such as 404 pass all the checks and
        // reach done with their status and body.
        if (state->refusedRedirect) {
            done(AgentUsageResponse{*state->refusedRedirect, {}});
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (state->timedOut || !status.isValid()) {
            done(std::nullopt);
            return;
        }
        if (state->tooLarge) {
            done(AgentUsageResponse{status.toInt(), {}});
            return;
        }
        // A stall that ended the transfer after the headers came is no answer.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            done(std::nullopt);
            return;
        }
        done(AgentUsageResponse{status.toInt(), reply->readAll()});
    });
}

AgentUsageFetch AgentUsageFetcher::asFetch()
{
    // Once the fetcher is gone, done is called at once with nothing, so a caller waiting for an
    // answer still gets one.
    return [self = QPointer<AgentUsageFetcher>(this)](const AgentUsageRequest& request,
                                                       std::function<void(std::optional<AgentUsageResponse>)> done) {
        if (!self) {
            done(std::nullopt);
            return;
        }
        self->fetch(request, std::move(done));
    };
}

} // namespace pindle
