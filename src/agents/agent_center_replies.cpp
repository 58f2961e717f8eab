// The agent centre's answers, focus and typed replies: through the agent's
// tmux pane when it runs in one, else a copy the user (or our key presses)
// pastes into the agent's application.

#include "agents/agent_center.h"

#include "platform/user_defaults.h"

#include <QRegularExpression>

namespace pindle {

namespace {

// The paste key follows 350 ms after the application was activated, and Return 120 ms after that,
// so about 470 ms in all.
constexpr auto pasteDelay = std::chrono::milliseconds(350);
constexpr auto sendDelay = std::chrono::milliseconds(120);

// Line and paragraph separators have other categories and are not trimmed.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString copiedNote(const AgentHost& host)
{
    QString name = QStringLiteral("the session");
    if (host.appName) {
        name = *host.appName;
        // A helper process is named after its parent: "Editor Helper (Renderer)" becomes "Editor",
        // which the user can recognise in the note.
        const qsizetype helper = name.indexOf(QStringLiteral(" Helper"));
        if (helper >= 0)
            name.truncate(helper);
    }
    return QStringLiteral("Reply copied: paste it in ") + name + u'.';
}

} // namespace

// Gives a plan only for a terminal named like "pts/3" or "tty1"; "/dev/pts/3" gives none. A plan
// without text is used to focus the pane, one with text to type into it.
std::optional<TmuxPlan> AgentCenter::terminalScript(const AgentHost& host, const std::optional<QString>& text)
{
    static const QRegularExpression terminal(QStringLiteral("^(?:pts/[0-9]{1,7}|tty[0-9]{1,3})$"));
    if (!host.tty || !terminal.match(*host.tty).hasMatch())
        return std::nullopt;
    TmuxPlan plan;
    plan.tty = *host.tty;
    plan.text = text;
    if (host.agentPid)
        plan.agentPid = *host.agentPid;
    return plan;
}

// Control characters become spaces before the trimming, so "yes\n" turns into "yes", "a\nb" into
// "a b", and a reply of line feeds alone into an empty string, which sendReply refuses.
QString AgentCenter::cleanReplyText(const QString& text)
{
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    qsizetype begin = 0;
    qsizetype end = cleaned.size();
    while (begin < end && isHorizontalSpace(cleaned.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(cleaned.at(end - 1)))
        --end;
    return cleaned.mid(begin, end - begin);
}

// The signal goes out on a change, but the setting is stored and the key permission looked at on
// each call, so turning it on again asks again while keys can't be pressed.
void AgentCenter::setTypesReplies(bool on)
{
    if (typesReplies_ != on) {
        typesReplies_ = on;
        Q_EMIT typesRepliesChanged();
    }
    defaults_.set(typesRepliesKey, on);
    if (on && canPressKeys && !canPressKeys() && askToPressKeys)
        askToPressKeys();
}

void AgentCenter::setSessionNote(std::optional<AgentSessionNote> note)
{
    sessionNote_ = std::move(note);
    Q_EMIT sessionNoteChanged();
}

// Hands out a copy, so the caller's session stays as it was when looked up, even if the store
// changes later.
std::optional<AgentSession> AgentCenter::sessionWithID(const QString& sessionID) const
{
    for (const AgentSession& session : store_->sessions()) {
        if (session.id == sessionID)
            return session;
    }
    return std::nullopt;
}

// A process id the host already carries wins over a lookup by application id.
std::optional<qint64> AgentCenter::applicationOf(const AgentHost& host) const
{
    if (host.appPid)
        return *host.appPid;
    if (host.appBundleID && pidOfApp)
        return pidOfApp(*host.appBundleID);
    return std::nullopt;
}

// True means the permission was detached and focusing was tried, not that a window was found;
// focusSession reports a failure through the session note.
bool AgentCenter::focusIfDetached(const QString& sessionID)
{
    const std::optional<AgentSession> session = sessionWithID(sessionID);
    if (!session || !session->permission || !session->permission->detached)
        return false;
    focusSession(sessionID);
    return true;
}

// Tries the tmux pane first, then the application's window. A missing closure counts as a failed
// try, and the note is set after both have failed.
void AgentCenter::focusSession(const QString& sessionID)
{
    const std::optional<AgentSession> session = sessionWithID(sessionID);
    if (!session)
        return;
    setSessionNote(std::nullopt);
    if (const std::optional<TmuxPlan> plan = terminalScript(session->host, std::nullopt); plan && runScript && runScript(*plan))
        return;
    if (const std::optional<qint64> app = applicationOf(session->host); app && activate && activate(*app))
        return;
    setSessionNote(AgentSessionNote{sessionID, QStringLiteral("Couldn't find this session's window.")});
}

// False means the reply was refused: empty, not accepted by the session, or meant for a tmux pane
// whose agent is gone. True covers the clipboard way too, so it doesn't prove that the agent
// received the text.
bool AgentCenter::sendReply(const QString& text, const QString& sessionID)
{
    const QString cleaned = cleanReplyText(text);
    if (cleaned.isEmpty())
        return false;
    const std::optional<AgentSession> session = sessionWithID(sessionID);
    if (!session || !session->acceptsReply())
        return false;
    setSessionNote(std::nullopt);
    const AgentHost& host = session->host;
    // Without a process id or a way to check it, the agent counts as not alive.
    const bool agentAlive = host.agentPid && isAlive && isAlive(*host.agentPid);

    const std::optional<TmuxPlan> plan = terminalScript(host, cleaned);
    if (plan) {
        // Checked before the script runs: once the agent has ended, its pane may hold just a
        // shell, which would take the reply as a command.
        if (!agentAlive) {
            setSessionNote(AgentSessionNote{sessionID, QStringLiteral("This session has ended.")});
            return false;
        }
        if (runScript && runScript(*plan))
            return true;
    }

    // The user pastes it, or we do.
    if (copy)
        copy(cleaned);
    QString note = copiedNote(host);
    // Keys are never pressed into a terminal: one who turned typed replies
    // on learns why this one waits for them.
    if (plan && typesReplies_)
        note += QStringLiteral(" Pindle types replies only into the agent's own tmux pane.");
    setSessionNote(AgentSessionNote{sessionID, note});
    const std::optional<qint64> app = applicationOf(host);
    // The reply was already handed to the clipboard step, so failing to raise the application
    // still counts as success and leaves the paste note showing.
    if (!app || !activate || !activate(*app))
        return true;
    if (plan)
        return true; // the pane was there but not safe to type into: no keys
    // A terminal that gave no plan can still get here, and then the agent must be alive. A host
    // without a terminal needs no such proof.
    if (typesReplies_ && canPressKeys && canPressKeys() && (!host.tty || agentAlive)) {
        // The note would ask for a paste we are about to do. Its text goes along to schedulePaste,
        // which shows it again if the keys can't be pressed.
        setSessionNote(std::nullopt);
        if (yieldKeyboard)
            yieldKeyboard();
        schedulePaste(sessionID, *app, note);
    }
    return true;
}

void AgentCenter::schedulePaste(const QString& sessionID, qint64 appPid, const QString& copied)
{
    if (!later)
        return;
    // The centre may be destroyed before the delay ends, so the closures hold a guarded pointer
    // instead of a bare one.
    QPointer<AgentCenter> guard(this);
    later(pasteDelay, [guard, sessionID, appPid, copied] {
        if (!guard)
            return;
        AgentCenter& center = *guard;
        const bool inFront = center.frontmostApp && center.frontmostApp() == appPid;
        // Focus may have moved during the wait; pasting now would put the reply into another
        // application, so the user gets the note back.
        if (!inFront || !center.canPressKeys || !center.canPressKeys()) {
            center.setSessionNote(AgentSessionNote{sessionID, copied});
            return;
        }
        if (center.press)
            center.press(AgentKeyPress::paste);
        center.later(sendDelay, [guard, appPid] {
            if (!guard)
                return;
            AgentCenter& center = *guard;
            // Checked afresh before Return: if focus moved after the paste, the text stays unsent
            // in the application.
            if (center.frontmostApp && center.frontmostApp() == appPid && center.canPressKeys && center.canPressKeys()
                && center.press)
                center.press(AgentKeyPress::send);
        });
    });
}

} // namespace pindle
