// The agent centre's usage readings and its Codex log follower.

#include "agents/agent_center.h"

#include "agents/agent_codex_follower.h"
#include "agents/agent_codex_follower_task.h"
#include "platform/serial_executor.h"
#include "platform/user_defaults.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace pindle {

namespace {

// A least gap, not a timer: it is compared when a refresh applies its files.
constexpr auto remoteAskInterval = std::chrono::seconds(300);
// The longest the main thread hands follower messages on in one go.
constexpr qint64 codexSliceMilliseconds = 5;

} // namespace

// Turning usage off also drops the readings and notes on show, each with its own signal if there
// was something to drop.
void AgentCenter::setUsageOn(bool on)
{
    const bool was = usageOn();
    defaults_.set(usageOnKey, on);
    if (was != on)
        Q_EMIT usageOnChanged();
    if (!on) {
        if (!usage_.isEmpty()) {
            usage_.clear();
            Q_EMIT usageChanged();
        }
        if (!usageNotes_.isEmpty()) {
            usageNotes_.clear();
            Q_EMIT usageNotesChanged();
        }
        // Forgetting the time lets the next refresh after turning usage on ask the providers at
        // once, not after the rest of the five minutes.
        askedProvidersAt_.reset();
    }
    // setStatusLine ends in a refresh itself, so both branches refresh once. Turning off goes
    // through it even without the folder.
    if (!on || QFileInfo(home_ + QStringLiteral("/.claude")).isDir())
        setStatusLine(on);
    else
        refresh();
}

void AgentCenter::setStatusLine(bool on)
{
    // Claude Code's settings may be large: edited on the worker, before the
    // refresh that reads them again.
    if (writeStatusLine) {
        // The worker gets copies of the write function and the flag and doesn't touch the centre.
        // An outcome with a value is a failure and becomes the note; an empty one clears it.
        hookFiles_->submit<AgentHookInstaller::Outcome>(
            this, [write = writeStatusLine, on] { return write(on); },
            [this](AgentHookInstaller::Outcome failed) {
                setNote(failed ? std::optional(noteFor(*failed, AgentKind::claude)) : std::nullopt);
            });
    }
    refresh();
}

// Status lines that still arrive after usage was turned off are dropped. Limits that give no
// reading leave the last one in place.
void AgentCenter::applyUsageLine(AgentKind kind, const nlohmann::json& rateLimits)
{
    if (!usageOn() || kind != AgentKind::claude)
        return;
    if (std::optional<AgentUsageReading> reading = AgentUsage::claudeReading(rateLimits))
        setUsageEntry(AgentUsageProvider::claude, reading);
}

void AgentCenter::refreshUsage(bool claudeFound, bool codexFound)
{
    applyUsageFiles(readUsageFiles(home_, claudeFound, codexFound, claudeHasOurStatusLine));
}

// Works from its arguments alone and changes nothing in the centre; applyUsageFiles takes the
// result over afterwards.
AgentCenter::UsageFiles AgentCenter::readUsageFiles(const QString& home, bool claudeFound, bool codexFound,
                                                    const std::function<bool()>& hasOurStatusLine)
{
    UsageFiles files;
    files.codexFound = codexFound;
    if (codexFound)
        files.codex = AgentUsage::codexReading(home);
    // Without a way to check, the status line is not reported as taken.
    files.claudeStatusLineTaken = claudeFound && hasOurStatusLine && !hasOurStatusLine();
    for (const AgentUsageProvider provider : {AgentUsageProvider::claude, AgentUsageProvider::codex,
                                              AgentUsageProvider::cursor, AgentUsageProvider::copilot,
                                              AgentUsageProvider::antigravity}) {
        if (AgentUsage::isProviderPresent(provider, home))
            files.found.insert(provider);
    }
    return files;
}

void AgentCenter::applyUsageFiles(const UsageFiles& files)
{
    if (files.codexFound) {
        // A Codex reading that can't be had this time doesn't wipe the last good one. With Codex
        // not found, its entry isn't touched here.
        std::optional<AgentUsageReading> reading = files.codex;
        if (!reading && usage_.contains(AgentUsageProvider::codex))
            reading = usage_.value(AgentUsageProvider::codex);
        setUsageEntry(AgentUsageProvider::codex, reading);
    }

    std::optional<QString> claudeNote;
    // Set or removed on each refresh, so the warning goes away by itself once our status line is
    // back.
    if (files.claudeStatusLineTaken)
        claudeNote = QStringLiteral("Another status line took ours: turn usage off and on");
    setUsageNote(AgentUsageProvider::claude, claudeNote);

    if (files.found != usageFound_) {
        usageFound_ = files.found;
        Q_EMIT usageFoundChanged();
    }

    const Scheduler::TimePoint now = scheduler_.now();
    // The first call has no stored time and asks at once. After that, 300 seconds exactly is still
    // too early. The time is stored before asking, so a refresh during a slow round doesn't start
    // a second one.
    if (!askedProvidersAt_ || now - *askedProvidersAt_ > remoteAskInterval) {
        askedProvidersAt_ = now;
        askRemoteUsage();
    }
}

void AgentCenter::askRemoteUsage()
{
    askRemoteProvider({AgentUsageProvider::copilot, AgentUsageProvider::antigravity});
}

// Works through the list as a chain: plan on the worker, fetch if needed, apply, then call itself
// with the rest. The chain ends on an empty list, and the closure carries its own copy of what
// remains.
void AgentCenter::askRemoteProvider(QList<AgentUsageProvider> remaining)
{
    if (remaining.isEmpty())
        return;
    const AgentUsageProvider provider = remaining.takeFirst();
    // Applies one answer, then asks the next provider: never two at once.
    auto apply = [this, provider, remaining](const std::optional<AgentUsageAnswer>& answer) {
        // Usage may have been turned off while the answer was on its way: it is then dropped, but
        // the chain still goes on.
        if (answer && usageOn()) {
            // An answer without a reading keeps the old figures, while its note replaces or
            // removes the old note.
            if (answer->reading)
                setUsageEntry(provider, answer->reading);
            setUsageNote(provider, answer->note);
        }
        askRemoteProvider(remaining);
    };
    usageFiles_->submit<AgentUsage::RemotePlan>(
        this,
        [provider, home = home_, hosts = usageHosts] { return AgentUsage::planRemoteReading(provider, home, hosts); },
        [this, provider, apply](AgentUsage::RemotePlan plan) {
            // A plan is one of three things: nothing to ask, an answer found without the network,
            // or a request to send. Each path must reach apply, or the providers behind this one
            // are never asked.
            if (!plan) {
                apply(std::nullopt);
                return;
            }
            if (const auto* answer = std::get_if<AgentUsageAnswer>(&*plan)) {
                apply(*answer);
                return;
            }
            // No fetcher is treated like a request that got no response.
            if (!fetch) {
                apply(AgentUsage::answerRemoteReading(provider, std::nullopt));
                return;
            }
            fetch(std::get<AgentUsageRequest>(*plan),
                  [guard = QPointer<AgentCenter>(this), provider, apply](std::optional<AgentUsageResponse> response) {
                      // The closure in apply uses the centre directly, so it may run only after
                      // this guard has been checked.
                      if (guard)
                          apply(AgentUsage::answerRemoteReading(provider, response));
                  });
        });
}

void AgentCenter::setUsageEntry(AgentUsageProvider provider, const std::optional<AgentUsageReading>& reading)
{
    if (reading)
        usage_.insert(provider, *reading);
    else
        usage_.remove(provider);
    Q_EMIT usageChanged();
}

void AgentCenter::setUsageNote(AgentUsageProvider provider, const std::optional<QString>& note)
{
    if (note)
        usageNotes_.insert(provider, *note);
    else
        usageNotes_.remove(provider);
    Q_EMIT usageNotesChanged();
}

// Safe to call repeatedly while connected: the running follower is kept, and with it its place in
// the logs. Disconnecting also throws away messages not yet delivered.
void AgentCenter::refreshFollower(bool codexConnected)
{
    if (!codexConnected) {
        follower_.reset(); // stops at once, also in the middle of its wait
        codexBacklog_.clear();
        return;
    }
    if (follower_)
        return;
    follower_ = std::make_unique<AgentCodexFollowerTask>(
        std::make_unique<AgentCodexFollower>(home_), home_ + QStringLiteral("/.codex/sessions"), this,
        [this](const QList<QByteArray>& messages) {
            codexBacklog_ += messages;
            drainCodexMessages();
        });
}

// Delivers waiting messages in order for about 5 ms. The time is looked at between messages, so
// one slow delivery can overrun the slice.
void AgentCenter::drainCodexMessages()
{
    codexDrainQueued_ = false;
    QElapsedTimer slice;
    slice.start();
    qsizetype handed = 0;
    while (handed < codexBacklog_.size() && slice.elapsed() < codexSliceMilliseconds) {
        const QByteArray message = codexBacklog_.at(handed++);
        if (deliverCodexMessage)
            deliverCodexMessage(message);
    }
    // Delivered messages leave the backlog together, so the next slice begins at the first one not
    // yet handed on.
    codexBacklog_.remove(0, handed);
    if (!codexBacklog_.isEmpty() && !codexDrainQueued_) {
        // The rest after whatever else waits; later batches join the backlog
        // behind it, so the order holds.
        codexDrainQueued_ = true;
        // A timer, not a posted call: the event loop handles everything else
        // that waits (input, painting, other timers) in between.
        QTimer::singleShot(0, this, [this] { drainCodexMessages(); });
    }
}

} // namespace pindle
