/*
 * Puts the app's hook entries into the JSON settings files of four agents, takes them out again,
 * and does the same for a usage command in Claude's status line. The commands it builds end in a
 * shared marker, and that marker with a flag is how later calls tell them from the user's own.
 * Pure functions turn old file content into new; install, remove and setUsageStatusLine pass them
 * to one edit routine that reads the file, applies the change, keeps a backup and replaces the
 * file by rename. If the file changes in between, the edit starts over from the new content.
 */
#include "agents/agent_hook_installer.h"

#include "agents/agent_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle::AgentHookInstaller {

using nlohmann::json;

namespace {

// A larger file is reported as unreadable by readHookFile rather than loaded, and so is never
// edited.
constexpr qint64 largestHookFile = 64 * 1024 * 1024;
// To the shell this is a trailing comment, so it has no effect when the command runs. It has to
// stay the very last text of a command, because isOurs looks for it at the end.
const QString marker = QStringLiteral("# pindle");
const QString hookFlag = QStringLiteral("--agent-hook");
const QString usageFlag = QStringLiteral("--agent-usage");
// statusLineCommand writes this text and chainedStatusLine searches for it. If it changed, the
// user's earlier command could no longer be recovered from status lines already installed.
const QString chainPiece = QStringLiteral("; printf '%s' \"$I\" | sh -c ");

// The marker alone is not enough: hook commands and the status line command share it, and the flag
// tells the two apart, so that removing one leaves the other.
bool isOurs(const QString& command, const QString& flag)
{
    return command.endsWith(marker) && command.contains(flag);
}

// Gives an empty string for a value of the wrong shape, which isOurs then turns down, so callers
// need no check of their own.
QString commandOf(const json& object)
{
    if (!object.is_object())
        return {};
    const auto found = object.find("command");
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// An empty array passes too.
bool isArrayOfObjects(const json& value)
{
    if (!value.is_array())
        return false;
    for (const json& element : value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

// An entry is ours when its own command is, or a handler in its "hooks" is.
bool isOurEntry(const json& entry)
{
    if (isOurs(commandOf(entry), hookFlag))
        return true;
    const auto handlers = entry.find("hooks");
    if (handlers == entry.end() || !handlers->is_array())
        return false;
    for (const json& handler : *handlers) {
        if (isOurs(commandOf(handler), hookFlag))
            return true;
    }
    return false;
}

// A missing file and an empty one both count as an empty object, so an install can start from
// nothing. No value means content that parseAgentJsonObject did not accept, which callers must not
// overwrite.
std::optional<json> parse(const std::optional<QByteArray>& data)
{
    if (!data || data->isEmpty())
        return json::object();
    return parseAgentJsonObject(std::string_view(data->constData(), static_cast<size_t>(data->size())));
}

const char* groupKey(AgentKind kind)
{
    return kind == AgentKind::antigravity ? "pindle" : "hooks";
}

// Values we would replace or add beside must have the shape we expect;
// anything else is the user's, and the file is left alone.
bool hasExpectedShapes(const json& root, AgentKind kind)
{
    const auto group = root.find(groupKey(kind));
    if (group == root.end())
        return true;
    if (!group->is_object())
        return false;
    if (kind == AgentKind::antigravity)
        return true; // the whole group is ours
    for (const EventRecord& event : events(kind)) {
        const auto value = group->find(event.name);
        if (value != group->end() && !isArrayOfObjects(*value))
            return false;
    }
    return true;
}


// Finds the path between A=' and '; [ -x and undoes what shellQuoted did: A='/opt/it'\''s/app'; [
// -x gives /opt/it's/app. The text searched for must match what hookCommand, codexScriptText and
// statusLineCommand write. Codex's hook command assigns S instead of A, so its executable is found
// in the script's text, not in the hook file.
std::optional<QString> executableInCommand(const QString& text)
{
    const qsizetype start = text.indexOf(QStringLiteral("A='"));
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + 3;
    const qsizetype end = text.indexOf(QStringLiteral("'; [ -x"), from);
    if (end < 0)
        return std::nullopt;
    QString path = text.mid(from, end - from);
    path.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
    return path;
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One write may take fewer bytes than asked, so it goes on from where the last one ended. An
// interrupted call is repeated, and a result of zero counts as failure, which keeps the loop from
// spinning. The caller reads errno afterwards.
bool writeAll(int fd, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 1)
            return false;
        done += written;
    }
    return true;
}

// The file at the end of the path's links; for a path that does not exist
// yet, the path in its folder's real location.
std::optional<QByteArray> resolvedTarget(const QByteArray& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    struct stat info{};
    if (::lstat(path.constData(), &info) == 0)
        return std::nullopt; // a link that leads nowhere
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    if (!::realpath(folder.constData(), resolved))
        return std::nullopt;
    QByteArray target(resolved);
    if (!target.endsWith('/'))
        target += '/';
    return target + path.mid(slash + 1);
}

// Replaces the file as a whole: a temporary file beside it with the mode the
// replaced file had (owner-only for a new one), flushed, then renamed over it.
// When given, stillAsRead is asked last, just before the rename: when it
// says no, nothing is replaced and `changed` is set.
Outcome writeAtomically(const QString& path, const QByteArray& data, bool followLinks,
                        const std::function<bool()>& stillAsRead = {}, bool* changed = nullptr)
{
    // The path is made absolute so that it has a slash to split the folder from the name at.
    const QByteArray native = nativePath(QFileInfo(path).absoluteFilePath());
    QByteArray target = native;
    if (followLinks) {
        const auto resolved = resolvedTarget(native);
        if (!resolved)
            return Error{Failure::writeFailed, errnoText(ENOENT)};
        target = *resolved;
    }
    mode_t mode = 0600;
    struct stat info{};
    if (::stat(target.constData(), &info) == 0 && S_ISREG(info.st_mode))
        mode = info.st_mode & 07777;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : target.left(slash);
    // For /home/u/.codex/hooks.json this makes /home/u/.codex/.hooks.json.pindle-XXXXXX. The
    // temporary file has to be in the target's own folder because rename cannot cross file
    // systems. mkostemp fills in the X's in place, so from here on pattern holds the real name.
    QByteArray pattern = folder + "/." + target.mid(slash + 1) + ".pindle-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Error{Failure::writeFailed, errnoText(errno)};
    // The content is flushed before the rename; otherwise a crash could leave the name pointing at
    // a file whose data never reached the disk.
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    // Saved before close, which may overwrite errno. Below, close's own errno is reported only
    // when the writing itself had succeeded.
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        const int reported = written ? errno : error;
        ::unlink(pattern.constData());
        return Error{Failure::writeFailed, errnoText(reported)};
    }
    if (stillAsRead && !stillAsRead()) {
        ::unlink(pattern.constData());
        if (changed)
            *changed = true;
        return Error{Failure::writeFailed, QStringLiteral("the file changed while it was being edited")};
    }
    if (::rename(pattern.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(pattern.constData());
        return Error{Failure::writeFailed, errnoText(renameError)};
    }
    // Flushing the folder makes the rename itself last through a crash. The file is already
    // replaced by now, so a failure here is not reported.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

// A file that exists and that the user may not write (no write permission
// at all, or none for this user): a file made read-only on purpose.
bool isReadOnly(const QString& path)
{
    // Replacing by rename needs write permission on the folder only, so the file's own mode would
    // not stop it; this question has to be asked separately. The mode bits are looked at as well
    // because for root the access check succeeds even when no write bit is set. A missing file is
    // not read-only.
    const QByteArray native = nativePath(path);
    struct stat info{};
    if (::stat(native.constData(), &info) != 0)
        return false;
    return (info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0;
}

// Compares the bytes as well as the stamp, since a rewrite of equal length can fall within the
// time stamp's resolution. A file that was missing at first and exists now also counts as changed.
bool stillAsRead(const ReadResult& read, const QString& path)
{
    const ReadResult now = readHookFile(path);
    return now.unreadable == read.unreadable && now.stamp == read.stamp && now.data == read.data;
}

// Cursor's entries are written without the "type" member; the other agents' have it.
json handler(const QString& command, int timeout, bool typed)
{
    json object{{"command", command.toStdString()}, {"timeout", timeout}};
    if (typed)
        object["type"] = "command";
    return object;
}

} // namespace

// These tables decide both what updatedHooks writes and what isHooked asks for. Adding an event
// here makes isHooked answer false for existing installations until they are installed again. The
// middle value asks for a matcher and is read for Claude only; for Antigravity, updatedHooks picks
// matchers by event name.
const std::vector<EventRecord>& events(AgentKind kind)
{
    static const std::vector<EventRecord> claude{
        {"SessionStart", false, 10}, {"UserPromptSubmit", false, 10}, {"PreToolUse", true, 10},
        {"PostToolUse", true, 10},   {"PermissionRequest", true, 86400}, {"Stop", false, 10},
        {"Notification", false, 10}, {"SessionEnd", false, 10},
    };
    static const std::vector<EventRecord> codex{
        {"SessionStart", false, 10}, {"UserPromptSubmit", false, 10}, {"PreToolUse", false, 10},
        {"PostToolUse", false, 10},  {"PermissionRequest", false, 86400}, {"Stop", false, 10},
    };
    static const std::vector<EventRecord> cursor{
        {"beforeSubmitPrompt", false, 10}, {"postToolUse", false, 10}, {"postToolUseFailure", false, 10},
        {"sessionEnd", false, 10},         {"sessionStart", false, 10}, {"stop", false, 10},
    };
    static const std::vector<EventRecord> antigravity{
        {"SessionStart", false, 10}, {"PreInvocation", false, 10}, {"PreToolUse", true, 10},
        {"PostToolUse", true, 10},   {"Stop", false, 10},
    };
    switch (kind) {
    case AgentKind::claude:
        return claude;
    case AgentKind::codex:
        return codex;
    case AgentKind::cursor:
        return cursor;
    case AgentKind::antigravity:
        return antigravity;
    }
    return claude;
}

QString hookFileRelativePath(AgentKind kind)
{
    switch (kind) {
    case AgentKind::claude:
        return QStringLiteral(".claude/settings.json");
    case AgentKind::codex:
        return QStringLiteral(".codex/hooks.json");
    case AgentKind::cursor:
        return QStringLiteral(".cursor/hooks.json");
    case AgentKind::antigravity:
        return QStringLiteral(".gemini/config/hooks.json");
    }
    return {};
}

QString agentFolderRelativePath(AgentKind kind)
{
    const QString file = hookFileRelativePath(kind);
    return file.left(file.lastIndexOf(QLatin1Char('/')));
}

QString hookFilePath(AgentKind kind, const QString& home)
{
    return home + QLatin1Char('/') + hookFileRelativePath(kind);
}

bool agentFolderExists(AgentKind kind, const QString& home)
{
    return QFileInfo(home + QLatin1Char('/') + agentFolderRelativePath(kind)).isDir();
}

// Only Codex's hooks run through a script; the other agents' commands name the executable
// directly.
std::optional<QString> codexScriptPath(AgentKind kind, const QString& home)
{
    if (kind != AgentKind::codex)
        return std::nullopt;
    return home + QStringLiteral("/.codex/pindle-hook.sh");
}

// Has three outcomes that callers must keep apart: data, for a file read in full; neither data nor
// the unreadable mark, for a missing file, which may be created; and unreadable, for something
// that exists but must be left alone.
ReadResult readHookFile(const QString& path)
{
    ReadResult result;
    const QByteArray native = nativePath(path);
    // Not blocking: opening a pipe waits for a writer, and some devices wait too.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info{};
    if (fd < 0) {
        // A name that exists but cannot be opened is unreadable; no name at
        // all (a dangling link counts as a name) is a missing file.
        result.unreadable = ::lstat(native.constData(), &info) == 0;
        return result;
    }
    QByteArray data;
    // The checks are made on the open descriptor rather than on the path, so they hold for the
    // very file that is read next, even if the name is pointed elsewhere meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largestHookFile;
    if (ok) {
        data.resize(static_cast<qsizetype>(info.st_size));
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // If the file shrank after its size was taken, the read ends early. It is then reported as
        // unreadable, as half a file must not become the base of an edit.
        ok = done == data.size();
    }
    ::close(fd);
    if (!ok) {
        result.unreadable = true;
        return result;
    }
    result.data = std::move(data);
    // Device and inode show that the file was replaced by another one, even if size and time
    // agree.
    result.stamp = FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                             qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
    return result;
}

// True only when each event in the agent's table has at least one entry of ours; a partial
// installation counts as not hooked. It does not look at which executable the entries run;
// installedExecutables answers that.
bool isHooked(const std::optional<QByteArray>& data, AgentKind kind)
{
    const std::optional<json> root = parse(data);
    if (!root)
        return false;
    const auto group = root->find(groupKey(kind));
    if (group == root->end() || !group->is_object())
        return false;
    for (const EventRecord& event : events(kind)) {
        const auto value = group->find(event.name);
        if (value == group->end() || !isArrayOfObjects(*value))
            return false;
        if (std::none_of(value->begin(), value->end(), [](const json& entry) { return isOurEntry(entry); }))
            return false;
    }
    return true;
}

// Collects the commands from the status line, from entries and from the handlers inside entries,
// then keeps the paths named by our own. It looks in both groups, so it needs no agent kind.
// Content that cannot be parsed gives an empty set.
QSet<QString> installedExecutables(const std::optional<QByteArray>& data)
{
    QSet<QString> paths;
    const std::optional<json> root = parse(data);
    if (!root)
        return paths;
    QStringList candidates;
    if (const auto status = root->find("statusLine"); status != root->end())
        candidates.append(commandOf(*status));
    for (const char* group : {"hooks", "pindle"}) {
        const auto found = root->find(group);
        if (found == root->end() || !found->is_object())
            continue;
        for (const json& value : *found) {
            if (!isArrayOfObjects(value))
                continue;
            for (const json& entry : value) {
                candidates.append(commandOf(entry));
                const auto handlers = entry.find("hooks");
                if (handlers == entry.end() || !handlers->is_array())
                    continue;
                for (const json& handler : *handlers)
                    candidates.append(commandOf(handler));
            }
        }
    }
    for (const QString& command : std::as_const(candidates)) {
        // Unlike in isOurs, either flag will do, because hook and status line commands both name
        // an executable.
        if (!command.endsWith(marker) || !(command.contains(hookFlag) || command.contains(usageFlag)))
            continue;
        if (auto path = executableInCommand(command))
            paths.insert(*path);
    }
    return paths;
}

std::optional<QString> scriptExecutable(const QString& text)
{
    return executableInCommand(text);
}

// A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Nothing else is special to the shell
// in there, so spaces and dollar signs pass through unchanged.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// When the executable is there, exec replaces the shell and the hook's exit status is the app's
// own. When it is gone, the command falls through to exit 0, so the agent sees a hook that
// succeeded without output.
QString hookCommand(const QString& executable, AgentKind kind, const std::optional<QString>& script)
{
    // Codex's command depends on the script's path only, so it stays the same when the executable
    // moves; just the script is rewritten. The script is handed to /bin/sh and therefore has to be
    // readable, not executable, which fits the owner-only mode a new file gets.
    if (kind == AgentKind::codex) {
        return QStringLiteral("S=") + shellQuoted(script.value_or(QString()))
               + QStringLiteral("; [ -r \"$S\" ] && exec /bin/sh \"$S\" ") + hookFlag + QLatin1Char(' ')
               + caseName(kind) + QStringLiteral("; exit 0 ") + marker;
    }
    return QStringLiteral("A=") + shellQuoted(executable) + QStringLiteral("; [ -x \"$A\" ] && exec \"$A\" ") + hookFlag
           + QLatin1Char(' ') + caseName(kind) + QStringLiteral("; exit 0 ") + marker;
}

// "$@" hands on the flag and the agent's name that the hook command gave the script.
QString codexScriptText(const QString& executable)
{
    return QStringLiteral("#!/bin/sh\n"
                          "# Pindle: passes Codex's hook events to the app. Does nothing when the app is gone.\n"
                          "A=")
           + shellQuoted(executable) + QStringLiteral("; [ -x \"$A\" ] && exec \"$A\" \"$@\"; exit 0\n");
}

// Returns the entry without our handlers, or nothing when no handler is left. An entry with our
// handler and one of the user's keeps the user's, along with its matcher and other members; an
// entry with ours alone goes away.
std::optional<json> strippedEntry(const json& entry)
{
    const auto handlers = entry.is_object() ? entry.find("hooks") : entry.end();
    if (entry.is_object() && handlers != entry.end() && isArrayOfObjects(*handlers)) {
        json kept = json::array();
        for (const json& handler : *handlers) {
            if (!isOurs(commandOf(handler), hookFlag))
                kept.push_back(handler);
        }
        // Asked before the test for an empty list: a user's entry whose handler list was empty
        // from the start lost nothing here and must be kept.
        if (kept.size() == handlers->size())
            return entry;
        if (kept.empty())
            return std::nullopt;
        json result = entry;
        result["hooks"] = std::move(kept);
        return result;
    }
    // Reached by entries without a list of handlers, such as Cursor's, which carry the command
    // themselves.
    if (isOurs(commandOf(entry), hookFlag))
        return std::nullopt;
    return entry;
}

namespace {

// Takes our entries out of a parsed file, in place.
void stripOurEntries(json& root)
{
    // This group is erased as a whole, but only if at least one entry in it runs our hook command.
    // The agent kind plays no part, so both layouts are cleaned whichever agent the file belongs
    // to.
    if (const auto group = root.find("pindle"); group != root.end() && group->is_object()) {
        bool ours = false;
        for (const json& value : *group) {
            if (isArrayOfObjects(value) && std::any_of(value.begin(), value.end(), isOurEntry))
                ours = true;
        }
        if (ours)
            root.erase("pindle");
    }
    const auto hooks = root.find("hooks");
    if (hooks == root.end() || !hooks->is_object())
        return;
    for (auto it = hooks->begin(); it != hooks->end();) {
        // A value of another shape cannot hold entries of ours and is left as it is.
        if (!isArrayOfObjects(it.value())) {
            ++it;
            continue;
        }
        json& entries = it.value();
        json kept = json::array();
        bool changed = false;
        for (json& entry : entries) {
            std::optional<json> stripped = strippedEntry(entry);
            if (!stripped || *stripped != entry)
                changed = true;
            if (stripped)
                kept.push_back(std::move(*stripped));
        }
        // An event with nothing left is dropped rather than kept as an empty list. erase returns
        // the next position, so this branch must not advance the iterator again.
        if (kept.empty()) {
            it = hooks->erase(it);
            continue;
        }
        if (changed)
            entries = std::move(kept);
        ++it;
    }
    // Taking out the last event takes the group along, so no empty "hooks" object stays behind.
    if (hooks->empty())
        root.erase("hooks");
}

} // namespace

std::variant<json, Failure> strippingOurEntries(const std::optional<QByteArray>& data)
{
    std::optional<json> root = parse(data);
    if (!root)
        return Failure::invalidFile;
    stripOurEntries(*root);
    return std::move(*root);
}

// Text that is not valid UTF-8 gets replacement characters; with the library's default setting,
// dump would throw. The library keeps an object's keys sorted, so the output may order and indent
// things differently from the user's file, which editHookFile takes into account.
QByteArray serialize(const json& root)
{
    return QByteArray::fromStdString(root.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

// Shapes are checked before anything is changed, so a file with unexpected content is refused as a
// whole. Our old entries are taken out before new ones go in: installing twice still leaves one
// entry per event, and entries with an earlier executable path are replaced rather than doubled.
std::variant<QByteArray, Failure> updatedHooks(const std::optional<QByteArray>& data, AgentKind kind,
                                               const QString& executable, const std::optional<QString>& script)
{
    std::optional<json> parsed = parse(data);
    if (!parsed || !hasExpectedShapes(*parsed, kind))
        return Failure::invalidFile;
    json& root = *parsed;
    stripOurEntries(root);
    const QString command = hookCommand(executable, kind, script);

    if (kind == AgentKind::antigravity) {
        json group = json::object();
        for (const EventRecord& event : events(kind)) {
            json entry = handler(command, event.timeout, true);
            // The two tool events need their handler wrapped in an entry with a matcher; the other
            // events take the bare handler. Before a tool runs, only ask_question is matched;
            // afterwards, every tool is.
            if (QByteArray(event.name) == "PreToolUse")
                entry = json{{"hooks", json::array({entry})}, {"matcher", "ask_question"}};
            else if (QByteArray(event.name) == "PostToolUse")
                entry = json{{"hooks", json::array({entry})}, {"matcher", "*"}};
            group[event.name] = json::array({entry});
        }
        root["pindle"] = std::move(group);
        return serialize(root);
    }

    // A version already in the file is kept, whatever it is.
    if (kind == AgentKind::cursor && !root.contains("version"))
        root["version"] = 1;
    // Indexing adds a null member when there is none, and the next step turns that into an object.
    // A "hooks" member that was there with another type was already refused by hasExpectedShapes.
    // The lists below are created in the same way.
    json& hooks = root["hooks"];
    if (!hooks.is_object())
        hooks = json::object();
    for (const EventRecord& event : events(kind)) {
        json entry;
        if (kind == AgentKind::cursor) {
            entry = handler(command, event.timeout, false);
        } else {
            // For PreToolUse, Claude gets {"hooks": [{command, timeout 10, type}], "matcher":
            // "*"}, while Codex gets the same without the matcher. A Cursor entry is the handler
            // itself.
            entry = json{{"hooks", json::array({handler(command, event.timeout, true)})}};
            if (kind == AgentKind::claude && event.matcher)
                entry["matcher"] = "*";
        }
        json& list = hooks[event.name];
        if (!isArrayOfObjects(list))
            list = json::array();
        // Ours goes after the user's entries, whose order stays as it was.
        list.push_back(std::move(entry));
    }
    return serialize(root);
}

namespace {

constexpr int editAttempts = 3;

// Equal bytes end it at once, so an edit that changes nothing leaves neither a new backup nor a
// new time stamp. If the backup cannot be written, the file itself is not touched.
Outcome writeWithBackup(const QByteArray& newData, const ReadResult& old, const QString& path, bool* changed)
{
    if (old.data && *old.data == newData)
        return std::nullopt;
    if (old.data) {
        const QString backup = path + QStringLiteral(".pindle-backup");
        struct stat info{};
        // A backup is made only while none exists. Later edits would otherwise replace it with
        // content that already holds our entries, and the state from before the first edit would
        // be lost. lstat also counts a link that leads nowhere as existing.
        if (::lstat(nativePath(backup).constData(), &info) != 0) {
            if (Outcome failed = writeAtomically(backup, *old.data, false))
                return failed;
        }
    }
    // beforeReplacing, when set, runs ahead of the last comparison, so a change it makes to the
    // file is still noticed and leads to another attempt.
    return writeAtomically(path, newData, true, [&] {
        if (beforeReplacing)
            beforeReplacing(path);
        return stillAsRead(old, path);
    }, changed);
}

// The new bytes made from what the file holds, or what to answer instead
// (none: there is nothing to change).
using Change = std::function<std::variant<QByteArray, Outcome>(const std::optional<QByteArray>& old)>;

// Reads the file, makes the new bytes from it and writes them over it. When
// someone else (the agent, the user) changed the file in the meantime, the
// edit starts again from what the file holds now, a few times; their change
// is never written over. `prepare` runs once, before the first write.
Outcome editHookFile(const QString& path, const Change& change, const std::function<Outcome()>& prepare = {})
{
    bool prepared = false;
    for (int attempt = 0; attempt < editAttempts; ++attempt) {
        const ReadResult read = readHookFile(path);
        if (read.unreadable)
            return Error{Failure::unreadableFile, {}};
        // May be called once per attempt, each time with fresh content, so a change has to work
        // from its argument alone and keep nothing from an earlier call.
        std::variant<QByteArray, Outcome> made = change(read.data);
        if (const Outcome* answer = std::get_if<Outcome>(&made))
            return *answer;
        QByteArray bytes = std::get<QByteArray>(std::move(made));
        // The same content in the user's own layout is no change: the file
        // keeps its bytes rather than being sorted and reindented.
        if (read.data && *read.data != bytes && parse(read.data) == parse(bytes))
            bytes = *read.data;
        // Asked only when the bytes differ: a read-only file that already holds the right content
        // counts as success.
        if (read.data && *read.data != bytes && isReadOnly(path))
            return Error{Failure::readOnlyFile, {}};
        // Runs even when the hook file needs no change. This matters for Codex: after the
        // executable has moved, the hook file stays the same and only the script has to be written
        // again.
        if (prepare && !prepared) {
            if (Outcome failed = prepare())
                return failed;
            prepared = true;
        }
        bool changed = false;
        Outcome written = writeWithBackup(bytes, read, path, &changed);
        // Only a file that changed meanwhile leads to another round; success and other failures
        // are returned as they are.
        if (!changed)
            return written;
    }
    return Error{Failure::writeFailed, QStringLiteral("the file kept changing while it was being edited")};
}

} // namespace

Outcome writeWithBackup(const QByteArray& newData, const ReadResult& old, const QString& path)
{
    return writeWithBackup(newData, old, path, nullptr);
}

// The agent's folder has to exist already; it stands for the agent being installed and is not
// created here.
Outcome install(AgentKind kind, const QString& home, const QString& executable)
{
    if (!agentFolderExists(kind, home))
        return Error{Failure::agentNotFound, {}};
    const std::optional<QString> script = codexScriptPath(kind, home);
    const auto change = [&](const std::optional<QByteArray>& old) -> std::variant<QByteArray, Outcome> {
        auto updated = updatedHooks(old, kind, executable, script);
        if (const Failure* failure = std::get_if<Failure>(&updated))
            return Outcome(Error{*failure, {}});
        return std::get<QByteArray>(std::move(updated));
    };
    // The script the entries run is in place before they are.
    const auto writeScript = [&]() -> Outcome {
        if (!script)
            return std::nullopt;
        const QByteArray text = codexScriptText(executable).toUtf8();
        // A script that already has this text keeps its time stamp.
        if (readHookFile(*script).data == text)
            return std::nullopt;
        return writeAtomically(*script, text, true);
    };
    return editHookFile(hookFilePath(kind, home), change, writeScript);
}

// The reverse order of install: the entries go first, then the script they run. If the edit fails,
// the script stays, since entries may still call it. A missing hook file counts as success, so a
// leftover script is deleted in that case too.
Outcome remove(AgentKind kind, const QString& home)
{
    const auto change = [&](const std::optional<QByteArray>& old) -> std::variant<QByteArray, Outcome> {
        if (!old)
            return Outcome(); // no file, nothing to take out
        std::optional<json> root = parse(old);
        if (!root || !hasExpectedShapes(*root, kind))
            return Outcome(Error{Failure::invalidFile, {}});
        stripOurEntries(*root);
        return serialize(*root);
    };
    if (Outcome failed = editHookFile(hookFilePath(kind, home), change))
        return failed;
    if (const auto script = codexScriptPath(kind, home))
        ::unlink(nativePath(*script).constData());
    return std::nullopt;
}

bool hasUsageStatusLine(const std::optional<QByteArray>& data)
{
    const std::optional<json> root = parse(data);
    if (!root)
        return false;
    const auto status = root->find("statusLine");
    return status != root->end() && status->is_object() && isOurs(commandOf(*status), usageFlag);
}

QString statusLineCommand(const QString& executable, const std::optional<QString>& previous)
{
    return QStringLiteral("I=$(cat); A=") + shellQuoted(executable)
           + QStringLiteral("; [ -x \"$A\" ] && printf '%s' \"$I\" | \"$A\" ") + usageFlag
           + QStringLiteral(" claude >/dev/null 2>&1")
           + (previous ? chainPiece + shellQuoted(*previous) : QStringLiteral("; :")) + QLatin1Char(' ') + marker;
}

// Recovers the command that statusLineCommand wrapped, or nothing when the command is not ours or
// wraps none.
std::optional<QString> chainedStatusLine(const QString& command)
{
    if (!isOurs(command, usageFlag))
        return std::nullopt;
    const qsizetype found = command.indexOf(chainPiece);
    if (found < 0)
        return std::nullopt;
    QString rest = command.mid(found + chainPiece.size());
    // Cuts the marker and the space before it, 9 characters: 'date +%H' # pindle becomes 'date
    // +%H'. The outer quotes are then taken off and the inner ones unescaped, giving date +%H.
    rest.chop(marker.size() + 1);
    if (rest.size() < 2 || !rest.startsWith(QLatin1Char('\'')) || !rest.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    rest = rest.mid(1, rest.size() - 2);
    rest.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
    return rest;
}

std::variant<QByteArray, Failure> addingStatusLine(const std::optional<QByteArray>& data, const QString& executable)
{
    std::optional<json> root = parse(data);
    if (!root)
        return Failure::invalidFile;
    json status = json::object();
    if (const auto found = root->find("statusLine"); found != root->end()) {
        if (!found->is_object())
            return Failure::invalidFile;
        // Starting from a copy keeps the user's other members of the status line; only "type" and
        // "command" are set anew.
        status = *found;
    }
    std::optional<QString> previous;
    if (const auto command = status.find("command"); command != status.end() && command->is_string()) {
        const QString text = QString::fromStdString(command->get<std::string>());
        // A command of our own is unwrapped first and the user's part wrapped again. Without this,
        // each further call would nest our command one level deeper.
        previous = isOurs(text, usageFlag) ? chainedStatusLine(text) : std::optional(text);
    }
    status["type"] = "command";
    status["command"] = statusLineCommand(executable, previous).toStdString();
    (*root)["statusLine"] = std::move(status);
    return serialize(*root);
}

// Puts the user's earlier command back and leaves the other members as they are; when ours wrapped
// none, the whole status line goes. A status line that is not ours stays.
std::variant<QByteArray, Failure> removingStatusLine(const std::optional<QByteArray>& data)
{
    std::optional<json> root = parse(data);
    if (!root)
        return Failure::invalidFile;
    if (const auto found = root->find("statusLine"); found != root->end() && found->is_object()) {
        const QString command = commandOf(*found);
        if (isOurs(command, usageFlag)) {
            if (const std::optional<QString> previous = chainedStatusLine(command)) {
                (*found)["command"] = previous->toStdString();
            } else {
                root->erase("statusLine");
            }
        }
    }
    return serialize(*root);
}

Outcome setUsageStatusLine(bool on, const QString& home, const QString& executable)
{
    const auto change = [&](const std::optional<QByteArray>& old) -> std::variant<QByteArray, Outcome> {
        std::variant<QByteArray, Failure> updated;
        if (on) {
            if (!agentFolderExists(AgentKind::claude, home))
                return Outcome(Error{Failure::agentNotFound, {}});
            updated = addingStatusLine(old, executable);
        } else {
            // With no status line of ours there is nothing to do, and this counts as success. It
            // also covers a file that cannot be parsed, which switching on would refuse as
            // invalid.
            if (!old || !hasUsageStatusLine(old))
                return Outcome();
            updated = removingStatusLine(old);
        }
        if (const Failure* failure = std::get_if<Failure>(&updated))
            return Outcome(Error{*failure, {}});
        return std::get<QByteArray>(std::move(updated));
    };
    // The same file holds Claude's hooks, so both kinds of edit share one backup and the same
    // check for changes made meanwhile.
    return editHookFile(hookFilePath(AgentKind::claude, home), change);
}

} // namespace pindle::AgentHookInstaller
