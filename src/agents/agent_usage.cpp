/*
 * Reads usage limits from agents' JSON and from session logs on disk, and reduces them to a list
 * of time windows sorted by length. The log path runs from codexReading, which picks recent logs
 * by name, through readFileTail and codexReadingFromTail to parseWindow and makeReading.
 * parseWindow drops a window that lacks a usable percentage or length, and makeReading gives
 * nothing when no window is left, so a reading that comes out of it has at least one. No state is
 * kept between calls, so each one looks at the disk anew.
 */
#include "agents/agent_usage.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace pindle {

using Json = nlohmann::json;

// A label wins over the length. Below a day the length is cut to whole hours, with 1 as the least:
// 300 minutes give "5 h" and 30 give "1 h". 4320 minutes give "3 days", and from 40320, which is
// 28 days, it is "Month".
QString AgentUsageWindow::title() const
{
    if (label)
        return *label;
    if (minutes <= 1439)
        return QString::number(std::max(1, minutes / 60)) + QStringLiteral(" h");
    if (minutes == 10080)
        return QStringLiteral("Week");
    if (minutes < 40320)
        return QString::number(minutes / 1440) + QStringLiteral(" days");
    return QStringLiteral("Month");
}

// usedPercent is stored as the source gave it, so the clamp belongs here: 130 used leaves 0, not
// -30. With windows at 40 and 75 used the result is 25, unless the second has already reset, which
// makes it 60.
double AgentUsageReading::lowestRemaining(const QDateTime& now) const
{
    double lowest = 100;
    for (const AgentUsageWindow& window : windows) {
        const double left = (window.resetsAt && *window.resetsAt <= now)
                                ? 100.0
                                : std::clamp(100.0 - window.usedPercent, 0.0, 100.0);
        lowest = std::min(lowest, left);
    }
    return lowest;
}

namespace AgentUsage {

namespace {

// JSON numbers and booleans count as numbers, as the agents' own readers take them.
std::optional<double> number(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Whether the line has the quoted key followed by an object, as any line
// whose rate limits can give a reading has; other lines are never parsed.
bool holdsLimitsObject(QByteArrayView line)
{
    static const QByteArrayView key("\"rate_limits\"");
    qsizetype from = 0;
    while (from < line.size()) {
        const void* found = ::memmem(line.data() + from, size_t(line.size() - from), key.data(), size_t(key.size()));
        if (!found)
            return false;
        qsizetype at = static_cast<const char*>(found) - line.data() + key.size();
        const auto skipSpace = [&] {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n'))
                ++at;
        };
        skipSpace();
        if (at < line.size() && line[at] == ':') {
            ++at;
            skipSpace();
            if (at < line.size() && line[at] == '{')
                return true;
        }
        // Go on after this occurrence: the key may stand first with null or inside a text, and
        // with an object later in the same line.
        from = at;
    }
    return false;
}

} // namespace

// The percentage is required, the reset time is not: a missing or unusable "resets_at" still gives
// a window, just without a reset. defaultMinutes counts only when readMinutes is false; otherwise
// a missing length rejects the window.
std::optional<AgentUsageWindow> parseWindow(const Json* value, int defaultMinutes, bool readMinutes,
                                            const char* percentKey)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Json* percent = member(*value, percentKey);
    const std::optional<double> used = percent ? number(*percent) : std::nullopt;
    if (!used)
        return std::nullopt;
    AgentUsageWindow window;
    window.usedPercent = *used;
    window.minutes = defaultMinutes;
    if (readMinutes) {
        const Json* minutes = member(*value, "window_minutes");
        const std::optional<double> count = minutes ? number(*minutes) : std::nullopt;
        // The bound comes before the cast because a double too large for an int has no defined
        // conversion. A fraction such as 0.5 passes here, becomes 0 and is rejected by the check
        // on minutes below.
        if (!count || !(*count > 0 && *count < 1e9))
            return std::nullopt;
        window.minutes = static_cast<int>(*count);
    }
    if (window.minutes <= 0)
        return std::nullopt;
    if (const Json* resets = member(*value, "resets_at")) {
        // The value is in seconds since the epoch. Below 1e13 the product with 1000 stays under
        // 1e16, which fits a qint64.
        if (const std::optional<double> seconds = number(*resets); seconds && std::abs(*seconds) < 1e13)
            window.resetsAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*seconds * 1000), Qt::UTC);
    }
    return window;
}

std::optional<AgentUsageReading> makeReading(const QList<std::optional<AgentUsageWindow>>& windows)
{
    AgentUsageReading reading;
    for (const auto& window : windows) {
        if (window)
            reading.windows.append(*window);
    }
    if (reading.windows.isEmpty())
        return std::nullopt;
    std::stable_sort(reading.windows.begin(), reading.windows.end(),
                     [](const AgentUsageWindow& a, const AgentUsageWindow& b) { return a.minutes < b.minutes; });
    return reading;
}

std::optional<AgentUsageReading> claudeReading(const Json& rateLimits)
{
    // These limits carry no length of their own that is read here, so it follows from the key: 300
    // minutes are five hours, 10080 are seven days.
    return makeReading({parseWindow(member(rateLimits, "five_hour"), 300, false, "used_percentage"),
                        parseWindow(member(rateLimits, "seven_day"), 10080, false, "used_percentage")});
}

// Walks the lines from the end so that the latest usable record wins. The cheap text search comes
// before the parse, since most of the work would otherwise go into unrelated lines. A tail often
// starts in the middle of a line; that fragment fails to parse, becomes a discarded value without
// members and is skipped.
std::optional<AgentUsageReading> codexReadingFromTail(const QByteArray& tail)
{
    qsizetype end = tail.size();
    while (end > 0) {
        const qsizetype lineFeed = end > 0 ? tail.lastIndexOf('\n', end - 1) : -1;
        const qsizetype begin = lineFeed + 1;
        const QByteArrayView line(tail.constData() + begin, end - begin);
        // The next line ends before this line feed. At the first line there is none, and 0 ends
        // the loop.
        end = lineFeed < 0 ? 0 : lineFeed;
        if (line.isEmpty() || !holdsLimitsObject(line))
            continue;
        const Json record = Json::parse(line.begin(), line.end(), nullptr, false);
        const Json* payload = member(record, "payload");
        const Json* limits = payload ? member(*payload, "rate_limits") : nullptr;
        if (!limits || !limits->is_object())
            continue;
        if (auto reading = makeReading({parseWindow(member(*limits, "primary"), 0, true, "used_percent"),
                                        parseWindow(member(*limits, "secondary"), 0, true, "used_percent")}))
            return reading;
    }
    return std::nullopt;
}

// Descends three folder levels and keeps the three highest names at each, so at most 3, 9 and then
// 27 folders are listed. Names stand in for age, and no modification time is read. A plain file
// among the entries does no harm, as listing it gives nothing.
std::optional<AgentUsageReading> codexReading(const QString& home, qint64 tailBytes, int logCount)
{
    QStringList folders{home + QStringLiteral("/.codex/sessions")};
    for (int level = 0; level < 3; ++level) {
        QStringList next;
        for (const QString& folder : std::as_const(folders))
            next += listedByNameDescending(folder).mid(0, 3);
        folders = next;
    }
    QStringList logs;
    for (const QString& folder : std::as_const(folders)) {
        for (const QString& entry : listedByNameDescending(folder)) {
            if (entry.endsWith(QLatin1String(".jsonl")) && QFileInfo(entry).suffix() == QLatin1String("jsonl"))
                logs.append(entry);
        }
    }
    // Logs without a reading use up logCount too, which bounds the number of files opened.
    for (const QString& log : logs.mid(0, logCount)) {
        const std::optional<QByteArray> tail = readFileTail(log, tailBytes);
        if (!tail)
            continue;
        if (auto reading = codexReadingFromTail(*tail))
            return reading;
    }
    return std::nullopt;
}

bool isProviderPresent(AgentUsageProvider provider, const QString& home)
{
    switch (provider) {
    case AgentUsageProvider::claude:
        return QFileInfo(home + QStringLiteral("/.claude")).isDir();
    case AgentUsageProvider::codex:
        return QFileInfo(home + QStringLiteral("/.codex")).isDir();
    case AgentUsageProvider::cursor:
        return false;
    case AgentUsageProvider::copilot:
        return QFileInfo::exists(home + QStringLiteral("/.config/github-copilot"));
    case AgentUsageProvider::antigravity:
        return QFileInfo::exists(home + QStringLiteral("/.gemini/antigravity/daemon"));
    }
    return false;
}

// The comparison goes by character code, so it matches date order only where numbers are padded
// with zeros: "10" comes before "09", but "9" would come before "10". The folder part of a path
// plays no role.
QStringList sortedByNameDescending(QStringList paths)
{
    const auto name = [](const QString& path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return QStringView(path).mid(slash + 1);
    };
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const QString& a, const QString& b) { return name(a).compare(name(b)) > 0; });
    return paths;
}

QStringList listedByNameDescending(const QString& folder)
{
    QStringList entries;
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return entries;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.append(folder + u'/' + QFile::decodeName(entry->d_name));
    }
    ::closedir(directory);
    return sortedByNameDescending(std::move(entries));
}

std::optional<QByteArray> readFileTail(const QString& path, qint64 byteCount)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0)
        size = 0;
    // A file of 300000 bytes with a byteCount of 262144 is read from offset 37856; a shorter one
    // from 0.
    const off_t start = size > byteCount ? size - byteCount : 0;
    ::lseek(fd, start, SEEK_SET);
    QByteArray data;
    // Read what is there now; a log that grows meanwhile is cut at its size.
    data.resize(static_cast<qsizetype>(size - start));
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t count = ::read(fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        // The file got shorter after its size was taken. What was read so far is kept, and the
        // resize below cuts off the unfilled rest.
        if (count == 0)
            break;
        filled += count;
    }
    data.resize(filled);
    ::close(fd);
    return data;
}

} // namespace AgentUsage

} // namespace pindle
