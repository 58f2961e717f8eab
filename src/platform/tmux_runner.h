#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace pindle {

// What to do in the tmux pane of an agent's terminal: bring it forward, or
// type a line into it.
struct TmuxPlan
{
    QString tty;                 // "pts/N" or "ttyN"
    std::optional<QString> text; // none: focus the pane
    // The agent's process: a reply is typed only while it is in front on
    // its terminal.
    std::optional<qint64> agentPid;

    friend bool operator==(const TmuxPlan&, const TmuxPlan&) = default;
};

// Runs plans against this user's tmux servers, always with argument lists
// (never through a shell), within one deadline for the whole plan.
class TmuxRunner
{
public:
    struct Options
    {
        QString tmux;          // the program; empty: found on PATH
        QString socketFolder;  // empty: $TMUX_TMPDIR (else /tmp), then tmux-<uid>
        QString procRoot = QStringLiteral("/proc");
        std::chrono::milliseconds deadline{5000};
        // Brings the window of a process (or of its nearest windowed
        // ancestor) forward; used for the terminal of an attached client.
        std::function<bool(qint64 pid)> activate;
    };

    explicit TmuxRunner(Options options);

    // True when the pane was found and the plan carried out. A reply is not
    // typed, and false comes back, when the agent is not in front on its
    // terminal (stopped, ended, or a shell took over).
    bool run(const TmuxPlan& plan) const;

    // The tmux sockets of this user: sockets in the user's own tmux folder.
    QStringList sockets() const;
    QString socketFolder() const;

private:
    Options options_;
};

} // namespace pindle
