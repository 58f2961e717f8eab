#pragma once

#include "platform/case_names.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pindle {

// Where a usage reading comes from.
enum class AgentUsageProvider { claude, codex, cursor, copilot, antigravity };

template <>
struct CaseNames<AgentUsageProvider>
{
    static constexpr std::array<const char*, 5> names{"claude", "codex", "cursor", "copilot", "antigravity"};
};

inline size_t qHash(AgentUsageProvider provider, size_t seed = 0) noexcept
{
    return qHash(caseName(provider), seed);
}

// One limit window of an agent's usage.
struct AgentUsageWindow
{
    int minutes = 0;          // always above 0 in a reading
    double usedPercent = 0;   // as the source says: not clamped
    std::optional<QDateTime> resetsAt;
    std::optional<QString> label; // the title, when the source names the window

    friend bool operator==(const AgentUsageWindow&, const AgentUsageWindow&) = default;

    // "5 h", "3 days", "Week", "Month", or the label.
    QString title() const;
};

// A provider's windows, shortest first; never empty.
struct AgentUsageReading
{
    QList<AgentUsageWindow> windows;

    friend bool operator==(const AgentUsageReading&, const AgentUsageReading&) = default;

    // The smallest share left over all windows, in percent (0…100); a window
    // whose reset time has passed counts as full again.
    double lowestRemaining(const QDateTime& now) const;
};

// Readers of the agents' usage limits. None of them reports an error:
// anything missing, unreadable or of the wrong type gives no window or no
// reading.
namespace AgentUsage {

// How much of each Codex log's end and how many logs a refresh looks at.
inline constexpr qint64 codexTailBytes = 262'144;
inline constexpr int codexLogCount = 5;

// A window from a limit object: the percent key must be a number, and with
// readMinutes, "window_minutes" too; minutes must end up above 0.
std::optional<AgentUsageWindow> parseWindow(const nlohmann::json* value, int defaultMinutes, bool readMinutes,
                                            const char* percentKey);
// The present windows sorted by length (stable); nothing when none is left.
std::optional<AgentUsageReading> makeReading(const QList<std::optional<AgentUsageWindow>>& windows);

// From the "rate_limits" object of Claude Code's status line.
std::optional<AgentUsageReading> claudeReading(const nlohmann::json& rateLimits);
// From the newest Codex session logs under home/.codex/sessions.
std::optional<AgentUsageReading> codexReading(const QString& home, qint64 tailBytes = codexTailBytes,
                                              int logCount = codexLogCount);
// The last line of a log tail that holds rate limits giving a reading.
std::optional<AgentUsageReading> codexReadingFromTail(const QByteArray& tail);

bool isProviderPresent(AgentUsageProvider provider, const QString& home);

// Paths sorted by their last component, larger first (stable): date-named
// folders and logs come newest first.
QStringList sortedByNameDescending(QStringList paths);
// The paths of a folder's entries, hidden ones too, newest name first; a
// folder that cannot be listed gives none.
QStringList listedByNameDescending(const QString& folder);

// The last byteCount bytes of a file (all of a shorter one); nothing when it
// cannot be opened or read.
std::optional<QByteArray> readFileTail(const QString& path, qint64 byteCount);

} // namespace AgentUsage

} // namespace pindle
