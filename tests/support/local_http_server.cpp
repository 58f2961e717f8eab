/*
 * Answers HTTP requests on the loopback address for tests of network clients. The constructor sets
 * up a plain or TLS server and listens; each connection then goes to serve(), which gathers bytes
 * until a request is complete, records it in `received` and writes the handler's answer. All of
 * this runs from socket signals, so the thread's event loop must be running.
 */
#include "support/local_http_server.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <memory>

namespace pindle::testing {

QByteArray fixtureFile(const char* name)
{
    QFile file(QStringLiteral(PINDLE_SOURCE_DIR "/tests/agents/fixtures/") + QLatin1String(name));
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

LocalServer::LocalServer(bool tls, Handler handler) : handler_(std::move(handler))
{
    if (tls) {
        auto* server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(fixtureFile("localhost.crt")));
        configuration.setPrivateKey(QSslKey(fixtureFile("localhost.key"), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        server_ = server;
    } else {
        server_ = new QTcpServer(this);
    }
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free one, so servers can run side by side; port() tells which
    // it was.
    server_->listen(QHostAddress::LocalHost, 0);
}

quint16 LocalServer::port() const
{
    return server_->serverPort();
}

void LocalServer::serve(QTcpSocket* socket)
{
    // One buffer for each connection, shared with the lambda, because a request may arrive in
    // several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Received request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        // Names are lower-cased for lookup. Of a repeated header the last value stays.
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Nothing has been removed yet, so the next readyRead parses the request again from its
        // start. With the header end at 35 and a length of 5, it takes 44 bytes.
        if (buffer->size() < end + 4 + length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        // Recorded before the handler runs, so a request left without an answer is still seen by
        // the test.
        received.append(request);
        const QByteArray answer = handler_(request);
        if (!answer.isEmpty())
            socket->write(answer);
    });
}

QByteArray response(int status, const QByteArray& body, const QByteArray& extra)
{
    // The blank line that ends the headers follows `extra` directly, so each extra line must bring
    // its own line ending, as in "X-A: 1\r\n".
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nContent-Type: application/json\r\n" + extra + "\r\n" + body;
}

} // namespace pindle::testing
