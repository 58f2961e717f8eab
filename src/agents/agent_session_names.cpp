#include "agents/agent_session_names.h"

#include "agents/agent_hook_payload.h"
#include "agents/agent_json.h"
#include "commands/text_utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pindle {

std::optional<QByteArray> readAgentFileTail(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > bytes && !file.seek(size - bytes))
        return std::nullopt;
    QByteArray data = file.read(bytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

std::optional<QString> lastJSONLineValue(const QByteArray& needle, const char* key, const QByteArray& data)
{
    const QList<QByteArray> lines = data.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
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
        return lastJSONLineValue("\"id\":\"" + sessionID.toUtf8() + "\"", "thread_name", *tail);
    }
    case AgentKind::claude: {
        if (!transcriptPath)
            return std::nullopt;
        // Links are resolved first: the path comes from the event, and only a
        // transcript that really lies in the user's Claude folder is read.
        const QString resolved = QFileInfo(*transcriptPath).canonicalFilePath();
        const QString claudeFolder = QFileInfo(home + QStringLiteral("/.claude")).canonicalFilePath();
        if (resolved.isEmpty() || claudeFolder.isEmpty() || !resolved.endsWith(QLatin1String(".jsonl"))
            || !resolved.startsWith(claudeFolder + QLatin1Char('/')))
            return std::nullopt;
        const auto tail = readAgentFileTail(resolved);
        if (!tail)
            return std::nullopt;
        if (auto name = lastJSONLineValue("\"type\":\"agent-name\"", "agentName", *tail))
            return name;
        return lastJSONLineValue("\"type\":\"ai-title\"", "aiTitle", *tail);
    }
    }
    return std::nullopt;
}

bool claudeSessionWentIdle(const QString& home, const QString& sessionID, const QDateTime& since)
{
    const QDir folder(home + QStringLiteral("/.claude/sessions"));
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1String(".json")))
            continue;
        QFile file(folder.filePath(entry));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
            continue;
        const QByteArray data = file.readAll();
        const auto parsed = parseAgentJsonObject(std::string_view(data.constData(), static_cast<size_t>(data.size())));
        if (!parsed || jsonString(*parsed, "sessionId") != sessionID || jsonString(*parsed, "status") != QStringLiteral("idle"))
            continue;
        const auto at = parsed->find("statusUpdatedAt");
        if (at == parsed->end() || !at->is_number())
            continue;
        const double milliseconds = at->get<double>();
        if (static_cast<double>(since.toMSecsSinceEpoch()) < milliseconds)
            return true;
    }
    return false;
}

} // namespace pindle
