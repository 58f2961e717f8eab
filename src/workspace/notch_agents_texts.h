#pragma once

#include "agents/agent_center.h"
#include "agents/agent_session.h"
#include "agents/agent_usage.h"
#include "workspace/notch_workspace_data.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// What the agents tab shows, worked out from one snapshot, the tab's own
// view state and the time, so the painting only draws it. Agents' texts
// (titles, prompts, questions, commands) come from outside and are only
// ever drawn as plain text.
namespace pindle::NotchAgentsTexts {

// --- The agent note's words ---------------------------------------------------

// "Thinking…", "Needs approval", …: the word for a phase everywhere but the
// card's corner.
QString statusWord(AgentPhase phase);
// The card's corner says "Working" for thinking too.
QString cardStatusLabel(AgentPhase phase);
// The session runs on an app the user can bring forward.
bool hasApp(const AgentHost& host);
// The app's name up to " Helper"; `fallback` when the relay named none.
QString appName(const AgentHost& host, const QString& fallback);
// "59s", "1m 0s", "75m 0s": whole seconds, never below 0.
QString elapsedText(double seconds);
// The elapsed text of the session's turn at `now`, frozen at its last
// update once it rests; nothing without a turn.
std::optional<QString> elapsed(const AgentSession& session, const QDateTime& now);
// "3 steps", "1 step".
QString stepCount(qsizetype count);

// A seed plus the text's UTF-8 bytes, modulo 200 after every byte.
int cardTiltSeed(int seed, const QString& text);
// A session card's tilt in degrees: −1 … +0.99, fixed by the id.
double cardTilt(const QString& sessionID);

// One ruled line of an agent note.
struct NoteLine
{
    enum class Ink { paper, faint, red };
    QString symbol;
    QString text;
    Ink ink = Ink::paper;
    bool marked = false;

    friend bool operator==(const NoteLine&, const NoteLine&) = default;
};

// One row of a note's body below its title.
struct BodyRow
{
    enum class Kind {
        line,           // `line`
        options,        // a button per option (the first four)
        answerInButton, // a note button "Answer in …" that brings the app forward
        orAnswerIn,     // the quiet "or answer in …" button of a question
        permissionDetail, // what the tool would do, controls made visible
        decisions,      // Deny, Always, Allow at the trailing edge
        reply,          // the reply field
    };
    Kind kind = Kind::line;
    NoteLine line;
    QList<AgentQuestion::Option> options;
    // Options answer a permission request (decideAgent) rather than a
    // question the turn ended with (replyToAgent).
    bool optionsDecide = false;
    QString text; // the button's title, or the permission detail as shown
    bool canAlwaysAllow = false;

    friend bool operator==(const BodyRow&, const BodyRow&) = default;
};

// The rows of an open session's note below its title; at most three.
QList<BodyRow> focusRows(const AgentSession& session, const std::optional<QString>& note);
// The rows of a pending permission request; `app` when the session has one.
QList<BodyRow> permissionRows(const AgentPermissionRequest& permission, const std::optional<QString>& app);
// The title row's small print: "3 steps ·" while the turn runs with steps.
QString focusProgress(const AgentSession& session);
// The Show button's words, when the session has an app.
std::optional<QString> showTitle(const AgentSession& session);
// The reply placeholder: "Reply to Claude".
QString replyPlaceholder(const AgentSession& session);
// What the reply field sends on Return: nothing for blanks (spaces and tabs
// only), else the text as typed.
std::optional<QString> replyToSend(const QString& typed);

// --- A permission's detail, made safe to read before allowing it ----------

// The text with every line break, control character and invisible
// direction or width mark shown as a visible sign (⏎, ␛, ‹RLO›), so one
// line says everything the agent would run.
QString visibleDetail(const QString& text);
// The same, keeping line breaks as lines: for the tooltip and the unfolded
// command.
QString visibleLines(const QString& text);
// The whole command, with its line count, as its tooltip reads (plain text).
QString commandTooltip(const AgentPermissionRequest& permission);
// What the unfolded detail shows: the whole command, or the detail.
QString commandText(const AgentPermissionRequest& permission);
// How many lines the request would run (1 for a one-line detail).
int commandLines(const AgentPermissionRequest& permission);

// --- Session cards --------------------------------------------------------------

struct Card
{
    double tilt = 0;
    QString shortName;
    QString status;
    NoteLine::Ink statusInk = NoteLine::Ink::faint;
    bool statusDone = false; // green
    QString title;
    NoteLine activity;
    QString progress; // "3 steps ·", "3 steps", "·" or empty; the elapsed time follows
    QString accessibleName;

    friend bool operator==(const Card&, const Card&) = default;
};
Card card(const AgentSession& session);

// --- The tab ---------------------------------------------------------------------

// The three pieces of view state the tab keeps while it is shown.
struct ViewState
{
    std::optional<QString> focused;
    bool managing = false;
    bool showingUsage = false;

    friend bool operator==(const ViewState&, const ViewState&) = default;
};

enum class Content { usageNote, usageOffer, setup, focus, cards };

// The header's trailing controls, in order.
enum class Control { meterRow, doneUsage, connect, switcher, turnOffUsage, usage, doneManaging };

struct Tab
{
    QString title;
    QString detail;
    QList<Control> controls;
    Content content = Content::setup;
    std::optional<qsizetype> focusedIndex; // into data.agents
    QList<qsizetype> cards;                // the last three sessions
    QList<qsizetype> chips;                // the last four sessions
    bool anyConnected = false;

    friend bool operator==(const Tab&, const Tab&) = default;
};
Tab tab(const NotchWorkspaceData& data, const ViewState& state);
// The open session's index: the only one, else the one chosen.
std::optional<qsizetype> focusedIndex(const QList<AgentSession>& sessions, const std::optional<QString>& focused);
// A chip's tooltip and accessible name.
QString chipHelp(const AgentSession& session);
QString sessionAccessibleName(const AgentSession& session);

// --- The setup page ---------------------------------------------------------------

struct Tile
{
    AgentKind kind = AgentKind::claude;
    AgentCenter::Connection connection = AgentCenter::Connection::disconnected;
    QString name;
    QString status; // empty when the state has none
    enum class Button { none, connect, plus, disconnect };
    Button button = Button::none;
    QString buttonTitle;   // "Connect", or the round button's accessible name
    QString buttonTooltip;

    friend bool operator==(const Tile&, const Tile&) = default;
};
struct Setup
{
    QString title;
    QString subtitle;
    bool subtitleIsNote = false; // the watcher's note, in warm yellow
    bool compact = false;
    QList<Tile> tiles;

    friend bool operator==(const Setup&, const Setup&) = default;
};
Setup setup(const NotchWorkspaceData& data, bool isEmpty);
// "~/.claude/settings.json", …
QString hooksFile(AgentKind kind);

// --- Usage ----------------------------------------------------------------------

// claude and codex always, then the others found on this computer.
QList<AgentUsageProvider> usageProviders(const QSet<AgentUsageProvider>& found);
QString providerName(AgentUsageProvider provider);
// What is left of a window at `now`: 100 once it has reset, else 100 less
// the used share within 0…100; nothing when the share is not a number.
std::optional<double> windowLeft(const AgentUsageWindow& window, const QDateTime& now);
// "20%": halves away from zero.
QString percentText(double left);
// Why a provider without a reading has no figures.
QString usageNoteText(AgentUsageProvider provider, const NotchWorkspaceData& data);
// "9:41 PM" today, else "Tue 9 AM".
QString resetText(const QDateTime& resetsAt, const QDateTime& now, const QLocale& locale = QLocale());

struct Chip
{
    AgentUsageProvider provider = AgentUsageProvider::claude;
    QString value;   // "20%" or "–"
    double left = 0; // for the gauge
    bool low = false;
    QString tooltip;
    QString accessibleName;

    friend bool operator==(const Chip&, const Chip&) = default;
};
QList<Chip> chips(const NotchWorkspaceData& data, const QDateTime& now);

struct UsageEntry
{
    QString title;
    double left = 0;
    QString value; // "20% left"
    bool low = false;
    QString resets; // "· resets 9:41 PM", or empty

    friend bool operator==(const UsageEntry&, const UsageEntry&) = default;
};
struct UsageRow
{
    AgentUsageProvider provider = AgentUsageProvider::claude;
    QString name;
    QList<UsageEntry> entries; // the first two windows
    QString note;              // without a reading

    friend bool operator==(const UsageRow&, const UsageRow&) = default;
};
struct UsageNote
{
    bool heading = false; // "What's left of your limits"
    QList<UsageRow> rows;

    friend bool operator==(const UsageNote&, const UsageNote&) = default;
};
UsageNote usageNote(const NotchWorkspaceData& data, const QDateTime& now);
// The offer's explanation, or the watcher's note.
QString offerText(const NotchWorkspaceData& data);

} // namespace pindle::NotchAgentsTexts
