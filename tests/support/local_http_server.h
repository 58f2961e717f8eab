#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace pindle::testing {

// A test certificate and key for "localhost" (tests/agents/fixtures).
QByteArray fixtureFile(const char* name);

struct Received
{
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// A tiny HTTP/1.1 server on 127.0.0.1, plain or with TLS and the test
// certificate: records each request and answers it with what the handler
// gives (nothing: it stays silent).
class LocalServer : public QObject
{
public:
    using Handler = std::function<QByteArray(const Received&)>;

    LocalServer(bool tls, Handler handler);
    quint16 port() const;
    QList<Received> received;

private:
    void serve(QTcpSocket* socket);

    Handler handler_;
    QTcpServer* server_ = nullptr;
};

// An HTTP/1.1 response with a JSON body and any extra header lines.
QByteArray response(int status, const QByteArray& body, const QByteArray& extra = {});

} // namespace pindle::testing
