/*
 * Turns agent sessions, connections and usage readings into the rows, cards, chips and texts of
 * the notch's agents tab, and draws nothing itself. tab() picks the view and its controls;
 * focusRows(), card(), setup() and usageNote() fill the views, and chips() sums up the usage. They
 * share the helpers for names, phases and remaining percentages. No state is kept between calls,
 * and the current time is passed in. A permission's detail row and tooltip go through visible(),
 * which makes hidden characters show.
 */
#include "workspace/notch_agents_texts.h"

#include "workspace/notch_agent_marks.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pindle::NotchAgentsTexts {

namespace {

using Ink = NoteLine::Ink;

const QString ellipsis = QStringLiteral("\u2026");

QString shortName(const AgentSession& session)
{
    return agentSpokenName(session.kind);
}

const AgentStep* runningStep(const AgentSession& session)
{
    // Searched from the newest step back, so the latest running one wins when several run. The
    // pointer leads into session.steps and holds as long as that list is neither changed nor
    // destroyed; it is null when no step runs.
    for (auto step = session.steps.crbegin(); step != session.steps.crend(); ++step) {
        if (step->state == AgentStep::State::running)
            return &*step;
    }
    return nullptr;
}

bool rests(AgentPhase phase)
{
    // The phases in which no turn is under way. They stop the clock in elapsed(), empty
    // focusProgress() and take the mark off a card's activity.
    return phase == AgentPhase::idle || phase == AgentPhase::done;
}

BodyRow lineRow(const QString& symbol, const QString& text, Ink ink, bool marked = false)
{
    // The row's kind is left at its default; the other row builders set theirs.
    BodyRow row;
    row.line = {symbol, text, ink, marked};
    return row;
}

BodyRow buttonRow(BodyRow::Kind kind, const QString& text)
{
    BodyRow row;
    row.kind = kind;
    row.text = text;
    return row;
}

BodyRow optionsRow(const AgentQuestion& question, bool decide)
{
    BodyRow row;
    row.kind = BodyRow::Kind::options;
    // At most four options are offered; a shorter list is taken whole. The decide flag tells an
    // answer to a permission request (true) from an answer to an ordinary question (false).
    row.options = question.options.mid(0, 4);
    row.optionsDecide = decide;
    return row;
}

QList<BodyRow> stepRows(const AgentSession& session)
{
    QList<BodyRow> rows;
    // The prompt stands in until there is a first step to show.
    if (session.steps.isEmpty() && session.prompt && !session.prompt->isEmpty())
        rows << lineRow(QStringLiteral("text.bubble"), *session.prompt, Ink::faint);
    const bool lastRuns = !session.steps.isEmpty() && session.steps.last().state == AgentStep::State::running;
    // Keeps the list at three rows at most: the last three steps when the newest one runs, else
    // the last two and the thinking line added below. With five steps, the newest done, steps four
    // and five show, then the thinking line.
    const qsizetype shown = std::min<qsizetype>(session.steps.size(), lastRuns ? 3 : 2);
    for (qsizetype i = session.steps.size() - shown; i < session.steps.size(); ++i) {
        const AgentStep& step = session.steps.at(i);
        switch (step.state) {
        case AgentStep::State::running:
            rows << lineRow(QStringLiteral("play.fill"), step.title, Ink::paper, true);
            break;
        case AgentStep::State::done:
            rows << lineRow(QStringLiteral("checkmark"), step.title, Ink::faint);
            break;
        case AgentStep::State::failed:
            rows << lineRow(QStringLiteral("xmark"), step.title, Ink::red);
            break;
        }
    }
    // Between two steps nothing runs, yet the turn goes on; this line keeps the view from looking
    // finished.
    if (!lastRuns)
        rows << lineRow(QStringLiteral("ellipsis"), statusWord(AgentPhase::thinking), Ink::paper, true);
    return rows;
}

// The names of the marks that change the direction or the width of text
// without showing themselves.
QString invisibleMarkName(char32_t c)
{
    // An empty result means the character has no short name here; visible() then tests it against
    // its wider groups and may still show it by number.
    switch (c) {
    case 0x200E: return QStringLiteral("LRM");
    case 0x200F: return QStringLiteral("RLM");
    case 0x061C: return QStringLiteral("ALM");
    case 0x202A: return QStringLiteral("LRE");
    case 0x202B: return QStringLiteral("RLE");
    case 0x202C: return QStringLiteral("PDF");
    case 0x202D: return QStringLiteral("LRO");
    case 0x202E: return QStringLiteral("RLO");
    case 0x2066: return QStringLiteral("LRI");
    case 0x2067: return QStringLiteral("RLI");
    case 0x2068: return QStringLiteral("FSI");
    case 0x2069: return QStringLiteral("PDI");
    case 0x200B: return QStringLiteral("ZWSP");
    case 0x200C: return QStringLiteral("ZWNJ");
    case 0x200D: return QStringLiteral("ZWJ");
    case 0x2060: return QStringLiteral("WJ");
    case 0xFEFF: return QStringLiteral("BOM");
    case 0x00AD: return QStringLiteral("SHY");
    default: return {};
    }
}

QString visible(const QString& text, bool keepLineBreaks)
{
    // Rewrites text so that characters which act without being seen appear as signs. A
    // right-to-left override, for example, would make a command read in another order than it is
    // stored; here it comes out as ‹RLO› and the rest keeps its order.
    QString shown;
    shown.reserve(text.size());
    // Works on whole code points, so a character stored as two UTF-16 units, such as an emoji, is
    // tested and copied as one.
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        const char32_t c = point;
        // The Unicode line and paragraph separators count as breaks too, so the line count in
        // commandLines() includes them.
        const bool lineBreak = c == U'\n' || c == 0x2028 || c == 0x2029;
        if (lineBreak) {
            // A view of one line gets a return sign in place of the break, so text after it cannot
            // pass unnoticed.
            shown += keepLineBreaks ? QStringLiteral("\n") : QStringLiteral("\u23CE");
        } else if (c == U'\t') {
            shown += QStringLiteral("\u21E5");
        } else if (c < 0x20) {
            // The control pictures: ␀ … ␟, ␛ for escape, ␍ for a carriage return.
            shown += QChar(char16_t(0x2400 + c));
        } else if (c == 0x7F) {
            // Delete has its picture at 0x2421, outside the run of pictures that the sum above
            // reaches.
            shown += QStringLiteral("\u2421");
        } else if (const QString name = invisibleMarkName(c); !name.isEmpty()) {
            // Named marks must be tested before the general format group below, which contains
            // them and would show them as bare numbers.
            shown += QStringLiteral("\u2039") + name + QStringLiteral("\u203A");
        } else if ((c >= 0x80 && c < 0xA0) || QChar::category(c) == QChar::Other_Format
                   || (c >= 0xD800 && c < 0xE000)) {
            // Four is the least number of digits: 0x9B gives ‹U+009B›, and a higher code point
            // takes as many as it needs. The upper case is for the hex letters.
            shown += QStringLiteral("\u2039U+%1\u203A").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

} // namespace

QString statusWord(AgentPhase phase)
{
    switch (phase) {
    case AgentPhase::idle: return QStringLiteral("Ready for a prompt");
    case AgentPhase::thinking: return QStringLiteral("Thinking") + ellipsis;
    case AgentPhase::working: return QStringLiteral("Working");
    case AgentPhase::needsPermission: return QStringLiteral("Needs approval");
    case AgentPhase::needsInput: return QStringLiteral("Waiting for you");
    case AgentPhase::done: return QStringLiteral("Done");
    }
    return {};
}

QString cardStatusLabel(AgentPhase phase)
{
    // A card does not tell thinking from working. The spoken name in sessionAccessibleName() uses
    // statusWord() and still does.
    return phase == AgentPhase::thinking ? QStringLiteral("Working") : statusWord(phase);
}

bool hasApp(const AgentHost& host)
{
    // Either one is enough to name the app as a place to go; the buttons and hints that point to
    // it depend on this test, not on a known name.
    return host.appPid.has_value() || host.appBundleID.has_value();
}

QString appName(const AgentHost& host, const QString& fallback)
{
    if (!host.appName)
        return fallback;
    // Helper processes carry their app's name in front: "Editor Helper (Renderer)" becomes
    // "Editor". The fallback applies when the name is missing, not when it is empty.
    const qsizetype helper = host.appName->indexOf(QLatin1String(" Helper"));
    return helper < 0 ? *host.appName : host.appName->left(helper);
}

QString elapsedText(double seconds)
{
    const double whole = std::trunc(seconds);
    // NaN, infinite and negative times count as 0. The upper bound keeps the conversion to a
    // 64-bit integer in range.
    const qint64 total = (std::isfinite(whole) && whole > 0) ? qint64(std::min(whole, 1e15)) : 0;
    if (total < 60)
        return QString::number(total) + QLatin1Char('s');
    // Minutes are not turned into hours: 125.9 seconds read "2m 5s" and 3600 read "60m 0s".
    return QString::number(total / 60) + QStringLiteral("m ") + QString::number(total % 60) + QLatin1Char('s');
}

std::optional<QString> elapsed(const AgentSession& session, const QDateTime& now)
{
    // No start time means no clock at all, which differs from the "0s" given below for a time that
    // cannot be read.
    if (!session.turnStartedAt)
        return std::nullopt;
    // A resting session is measured to its last update, so its time stands still instead of
    // growing with the clock.
    const QDateTime end = rests(session.phase) ? session.updatedAt : now;
    if (!end.isValid() || !session.turnStartedAt->isValid())
        return elapsedText(0);
    // An end before the start gives a negative span, which elapsedText() shows as 0s.
    return elapsedText(double(session.turnStartedAt->msecsTo(end)) / 1000.0);
}

QString stepCount(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}

int cardTiltSeed(int seed, const QString& text)
{
    int value = seed;
    // Adds up the UTF-8 bytes, modulo 200. "abc" from seed 0 goes 97, 195, then 294, which wraps
    // to 94. The cast keeps bytes above 127 positive where char is signed; without it the value
    // could fall below 0.
    for (const char byte : text.toUtf8())
        value = (value + int(static_cast<unsigned char>(byte))) % 200;
    return value;
}

double cardTilt(const QString& sessionID)
{
    // Maps 0 to 199 onto -1.00 to 0.99, so "abc" gives -0.06. The id alone decides, so a card
    // keeps its tilt when it is built again.
    return cardTiltSeed(0, sessionID) / 100.0 - 1.0;
}

QList<BodyRow> permissionRows(const AgentPermissionRequest& permission, const std::optional<QString>& app)
{
    // Yields one of two forms: a question with its options, or the request's detail followed by
    // decision buttons or a way to the app. Without an app the hints and buttons that lead there
    // are left out.
    QList<BodyRow> rows;
    rows << lineRow(QStringLiteral("hand.raised.fill"), permission.title, Ink::paper, true);
    // A question is settled by choosing an option, so this form has neither a detail row nor the
    // decision buttons.
    if (permission.question) {
        rows << optionsRow(*permission.question, true);
        if (app)
            rows << buttonRow(BodyRow::Kind::orAnswerIn, QStringLiteral("or answer in ") + *app);
        return rows;
    }
    rows << buttonRow(BodyRow::Kind::permissionDetail, visibleDetail(permission.detail));
    // Decision buttons need a named tool that is not itself a question. Otherwise the answer has
    // to be given in the app, if there is one.
    if (!permission.toolName.isEmpty()
        && AgentStep::kindFromToolName(permission.toolName) != AgentStep::Kind::question) {
        BodyRow decisions;
        decisions.kind = BodyRow::Kind::decisions;
        decisions.canAlwaysAllow = permission.canAlwaysAllow;
        rows << decisions;
    } else if (app) {
        rows << buttonRow(BodyRow::Kind::answerInButton, QStringLiteral("Answer in ") + *app);
    }
    return rows;
}

QList<BodyRow> focusRows(const AgentSession& session, const std::optional<QString>& note)
{
    // The agent's own name stands in when the app has none, so the hint always has something after
    // "answer in".
    const QString answerApp = appName(session.host, shortName(session));
    // An open permission goes before the phase, whatever the phase says. A note is not shown in
    // this case.
    if (session.permission)
        return permissionRows(*session.permission, hasApp(session.host) ? std::optional(answerApp) : std::nullopt);

    QList<BodyRow> rows;
    switch (session.phase) {
    case AgentPhase::needsInput:
        // With a known question the options can be offered here. A note takes the place of the
        // hint to the app, so this form keeps three rows.
        if (session.asked) {
            rows << lineRow(QStringLiteral("hand.raised.fill"), session.asked->text, Ink::paper, true);
            rows << optionsRow(*session.asked, false);
            if (note)
                rows << lineRow(QStringLiteral("doc.on.clipboard"), *note, Ink::red);
            else
                rows << lineRow(QStringLiteral("arrow.up.forward.app"), QStringLiteral("or answer in ") + answerApp,
                                Ink::faint);
        } else {
            // Without the question's text, the running step's title is the best account of what
            // the agent waits for; the plain status word comes last.
            const AgentStep* running = runningStep(session);
            rows << lineRow(QStringLiteral("hand.raised.fill"),
                            running ? running->title : statusWord(AgentPhase::needsInput), Ink::paper, true);
            if (hasApp(session.host))
                rows << buttonRow(BodyRow::Kind::answerInButton, QStringLiteral("Answer in ") + answerApp);
            if (note)
                rows << lineRow(QStringLiteral("exclamationmark.circle.fill"), *note, Ink::red);
        }
        return rows;
    case AgentPhase::thinking:
    case AgentPhase::working:
    // Reached when the phase asks for permission but no request came with it: there is nothing to
    // decide on, so the steps are shown.
    case AgentPhase::needsPermission:
        return stepRows(session);
    case AgentPhase::idle:
    case AgentPhase::done:
        if (session.prompt && !session.prompt->isEmpty())
            rows << lineRow(QStringLiteral("text.bubble"), *session.prompt, Ink::faint);
        // One row out of three: a note goes before the last message, and the status word fills in
        // when there is neither.
        if (note)
            rows << lineRow(QStringLiteral("exclamationmark.circle.fill"), *note, Ink::red);
        else if (session.lastMessage && !session.lastMessage->isEmpty())
            rows << lineRow(QStringLiteral("checkmark"), *session.lastMessage, Ink::paper);
        else
            rows << lineRow(session.phase == AgentPhase::done ? QStringLiteral("checkmark") : QStringLiteral("ellipsis"),
                            statusWord(session.phase), Ink::paper);
        // A reply can be typed only when the agent's process is known.
        if (session.host.agentPid)
            rows << BodyRow{BodyRow::Kind::reply, {}, {}, false, {}, false};
        return rows;
    }
    return rows;
}

QString focusProgress(const AgentSession& session)
{
    // A resting session or one without steps gives an empty text, not "0 steps". Otherwise the
    // text ends in a separator, as in "3 steps ·".
    if (rests(session.phase) || session.steps.isEmpty())
        return {};
    return stepCount(session.steps.size()) + QStringLiteral(" \u00B7");
}

std::optional<QString> showTitle(const AgentSession& session)
{
    // The app can be known by its process or bundle while its name is missing; the title is then
    // "Show in its app".
    if (!hasApp(session.host))
        return std::nullopt;
    return QStringLiteral("Show in ") + appName(session.host, QStringLiteral("its app"));
}

QString replyPlaceholder(const AgentSession& session)
{
    return QStringLiteral("Reply to ") + shortName(session);
}

std::optional<QString> replyToSend(const QString& typed)
{
    // Spaces and tabs alone count as blank, and so does an empty text, for which all_of is true.
    // Other text is returned as typed, with the spaces at its ends.
    const bool blank = std::all_of(typed.cbegin(), typed.cend(),
                                   [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    if (blank)
        return std::nullopt;
    return typed;
}

QString visibleDetail(const QString& text)
{
    return visible(text, false);
}

QString visibleLines(const QString& text)
{
    return visible(text, true);
}

QString commandText(const AgentPermissionRequest& permission)
{
    // Gives the raw text; what is shown to the user still has to pass through visibleLines().
    return permission.command.isEmpty() ? permission.detail : permission.command;
}

int commandLines(const AgentPermissionRequest& permission)
{
    // With a command the stored count is used, not the text's own breaks, and is raised to 1 if
    // lower.
    if (!permission.command.isEmpty())
        return std::max(1, permission.commandLineCount);
    // One break makes two lines, so an empty detail counts as one line.
    return int(visibleLines(permission.detail).count(QLatin1Char('\n'))) + 1;
}

QString commandTooltip(const AgentPermissionRequest& permission)
{
    // A tooltip is read at a glance: long lines and long commands are cut
    // there, and a click on the detail unfolds all of it.
    constexpr int shownLines = 30;
    constexpr int shownColumns = 160;
    const int lines = commandLines(permission);
    // Marks are spelled out before the split, so the column limit below counts the text as it is
    // shown.
    const QStringList all = visibleLines(commandText(permission)).split(QLatin1Char('\n'));
    QStringList shown;
    // Set for too many lines here or for one too long below; either changes the heading. Forty
    // short lines give "40 lines · click to read all of it" and the first thirty.
    bool cut = all.size() > shownLines;
    for (const QString& line : all.mid(0, shownLines)) {
        if (line.size() > shownColumns) {
            shown << line.left(shownColumns) + ellipsis;
            cut = true;
        } else {
            shown << line;
        }
    }
    QString head = lines == 1 ? QStringLiteral("1 line") : QString::number(lines) + QStringLiteral(" lines");
    head += cut ? QStringLiteral(" \u00B7 click to read all of it") : QStringLiteral(":");
    return head + QLatin1Char('\n') + shown.join(QLatin1Char('\n'));
}

Card card(const AgentSession& session)
{
    Card result;
    result.tilt = cardTilt(session.id);
    result.shortName = shortName(session);
    result.status = cardStatusLabel(session.phase);
    // Red marks the two phases in which the agent waits for the user.
    result.statusInk = (session.phase == AgentPhase::needsPermission || session.phase == AgentPhase::needsInput)
                         ? Ink::red
                         : Ink::faint;
    result.statusDone = session.phase == AgentPhase::done;
    result.title = session.title;

    const AgentStep* running = runningStep(session);
    // The running step says more than the phase, so its title is preferred where there is one.
    const QString runningOrWord = running ? running->title : statusWord(session.phase);
    result.activity.ink = Ink::paper;
    result.activity.marked = !rests(session.phase);
    // The same precedence as in focusRows(): a permission first, then a question, then the work
    // itself. Changing it in one place would make a card and its opened view disagree.
    if (session.permission) {
        result.activity.symbol = QStringLiteral("hand.raised.fill");
        result.activity.text = session.permission->title;
    } else if (session.phase == AgentPhase::needsInput) {
        result.activity.symbol = QStringLiteral("hand.raised.fill");
        result.activity.text = session.asked ? session.asked->text : runningOrWord;
    } else {
        result.activity.symbol = rests(session.phase) ? QStringLiteral("checkmark") : QStringLiteral("play.fill");
        result.activity.text = runningOrWord;
    }

    QStringList progress;
    if (!session.steps.isEmpty()) {
        progress << stepCount(session.steps.size());
        // The dot is added when a start time exists, because elapsed() has a time to give in just
        // that case. Without it the card would end in a loose separator.
        if (session.turnStartedAt)
            progress << QStringLiteral("\u00B7");
    }
    result.progress = progress.join(QLatin1Char(' '));
    result.accessibleName = sessionAccessibleName(session);
    return result;
}

std::optional<qsizetype> focusedIndex(const QList<AgentSession>& sessions, const std::optional<QString>& focused)
{
    // A lone session is in focus whatever id was asked for. With several, an id that is no longer
    // in the list gives no focus, and tab() falls back to the cards.
    if (sessions.size() == 1)
        return 0;
    if (!focused)
        return std::nullopt;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).id == *focused)
            return i;
    }
    return std::nullopt;
}

QString chipHelp(const AgentSession& session)
{
    return shortName(session) + QStringLiteral(": ") + session.title;
}

QString sessionAccessibleName(const AgentSession& session)
{
    // Spoken in place of the card's separate parts, so it joins agent, title and status in one
    // sentence.
    return shortName(session) + QStringLiteral(", ") + session.title + QStringLiteral(", ")
           + statusWord(session.phase);
}

Tab tab(const NotchWorkspaceData& data, const ViewState& state)
{
    Tab result;
    const qsizetype count = data.agents.size();
    result.anyConnected = std::any_of(data.agentConnections.cbegin(), data.agentConnections.cend(),
                                   [](AgentCenter::Connection c) { return c == AgentCenter::Connection::connected; });
    result.focusedIndex = focusedIndex(data.agents, state.focused);
    const bool usageOn = data.agentUsageOn;
    // The usage note shows when asked for, and also by itself when no session exists but an agent
    // is connected and the user is not managing connections. The offer below needs usage to be
    // off, so the two cannot hold together.
    const bool showUsageNote = usageOn && (state.showingUsage || (count == 0 && !state.managing && result.anyConnected));
    const bool showOffer = state.showingUsage && !usageOn;

    result.title = showOffer ? QStringLiteral("Usage") : QStringLiteral("Agents");
    // The number is given for the overview of cards alone; a focused session or another page has
    // no use for it.
    if (!state.showingUsage && !state.managing && !result.focusedIndex && count >= 2)
        result.detail = QString::number(count) + QStringLiteral(" sessions");

    // The controls follow the page: usage has a way out, the usage note shown by itself has a way
    // to connect, and the sessions and setup pages share the last branch.
    if (state.showingUsage) {
        if (usageOn)
            result.controls << Control::meterRow;
        result.controls << Control::doneUsage;
    } else if (showUsageNote) {
        result.controls << Control::connect;
    } else {
        if (!state.managing && count >= 2)
            result.controls << Control::switcher;
        // While connections are managed, this place serves to turn usage off, and the offer to
        // turn it on is hidden.
        if (usageOn)
            result.controls << (state.managing ? Control::turnOffUsage : Control::meterRow);
        else if (!state.managing)
            result.controls << Control::usage;
        if (count >= 1 || state.managing)
            result.controls << (state.managing ? Control::doneManaging : Control::connect);
    }

    // The order matters. An empty list also meets the setup test, so the usage note has to come
    // first or it would not show by itself; managing goes before a focused session.
    if (showUsageNote)
        result.content = Content::usageNote;
    else if (showOffer)
        result.content = Content::usageOffer;
    else if (state.managing || count == 0)
        result.content = Content::setup;
    else if (result.focusedIndex)
        result.content = Content::focus;
    else
        result.content = Content::cards;

    // The cards are the last three sessions and the chips the last four, as indexes into
    // data.agents. Five sessions give cards 2, 3, 4 and chips 1, 2, 3, 4. The indexes fit only the
    // list they were made from.
    for (qsizetype i = std::max<qsizetype>(0, count - 3); i < count; ++i)
        result.cards << i;
    for (qsizetype i = std::max<qsizetype>(0, count - 4); i < count; ++i)
        result.chips << i;
    return result;
}

QString hooksFile(AgentKind kind)
{
    // The path is meant for reading and goes into the tooltips as it stands, with the ~ not
    // expanded.
    switch (kind) {
    case AgentKind::claude: return QStringLiteral("~/.claude/settings.json");
    case AgentKind::codex: return QStringLiteral("~/.codex/hooks.json");
    case AgentKind::cursor: return QStringLiteral("~/.cursor/hooks.json");
    case AgentKind::antigravity: return QStringLiteral("~/.gemini/config/hooks.json");
    }
    return {};
}

Setup setup(const NotchWorkspaceData& data, bool isEmpty)
{
    Setup result;
    const bool anyConnected =
        std::any_of(data.agentConnections.cbegin(), data.agentConnections.cend(),
                    [](AgentCenter::Connection c) { return c == AgentCenter::Connection::connected; });
    // The quieter title needs both: no session and at least one connected agent. With none
    // connected the page introduces itself instead.
    result.title = isEmpty && anyConnected ? QStringLiteral("No agent is running")
                                          : QStringLiteral("Follow your coding agents from the notch");
    // A note goes before the usual explanation, and the flag lets the view tell the two apart.
    if (data.agentNote) {
        result.subtitle = *data.agentNote;
        result.subtitleIsNote = true;
    } else if (anyConnected) {
        result.subtitle = QStringLiteral("Start a connected agent. Its steps show up here as it works.");
    } else {
        result.subtitle = QStringLiteral("Connect adds Pindle's hooks to the agent's settings and leaves yours alone. "
                                        "Steps, prompts and replies stay on this computer, in memory only.");
    }
    const QList<AgentKind> kinds = AgentCenter::availableKinds(data.agentConnections);
    // From four agents on, tiles have less room: the connect button shrinks to a plus, and its
    // title then has to name the agent.
    result.compact = kinds.size() > 3;
    for (const AgentKind kind : kinds) {
        Tile tile;
        tile.kind = kind;
        // An agent without an entry counts as disconnected, so it is offered for connecting.
        tile.connection = data.agentConnections.value(kind, AgentCenter::Connection::disconnected);
        tile.name = displayName(kind);
        if (data.agentsChecking) {
            // Not read yet: nothing to offer until it is known.
            tile.status = QStringLiteral("Checking…");
            result.tiles << tile;
            continue;
        }
        // The connection still holds the state from before the change, so a connected agent here
        // is one being disconnected.
        if (data.agentsChanging.contains(kind)) {
            // The hooks file is being edited: no button until it is done.
            tile.status = tile.connection == AgentCenter::Connection::connected ? QStringLiteral("Disconnecting…")
                                                                                : QStringLiteral("Connecting…");
            result.tiles << tile;
            continue;
        }
        switch (tile.connection) {
        case AgentCenter::Connection::notFound:
            tile.status = QStringLiteral("Not found on this computer");
            break;
        // The status stays empty; the button says enough.
        case AgentCenter::Connection::disconnected:
            if (result.compact) {
                tile.button = Tile::Button::plus;
                tile.buttonTitle = QStringLiteral("Connect ") + tile.name;
                tile.buttonTooltip = tile.buttonTitle + QStringLiteral(": adds Pindle's hooks to ") + hooksFile(kind);
            } else {
                tile.button = Tile::Button::connect;
                tile.buttonTitle = QStringLiteral("Connect");
                tile.buttonTooltip = QStringLiteral("Adds Pindle's hooks to ") + hooksFile(kind);
            }
            break;
        case AgentCenter::Connection::connected:
            // Codex needs a further step from the user after connecting, so its status says so.
            tile.status = kind == AgentKind::codex ? QStringLiteral("Connected \u00B7 trust its hooks")
                                                   : QStringLiteral("Connected");
            tile.button = Tile::Button::disconnect;
            tile.buttonTitle = QStringLiteral("Disconnect ") + tile.name;
            tile.buttonTooltip = tile.buttonTitle;
            break;
        }
        result.tiles << tile;
    }
    return result;
}

QList<AgentUsageProvider> usageProviders(const QSet<AgentUsageProvider>& found)
{
    // These two are listed whether found or not; the rest appear once found. The fixed list sets
    // the order, since a QSet has none of its own.
    QList<AgentUsageProvider> providers{AgentUsageProvider::claude, AgentUsageProvider::codex};
    for (const AgentUsageProvider provider :
         {AgentUsageProvider::cursor, AgentUsageProvider::copilot, AgentUsageProvider::antigravity}) {
        if (found.contains(provider))
            providers << provider;
    }
    return providers;
}

QString providerName(AgentUsageProvider provider)
{
    switch (provider) {
    case AgentUsageProvider::claude: return QStringLiteral("Claude");
    case AgentUsageProvider::codex: return QStringLiteral("Codex");
    case AgentUsageProvider::cursor: return QStringLiteral("Cursor");
    case AgentUsageProvider::copilot: return QStringLiteral("Copilot");
    case AgentUsageProvider::antigravity: return QStringLiteral("Antigravity");
    }
    return {};
}

std::optional<double> windowLeft(const AgentUsageWindow& window, const QDateTime& now)
{
    // Once the reset time has passed the old figure no longer counts, so the window is full again.
    // This is tested first and applies even when the figure is not a number.
    if (window.resetsAt && *window.resetsAt <= now)
        return 100.0;
    if (!std::isfinite(window.usedPercent))
        return std::nullopt;
    // 37.5 used leaves 62.5; 130 used is held at 0, so a bar drawn from this stays in range.
    return std::clamp(100.0 - window.usedPercent, 0.0, 100.0);
}

QString percentText(double left)
{
    // std::round rounds halves away from zero.
    return QString::number(qint64(std::round(left))) + QLatin1Char('%');
}

QString usageNoteText(AgentUsageProvider provider, const NotchWorkspaceData& data)
{
    // An agent without an entry counts as disconnected, not as missing, so its provider gets the
    // waiting text.
    const auto notFound = [&](AgentKind kind) {
        return data.agentConnections.value(kind, AgentCenter::Connection::disconnected)
               == AgentCenter::Connection::notFound;
    };
    const auto found = data.agentUsageNotes.constFind(provider);
    const std::optional<QString> note =
        found == data.agentUsageNotes.cend() ? std::nullopt : std::optional(*found);
    switch (provider) {
    case AgentUsageProvider::claude:
        if (notFound(AgentKind::claude))
            return QStringLiteral("Not found on this computer");
        return note.value_or(QStringLiteral("Shows after Claude Code's next reply (Pro, Max and Ultra plans only)"));
    case AgentUsageProvider::codex:
        if (notFound(AgentKind::codex))
            return QStringLiteral("Not found on this computer");
        // A stored note is not looked at for this provider, unlike for the others.
        return QStringLiteral("Shows after Codex's next turn");
    case AgentUsageProvider::cursor:
    case AgentUsageProvider::copilot:
    case AgentUsageProvider::antigravity:
        // Without a note the request is taken to be still on its way.
        return note.value_or(QStringLiteral("Asking ") + providerName(provider) + ellipsis);
    }
    return {};
}

QString resetText(const QDateTime& resetsAt, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = resetsAt.toLocalTime();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Minutes and seconds never show here; the hour keeps the locale's
    // digits and day period.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    // Takes the seconds out together with the separator before them, so "h:mm:ss AP" becomes "h:mm
    // AP".
    format.remove(seconds);
    // Both days are compared in local time. A reset today keeps its minutes; one on another day
    // gets the weekday and the hour alone, so "h:mm AP" turns into "ddd h AP" and reads like "Mon
    // 3 PM".
    const bool sameDay = local.date() == now.toLocalTime().date();
    if (!sameDay) {
        static const QRegularExpression minutes(QStringLiteral("[:.]mm?"));
        format.remove(minutes);
        format = QStringLiteral("ddd ") + format;
    }
    return locale.toString(local, format.trimmed());
}

QList<Chip> chips(const NotchWorkspaceData& data, const QDateTime& now)
{
    QList<Chip> result;
    for (const AgentUsageProvider provider : usageProviders(data.agentUsageFound)) {
        Chip chip;
        chip.provider = provider;
        const QString name = providerName(provider);
        std::optional<double> lowest;
        QStringList lines;
        if (const auto reading = data.agentUsage.constFind(provider); reading != data.agentUsage.cend()) {
            for (const AgentUsageWindow& window : reading->windows) {
                const std::optional<double> left = windowLeft(window, now);
                if (left)
                    lowest = std::min(lowest.value_or(100.0), *left);
                QString line = window.title() + QStringLiteral(": ")
                               + (left ? percentText(*left) : QStringLiteral("\u2013")) + QStringLiteral(" left");
                // A reset that has passed is not mentioned; windowLeft() has already counted it as
                // a full window.
                if (window.resetsAt && *window.resetsAt > now)
                    line += QStringLiteral(" \u00B7 resets ") + resetText(*window.resetsAt, now);
                lines << line;
            }
        }
        if (lowest) {
            chip.left = *lowest;
            // Compared before rounding: 19.6 is low although it reads "20%".
            chip.low = *lowest < 20;
            chip.value = percentText(*lowest);
            chip.tooltip = name + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
            chip.accessibleName = name + QStringLiteral(" usage, ") + QString::number(qint64(std::round(*lowest)))
                                  + QStringLiteral(" percent left");
        } else {
            // No figures, or none that is a number: never a made-up 100 %.
            const QString why = usageNoteText(provider, data);
            chip.value = QStringLiteral("\u2013");
            chip.tooltip = name + QLatin1Char('\n') + why;
            chip.accessibleName = name + QStringLiteral(" usage, ") + why;
        }
        result << chip;
    }
    return result;
}

UsageNote usageNote(const NotchWorkspaceData& data, const QDateTime& now)
{
    UsageNote note;
    const QList<AgentUsageProvider> providers = usageProviders(data.agentUsageFound);
    // The heading gives way when there are more than three rows.
    note.heading = providers.size() <= 3;
    for (const AgentUsageProvider provider : providers) {
        UsageRow row;
        row.provider = provider;
        row.name = providerName(provider);
        const auto reading = data.agentUsage.constFind(provider);
        // The explanation replaces the figures only when there are no windows. A window whose
        // figure is not a number keeps its entry, with a dash.
        if (reading == data.agentUsage.cend() || reading->windows.isEmpty()) {
            row.note = usageNoteText(provider, data);
        } else {
            // Two windows a provider are shown here, while chips() looks at the whole list. A
            // later window can therefore make a chip low without appearing in this view.
            for (const AgentUsageWindow& window : reading->windows.mid(0, 2)) {
                UsageEntry entry;
                entry.title = window.title();
                const std::optional<double> left = windowLeft(window, now);
                // An unknown figure gives an empty bar, while the text says "–" and low stays
                // false, so it is not mistaken for a used-up limit.
                entry.left = left.value_or(0);
                entry.low = left && *left < 20;
                entry.value = (left ? percentText(*left) : QStringLiteral("\u2013")) + QStringLiteral(" left");
                if (window.resetsAt && *window.resetsAt > now)
                    entry.resets = QStringLiteral("\u00B7 resets ") + resetText(*window.resetsAt, now);
                row.entries << entry;
            }
        }
        note.rows << row;
    }
    return note;
}

QString offerText(const NotchWorkspaceData& data)
{
    // A note takes the place of the explanation, as it does in setup().
    if (data.agentNote)
        return *data.agentNote;
    return QStringLiteral("Claude Code tells Pindle through its status line (yours keeps working), on Pro, Max and "
                          "Ultra plans only; Codex's numbers come from its session files. Copilot is asked with the "
                          "sign-in its own app saved on this computer. Only percentages and reset times are kept, in "
                          "memory.");
}

} // namespace pindle::NotchAgentsTexts
