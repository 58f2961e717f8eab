#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QFileInfo;

namespace pindle {

// Follows the session logs that Codex writes under ~/.codex/sessions
// (year/month/day folders of JSON-lines files), so that Codex sessions show
// even without hooks: each poll reads the lines appended since the last one
// and turns the records it knows into hook-style messages marked
// "source": "file", in the shape the relay sends over the socket.
//
// Only reads files. Owned by one polling thread; not thread-safe.
class AgentCodexFollower
{
public:
    // What a log's first line says about its session.
    struct SessionDetails
    {
        std::string id;
        std::string cwd;
        nlohmann::json host = nlohmann::json::object(); // empty, or the desktop app's identity

        friend bool operator==(const SessionDetails&, const SessionDetails&) = default;
    };

    // Test seams: the current time, and a file's creation time (absent where
    // the file system keeps none).
    using Clock = std::function<QDateTime()>;
    using BirthTime = std::function<std::optional<QDateTime>(const QFileInfo&)>;

    explicit AgentCodexFollower(QString home, Clock now = {}, BirthTime birthTime = {});

    // One look at the logs: the messages (compact JSON, no line feed) of every
    // record appended since the last poll, in order. Never fails. `written`
    // names logs known to have been written to since the last poll, wherever
    // they are: they are looked at too.
    QList<QByteArray> poll(const QStringList& written = {});

    // A log's first line: a "session_meta" record with an id and a source.
    static std::optional<SessionDetails> parseSessionMeta(QByteArrayView line);
    // One log line as a hook event, or nothing. Records tool names by call id
    // in tools and takes them out again when the call's output shows.
    static std::optional<nlohmann::json> event(QByteArrayView line, std::map<std::string, std::string>& tools);

    // Appended bytes read per log per poll; the rest waits for the next poll,
    // so a huge log never makes one poll hold it all in memory.
    static constexpr qint64 maxBytesPerPoll = 4 * 1024 * 1024;
    // How far back a log that was already there is searched for its open turn.
    static constexpr qint64 turnWindowBytes = 2 * 1024 * 1024;
    // How much of a log's start may be its first line.
    static constexpr qint64 firstLineLimit = 262'144;

    const QDateTime& began() const { return began_; }
    int polls() const { return polls_; }

private:
    enum class Check { session, notSession, undecided };

    QStringList discover() const;
    void forget(const QString& path);
    Check sessionInfo(const QString& path, qint64 size, SessionDetails* details);
    QList<QByteArray> readNewLines(const QString& path, qint64 size);
    std::optional<qint64> turnStart(const QString& path, qint64 size) const;

    QString home_;
    Clock now_;
    BirthTime birthTime_;
    QDateTime began_;
    QHash<QString, qint64> offsets_;
    QSet<QString> active_;
    QHash<QString, std::optional<SessionDetails>> sessions_;
    // Logs whose read stopped inside a line longer than a poll's share: the
    // rest of that line is dropped when reading goes on.
    QSet<QString> insideLongLine_;
    std::map<std::string, std::string> tools_;
    int polls_ = 0;
};

} // namespace pindle
