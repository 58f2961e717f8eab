#pragma once

// Connecting a coding agent to Pindle by editing the agent's own hook file:
// one entry per followed event runs this executable in relay mode. Only
// entries whose command ends with "# pindle" are ever replaced or removed;
// every other key and value is kept, the file is rewritten whole (pretty,
// keys sorted) and atomically at its real location, and its first change
// keeps the user's bytes in a one-time backup beside it. Also Claude Code's
// chained status line, which feeds the usage relay. Stateless; main thread.

#include "agents/agent_kind.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pindle::AgentHookInstaller {

enum class Failure {
    agentNotFound,  // installing, and the agent's folder does not exist
    invalidFile,    // the file is not a JSON object, or holds a value of the wrong type where ours go
    unreadableFile, // the file exists but cannot be read (also a pipe or device where the file goes)
    writeFailed,    // writing the file, its backup or the Codex script failed, or the file kept changing
    readOnlyFile,   // the file would change, but the user may not write it
};

struct Error
{
    Failure failure;
    QString reason; // for writeFailed: the system's reason

    friend bool operator==(const Error&, const Error&) = default;
};

// None on success.
using Outcome = std::optional<Error>;

struct EventRecord
{
    const char* name;
    bool matcher;
    int timeout; // seconds
};

// The events each agent's entries follow, in the order they are added.
const std::vector<EventRecord>& events(AgentKind kind);

// The hook file and the folder that must exist, relative to the home folder.
QString hookFileRelativePath(AgentKind kind);
QString agentFolderRelativePath(AgentKind kind);
QString hookFilePath(AgentKind kind, const QString& home);
bool agentFolderExists(AgentKind kind, const QString& home);
// Codex's hook script beside its hook file; none for the other agents.
std::optional<QString> codexScriptPath(AgentKind kind, const QString& home);

// What tells one state of a file from another besides its bytes.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Reading a hook file: its bytes and stamp, none when there is no file, or
// unreadable. Never waits: a pipe or device where the file goes is unreadable.
struct ReadResult
{
    std::optional<QByteArray> data;
    std::optional<FileStamp> stamp;
    bool unreadable = false;
};
ReadResult readHookFile(const QString& path);

// Called just before a changed file replaces the one that was read, when an
// agent or the user could still edit it; tests make such edits here.
inline std::function<void(const QString& path)> beforeReplacing;

// Whether every event of the kind carries one of our entries.
bool isHooked(const std::optional<QByteArray>& data, AgentKind kind);
// The executables our commands (and status line) in a file's content name.
QSet<QString> installedExecutables(const std::optional<QByteArray>& data);
// The executable named in the text of the Codex hook script.
std::optional<QString> scriptExecutable(const QString& text);

// Between single quotes, each inner single quote written as '\''.
QString shellQuoted(const QString& text);
QString hookCommand(const QString& executable, AgentKind kind, const std::optional<QString>& script);
QString codexScriptText(const QString& executable);

// The file's content without our entries: the object, or invalidFile.
std::variant<nlohmann::json, Failure> strippingOurEntries(const std::optional<QByteArray>& data);
// The entry without our handlers, or none when nothing of it is left.
std::optional<nlohmann::json> strippedEntry(const nlohmann::json& entry);
// The new file content with our entries for the kind.
std::variant<QByteArray, Failure> updatedHooks(const std::optional<QByteArray>& data, AgentKind kind,
                                               const QString& executable, const std::optional<QString>& script);
// Pretty-printed, keys sorted, slashes as they are, one trailing line feed.
QByteArray serialize(const nlohmann::json& root);

// Writes the new bytes over the file that was read as `old` (no data: there
// was no file). Nothing happens when the bytes are equal; the first change of
// an existing file keeps the old bytes as "<file>.pindle-backup" (owner-only,
// never overwritten). The file is replaced atomically at the end of its
// links, keeping its mode (a new file is owner-only), and only while it is
// still the file that was read: an edit made since then is never undone
// (writeFailed).
Outcome writeWithBackup(const QByteArray& newData, const ReadResult& old, const QString& path);

Outcome install(AgentKind kind, const QString& home, const QString& executable);
Outcome remove(AgentKind kind, const QString& home);

// The status line of Claude Code that passes its input to the usage relay
// and then runs the user's own status line.
Outcome setUsageStatusLine(bool on, const QString& home, const QString& executable);
bool hasUsageStatusLine(const std::optional<QByteArray>& data);
std::variant<QByteArray, Failure> addingStatusLine(const std::optional<QByteArray>& data, const QString& executable);
std::variant<QByteArray, Failure> removingStatusLine(const std::optional<QByteArray>& data);
QString statusLineCommand(const QString& executable, const std::optional<QString>& previous);
// The user's command carried inside one of ours, or none.
std::optional<QString> chainedStatusLine(const QString& command);

} // namespace pindle::AgentHookInstaller
