#pragma once

#include "platform/x11_connection.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pindle {

// Reads the CLIPBOARD selection over a connection of its own, with a time
// limit on every request.
//
// Reading another app's clipboard means asking that app and waiting for its
// answer. Qt's own clipboard waits on the main thread for up to five seconds
// per request, so a stuck or slow owner freezes the interface. This reader is
// meant for a worker thread: it never touches Qt's connection, gives up after
// the time it is given, and handles large transfers (INCR).
//
// One object belongs to one thread at a time.
class X11SelectionReader
{
public:
    using Duration = std::chrono::milliseconds;

    // Connects to the given display, or to $DISPLAY when none is given.
    explicit X11SelectionReader(const QByteArray& displayName = {});
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const { return connection_.isOpen(); }

    // The targets the owner offers (atom names such as "UTF8_STRING",
    // "image/png"), in its order. Nothing when there is no owner, it refuses,
    // or it does not answer in time.
    std::optional<QStringList> targets(Duration timeout);

    // The owner's bytes for one target. Nothing when it refuses, does not
    // answer in time, or offers more than maxBytes; then tooLarge (when
    // given) says whether the size was the reason. An offer over the limit is
    // refused as soon as its size is known, without reading on.
    std::optional<QByteArray> data(const QString& target, Duration timeout, qint64 maxBytes,
                                   bool* tooLarge = nullptr);

    // The process that owns the clipboard, when its window says (_NET_WM_PID).
    std::optional<qint64> ownerProcessId();

private:
    quint32 atom(const QString& name);
    QString atomName(quint32 atom);
    std::optional<QByteArray> convert(quint32 target, Duration timeout, qint64 maxBytes, quint32* typeOut,
                                      bool* tooLarge);
    // Each conversion gets a property of its own. One that ended cleanly is
    // used again; one that an owner may still write to (it answered late, or
    // a transfer was left unfinished) is never used again, so nothing late
    // can land in a later transfer.
    quint32 takeProperty();
    void releaseProperty(quint32 property, bool clean);

    x11::Connection connection_;
    quint32 window_ = 0;
    quint32 clipboardAtom_ = 0;
    QList<quint32> freeProperties_;
    int propertiesMade_ = 0;
    quint32 incrAtom_ = 0;
    QHash<QString, quint32> atoms_;
    QHash<quint32, QString> names_;
};

} // namespace pindle
