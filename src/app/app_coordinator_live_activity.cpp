// The one live indicator beside the notch, and what the notch says when a
// coding agent asks something or finishes.

#include "app/app_coordinator.h"

#include "agents/agent_center.h"
#include "companion/companion_controller.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"

#include <QRegularExpression>

#include <algorithm>

namespace pindle {

namespace {

// Has to include every phase that isWaiting() accepts, because makeLiveActivity() looks for
// waiting sessions only among the active ones.
bool isActive(AgentPhase phase)
{
    return phase == AgentPhase::thinking || phase == AgentPhase::working || phase == AgentPhase::needsPermission
           || phase == AgentPhase::needsInput;
}

bool isWaiting(AgentPhase phase)
{
    return phase == AgentPhase::needsPermission || phase == AgentPhase::needsInput;
}

// Falls back to the start of the session when no turn start is recorded. The same value orders the
// sessions and is handed to the indicator, so the two agree.
QDateTime turnStart(const AgentSession& session)
{
    return session.turnStartedAt.value_or(session.startedAt);
}

// The agent's name in the notch's sentences.
QString noticeName(AgentKind kind)
{
    return kind == AgentKind::claude ? QStringLiteral("Claude") : displayName(kind);
}

// Returns an empty string when there is no such line. "\n\nFixed it\nMore" gives "Fixed it"; a
// line of spaces counts as non-empty, since nothing is trimmed.
QString firstNonEmptyLine(const QString& text)
{
    // The two-character break comes first in the pattern, so "\r\n" is matched as one break and
    // not as two.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    for (const QString& line : text.split(lineBreak)) {
        if (!line.isEmpty())
            return line;
    }
    return {};
}

// Counts Unicode code points rather than UTF-16 units: an emoji outside the basic plane counts as
// 1 here, where size() would give 2.
qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

// "Just off" is not stored anywhere: it holds for as long as the delay started by
// capsLockChanged() is pending. The key being on is tested first and wins.
AppCoordinator::CapsState AppCoordinator::capsState() const
{
    if (capsLock_->isOn())
        return CapsState::on;
    return capsOff_.isPending() ? CapsState::justOff : CapsState::none;
}

void AppCoordinator::refreshLiveActivity()
{
    // Turning the setting off only empties the list of sessions; the dial, Caps Lock and the timer
    // can still be shown.
    const QList<AgentSession> sessions =
        settings_->agentsAtNotch() ? agents_->store().sessions() : QList<AgentSession>();
    companion_->notchWorkspace().model().setLiveActivity(
        makeLiveActivity(timer_->endsAt(), sessions, capsState(), dialMinutes_));
}

// Works from its arguments alone and returns the first that applies: dial, Caps Lock, agent,
// timer. An empty result means there is nothing to show.
std::optional<NotchLiveActivity> AppCoordinator::makeLiveActivity(const std::optional<QDateTime>& endsAt,
                                                                  const QList<AgentSession>& sessions, CapsState caps,
                                                                  std::optional<int> dial)
{
    if (dial)
        return NotchLiveActivity{NotchLiveActivity::Dial{*dial}};
    if (caps != CapsState::none)
        return NotchLiveActivity{NotchLiveActivity::CapsLock{caps == CapsState::on}};

    QList<AgentSession> active;
    std::copy_if(sessions.begin(), sessions.end(), std::back_inserter(active),
                 [](const AgentSession& session) { return isActive(session.phase); });
    // Oldest turn first, so the reverse searches below find the newest match. Being stable, the
    // sort keeps the given order for equal start times.
    std::stable_sort(active.begin(), active.end(), [](const AgentSession& a, const AgentSession& b) {
        return turnStart(a) < turnStart(b);
    });
    if (!active.isEmpty()) {
        // A waiting session goes before a newer one that is merely busy. With A working since
        // 10:00, B needing input since 10:05 and C thinking since 10:10, B is chosen; if B were
        // working too, it would be C.
        auto waiting = std::find_if(active.crbegin(), active.crend(),
                                    [](const AgentSession& session) { return isWaiting(session.phase); });
        const AgentSession& main = waiting != active.crend() ? *waiting : active.last();
        std::optional<AgentKind> also;
        // The second agent is preferably of another kind, even if a session of the same kind is
        // newer. Failing that, any other session counts, so two Claude sessions give Claude twice;
        // a single session leaves it empty.
        auto otherKind = std::find_if(active.crbegin(), active.crend(),
                                      [&](const AgentSession& session) { return session.kind != main.kind; });
        if (otherKind != active.crend()) {
            also = otherKind->kind;
        } else {
            auto otherSession = std::find_if(active.crbegin(), active.crend(),
                                             [&](const AgentSession& session) { return session.id != main.id; });
            if (otherSession != active.crend())
                also = otherSession->kind;
        }
        return NotchLiveActivity{NotchLiveActivity::Agent{main.kind, turnStart(main), isWaiting(main.phase), also}};
    }

    // Comes last, so a running timer is not shown while any agent is active.
    if (endsAt)
        return NotchLiveActivity{NotchLiveActivity::Timer{*endsAt}};
    return std::nullopt;
}

void AppCoordinator::capsLockChanged(bool on)
{
    // Drops a hold left from an earlier switch-off, which would otherwise still be pending after
    // the key is pressed again. The new hold must be set before the refresh at the end, because
    // capsState() reads it.
    capsOff_.cancel();
    if (!on) {
        // "Off" stays on show a moment, then whatever comes next.
        capsOff_ = scheduler().after(capsOffHold, weakly([](AppCoordinator& self) {
                                         // Clears the handle first, so that capsState() no longer
                                         // reports "just off" when the refresh asks.
                                         self.capsOff_.cancel();
                                         self.refreshLiveActivity();
                                     }));
    }
    refreshLiveActivity();
}

void AppCoordinator::handleAgentAnnouncement(const AgentAnnouncement& announcement)
{
    if (const auto* settled = std::get_if<AgentAnnouncement::Settled>(&announcement.value)) {
        NotchWorkspaceModel& model = companion_->notchWorkspace().model();
        // Looks at the current notice first and at the status only when there is none. The match
        // on kind and session below leaves a "done" notice, or another session's question, where
        // it is.
        const std::optional<NotchWorkspaceNotice> shown = model.notice() ? model.notice() : model.status();
        if (shown && shown->kind() == NotchWorkspaceNotice::Kind::agentAsks && shown->agentNotice()
            && shown->agentNotice()->session == settled->sessionID)
            model.withdrawNotice(*shown);
        return;
    }

    const std::optional<NotchWorkspaceNotice> notice = makeAgentNotice(announcement);
    const bool finished = std::holds_alternative<AgentAnnouncement::Finished>(announcement.value);
    // Usage figures follow a finished turn.
    if (finished && agents_->usageOn())
        agents_->refresh();
    if (notice && settings_->agentCards())
        companion_->presentNotchNotice(*notice);
    // Independent of the card setting: the sound plays even when no card is presented.
    if (settings_->agentSound())
        playAlertSound(finished ? settings_->agentDoneSound() : settings_->agentAsksSound());
}

std::optional<NotchWorkspaceNotice> AppCoordinator::makeAgentNotice(const AgentAnnouncement& announcement)
{
    if (const auto* finished = std::get_if<AgentAnnouncement::Finished>(&announcement.value)) {
        const AgentSession& session = finished->session;
        // "Done" remains as the detail only when the session has no last message.
        NotchAgentNotice notice{session.id, session.kind, session.title, QStringLiteral("Done"), false, {}};
        if (session.lastMessage)
            notice.detail = firstNonEmptyLine(*session.lastMessage);
        return NotchWorkspaceNotice::agentDone(notice);
    }
    const auto* asks = std::get_if<AgentAnnouncement::Asks>(&announcement.value);
    if (!asks)
        return std::nullopt;

    const AgentSession& session = asks->session;
    const QString name = noticeName(session.kind);
    NotchAgentNotice notice{session.id, session.kind, QString(), QString(), false, {}};
    // Without a permission request the agent just waits for input. The notice then names the
    // latest step still running, found from the end, or has no detail.
    if (!session.permission) {
        notice.title = name + QStringLiteral(" is waiting for you");
        auto running = std::find_if(session.steps.crbegin(), session.steps.crend(), [](const AgentStep& step) {
            return step.state == AgentStep::State::running;
        });
        if (running != session.steps.crend())
            notice.detail = running->title;
        return NotchWorkspaceNotice::agentAsks(notice);
    }

    const AgentPermissionRequest& request = *session.permission;
    const bool isQuestion = AgentStep::kindFromToolName(request.toolName) == AgentStep::Kind::question;
    notice.title = name + (isQuestion ? QStringLiteral(" has a question") : QStringLiteral(" needs permission"));
    notice.detail = isQuestion ? request.title : request.detail;
    // A question cannot be settled by allowing or denying, so that decision is offered for
    // permissions only, and the check below withdraws it again for commands of several lines.
    notice.canDecide = !isQuestion;
    if (!isQuestion && request.commandLineCount > 1) {
        // The notice has room for one line: a longer command is read and
        // allowed in the agents tab, which a click on the notice opens.
        const int hidden = request.commandLineCount - 1;
        // A command of 3 lines hides 2 and adds " (+2 more lines)"; one of 2 lines takes the
        // singular form.
        notice.detail += hidden == 1 ? QStringLiteral(" (+1 more line)")
                                     : QStringLiteral(" (+%1 more lines)").arg(hidden);
        notice.canDecide = false;
    }
    // Exactly two options are needed. Labels of 3 and 11 characters make 14 and fit; a total of 20
    // still does, 21 does not, and equal labels are left out because the buttons could not be told
    // apart.
    if (request.question && request.question->options.size() == 2) {
        const QString first = request.question->options.at(0).label;
        const QString second = request.question->options.at(1).label;
        // Two short answers fit on the notice as buttons.
        if (first != second && characterCount(first) + characterCount(second) <= 20)
            notice.options = {first, second};
    }
    return NotchWorkspaceNotice::agentAsks(notice);
}

} // namespace pindle
