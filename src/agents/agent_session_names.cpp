/*
 * Reads session names and idle statuses from the files agents keep under the home folder. Names
 * come from the tail of a JSON-lines file, searched from its last line backwards. Idle statuses
 * come from small JSON files that ClaudeSessionStatusFiles remembers between sweeps, and wentIdle
 * then compares them with a given time. Both paths open files through openRegular and load them
 * with readFrom, so they share one rule for what may be read.
 */
#include "agents/agent_session_names.h"

#include "agents/agent_hook_payload.h"
#include "agents/agent_json.h"
#include "commands/text_utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle {

namespace {

// An open regular file, closed when it goes.
struct RegularFile
{
    int fd = -1;
    struct stat info = {};

    RegularFile() = default;
    // A copy would hold the same descriptor and close it a second time.
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens without waiting: a pipe with no writer would otherwise hold the open
// (and a device or socket is no file of an agent's anyway).
bool openRegular(const QString& path, RegularFile& file)
{
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0)
        return false;
    // The check is made on the open descriptor, so it holds for the very file that will be read,
    // even if the path is replaced meanwhile. When it fails, the descriptor is still closed by the
    // destructor of file.
    return ::fstat(file.fd, &file.info) == 0 && S_ISREG(file.info.st_mode);
}

// Reads from the offset to the end as the file is now; false on an error.
bool readFrom(const RegularFile& file, off_t offset, QByteArray& data)
{
    // The size is the one taken at opening: bytes appended later are not read, and an offset past
    // the end gives an empty result.
    data.resize(static_cast<qsizetype>(std::max<off_t>(file.info.st_size - offset, 0)));
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t count = ::pread(file.fd, data.data() + filled, static_cast<size_t>(data.size() - filled),
                                      offset + static_cast<off_t>(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The file became shorter after it was opened; what was read so far is kept and the buffer
        // is cut to it.
        if (count == 0)
            break;
        filled += count;
    }
    data.resize(filled);
    return true;
}

qint64 modifiedNs(const struct stat& info)
{
    return static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

constexpr qint64 statusFileLimit = 1024 * 1024;

std::optional<ClaudeIdleStatus> idleStatusOf(const QByteArray& data)
{
    const auto parsed = parseAgentJsonObject(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    if (!parsed || jsonString(*parsed, "status") != QStringLiteral("idle"))
        return std::nullopt;
    const std::optional<QString> sessionID = jsonString(*parsed, "sessionId");
    const auto at = parsed->find("statusUpdatedAt");
    // The type is tested first because get<double> throws on a value that is not a number.
    if (!sessionID || at == parsed->end() || !at->is_number())
        return std::nullopt;
    return ClaudeIdleStatus{*sessionID, at->get<double>()};
}

} // namespace

std::optional<QByteArray> readAgentFileTail(const QString& path, qint64 bytes)
{
    RegularFile file;
    if (!openRegular(path, file))
        return std::nullopt;
    const off_t size = file.info.st_size;
    QByteArray data;
    // A file of 300,000 bytes read with the default is taken from offset 37,856. The first line
    // may then be a fragment, which lastJSONLineValue passes over when it does not parse.
    if (!readFrom(file, size > bytes ? size - static_cast<off_t>(bytes) : 0, data))
        return std::nullopt;
    return data;
}

std::optional<QString> lastJSONLineValue(const QByteArray& needle, const char* key, const QByteArray& data)
{
    const QList<QByteArray> lines = data.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // A plain byte search spares parsing most lines that cannot match. The needle must
        // therefore have the file's exact spacing: "id": "x" with a blank after the colon is not
        // found by "id":"x".
        if (it->isEmpty() || !it->contains(needle))
            continue;
        const auto parsed = parseAgentJsonObject(std::string_view(it->constData(), static_cast<size_t>(it->size())));
        if (!parsed)
            continue;
        const std::optional<QString> value = jsonString(*parsed, key);
        if (!value)
            continue;
        const QStringList pieces = splitIntoLines(*value);
        const QString first = pieces.isEmpty() ? QString() : trimmedOfBlanks(pieces.first());
        // A blank name does not end the search; older lines are still tried.
        if (!first.isEmpty())
            return first;
    }
    return std::nullopt;
}

std::optional<QString> agentSessionName(const QString& home, AgentKind kind, const QString& sessionID,
                                        const std::optional<QString>& transcriptPath)
{
    switch (kind) {
    case AgentKind::cursor:
    case AgentKind::antigravity:
        return std::nullopt;
    case AgentKind::codex: {
        const auto tail = readAgentFileTail(home + QStringLiteral("/.codex/session_index.jsonl"));
        if (!tail || sessionID.isEmpty())
            return std::nullopt;
        // The closing quote in the needle keeps the id "ab" from matching a line for "abc".
        return lastJSONLineValue("\"id\":\"" + sessionID.toUtf8() + "\"", "thread_name", *tail);
    }
    case AgentKind::claude: {
        if (!transcriptPath)
            return std::nullopt;
        // Links are resolved first: the path comes from the event, and only a
        // transcript that really lies in the user's Claude folder is read.
        const QString resolved = QFileInfo(*transcriptPath).canonicalFilePath();
        const QString claudeFolder = QFileInfo(home + QStringLiteral("/.claude")).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist. Without the test on
        // claudeFolder the prefix would shrink to "/" and match every absolute path. The slash
        // added to the prefix keeps out a sibling such as ".claude-old".
        if (resolved.isEmpty() || claudeFolder.isEmpty() || !resolved.endsWith(QLatin1String(".jsonl"))
            || !resolved.startsWith(claudeFolder + QLatin1Char('/')))
            return std::nullopt;
        const auto tail = readAgentFileTail(resolved);
        if (!tail)
            return std::nullopt;
        // An agent-name line wins over an ai-title line, even when the latter is newer.
        if (auto name = lastJSONLineValue("\"type\":\"agent-name\"", "agentName", *tail))
            return name;
        return lastJSONLineValue("\"type\":\"ai-title\"", "aiTitle", *tail);
    }
    }
    return std::nullopt;
}

QList<ClaudeIdleStatus> ClaudeSessionStatusFiles::read(const QString& home)
{
    opened_ = 0;
    const QDir folder(home + QStringLiteral("/.claude/sessions"));
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    // Filled afresh on each sweep and swapped in at the end, so files that are gone from the
    // folder drop out of the memory.
    QHash<QString, Seen> seen;
    QList<ClaudeIdleStatus> statuses;
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1String(".json")))
            continue;
        const QString path = folder.filePath(entry);
        // A stat opens nothing: what did not change is not read again.
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_size > statusFileLimit)
            continue;
        const auto known = seen_.constFind(path);
        if (known != seen_.constEnd() && known->size == info.st_size && known->modifiedNs == modifiedNs(info)
            && known->inode == static_cast<quint64>(info.st_ino)) {
            seen.insert(path, *known);
            if (known->idle)
                statuses.append(*known->idle);
            continue;
        }
        // Counted before the attempt, so a file that fails to open is included.
        ++opened_;
        RegularFile file;
        QByteArray data;
        // The size is tested again because the file may have grown since the stat. A file that
        // fails here is not remembered, so the next sweep tries it again.
        if (!openRegular(path, file) || file.info.st_size > statusFileLimit || !readFrom(file, 0, data))
            continue;
        // Remembered as opened: a file written meanwhile differs from this
        // and is read again next time.
        const Seen now{static_cast<qint64>(file.info.st_size), modifiedNs(file.info),
                       static_cast<quint64>(file.info.st_ino), idleStatusOf(data)};
        // Files that are not idle are remembered too, with an empty status, which saves opening
        // them again while they stay unchanged.
        seen.insert(path, now);
        if (now.idle)
            statuses.append(*now.idle);
    }
    seen_ = std::move(seen);
    return statuses;
}

bool ClaudeSessionStatusFiles::wentIdle(const QList<ClaudeIdleStatus>& statuses, const QString& sessionID,
                                        const QDateTime& since)
{
    const double after = static_cast<double>(since.toMSecsSinceEpoch());
    return std::any_of(statuses.cbegin(), statuses.cend(), [&](const ClaudeIdleStatus& status) {
        // The comparison is strict: with since at 1000 ms, a status from 1000 does not count and
        // one from 1001 does.
        return status.sessionID == sessionID && after < status.updatedAtMs;
    });
}

bool claudeSessionWentIdle(const QString& home, const QString& sessionID, const QDateTime& since)
{
    // A new instance remembers nothing, so no file is skipped as unchanged.
    ClaudeSessionStatusFiles files;
    return ClaudeSessionStatusFiles::wentIdle(files.read(home), sessionID, since);
}

} // namespace pindle
