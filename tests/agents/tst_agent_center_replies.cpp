// Answers, focus and typed replies of the agent centre with the system's
// closures replaced: tmux plans and the tty rule, the copy fallback and its
// notes, the timed paste, and a detached request that focuses instead.

#include "agents/agent_center.h"
#include "platform/user_defaults.h"
#include "support/agent_hook_events.h"
#include "support/fake_scheduler.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;

namespace {

// A Codex session reported from that host, its turn over (a reply is
// welcome), or still working.
void addSession(AgentSessionStore& store, const QString& id, const AgentHost& host, bool working = false)
{
    // Both branches feed the hook under the caller's id, so a second call for the same id moves
    // that session on rather than adding one. A PreToolUse with no PostToolUse after it leaves the
    // turn open, and a Stop closes it.
    if (working)
        testing::feedAgentHook(store, AgentKind::codex, id, "PreToolUse", host,
                               {{"tool_name", "Bash"}, {"tool_input", {{"command", "make"}}}});
    else
        testing::feedAgentHook(store, AgentKind::codex, id, "Stop", host);
}

// The numbers here come back in the expectations below: the tty and 4242 make up the expected
// TmuxPlan, and 900 is the pid expected in activated_ when the application is brought forward
// instead. Change them together with those comparisons.
AgentHost tmuxHost(const QString& tty = QStringLiteral("pts/4"))
{
    AgentHost host;
    host.agentPid = 4242;
    host.tty = tty;
    host.appPid = 900;
    host.appName = QStringLiteral("tmux");
    return host;
}

// No tty and no agentPid are set, so no tmux plan can be built from this host and a reply has to
// take the copy path.
AgentHost appHost(const QString& name)
{
    AgentHost host;
    host.appPid = 900;
    host.appName = name;
    return host;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and again for each row of a
// function's _data table, so no state carries over from one row to the next. The closures set in
// init() record what the centre asks of the system in the members below, and answer from them.
class AgentCenterRepliesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cleanText_data();
    void cleanText();
    void ttyRules_data();
    void ttyRules();
    void replyThroughTmux();
    void endedSession();
    void paneNotSafeCopiesWithoutKeys_data();
    void paneNotSafeCopiesWithoutKeys();
    void pasteIntoTheApplication();
    void pasteWhenAnotherAppCameForward();
    void appNames_data();
    void appNames();
    void noKeysWhenRepliesAreNotTyped();
    void focus();
    void detachedRequestFocuses();
    void typesRepliesSwitch();

private:
    // The centre goes on using defaults_ and scheduler_ after it is built: tests read a stored
    // switch back from the one and move time with the other. Both are declared before center_, so
    // they are destroyed after it.
    std::unique_ptr<InMemoryDefaults> defaults_;
    std::unique_ptr<testing::FakeScheduler> scheduler_;
    std::unique_ptr<AgentCenter> center_;
    QList<TmuxPlan> plans_;
    // What runScript answers: true means the plan reached its pane, false makes the centre fall
    // back to the application.
    bool scriptWorks_ = true;
    QStringList copied_;
    QList<qint64> activated_;
    QList<AgentKeyPress> pressed_;
    int yields_ = 0;
    int asks_ = 0;
    bool canPress_ = true;
    bool alive_ = true;
    // The pid frontmostApp reports. The activate closure sets it and a test may overwrite it
    // afterwards to play a user who switches applications; empty means no application is known to
    // be in front.
    std::optional<qint64> front_;
};

// The closures capture this and read the flags when they are called, so a test can change
// scriptWorks_, alive_, canPress_ or front_ at any point after init() and the centre sees the new
// value at its next call.
void AgentCenterRepliesTest::init()
{
    defaults_ = std::make_unique<InMemoryDefaults>();
    scheduler_ = std::make_unique<testing::FakeScheduler>();
    center_ = std::make_unique<AgentCenter>(nullptr, QStringLiteral("/nonexistent-home"), QString(), QString(), *defaults_,
                                            *scheduler_);
    plans_.clear();
    copied_.clear();
    activated_.clear();
    pressed_.clear();
    scriptWorks_ = true;
    yields_ = asks_ = 0;
    canPress_ = alive_ = true;
    front_.reset();
    center_->runScript = [this](const TmuxPlan& plan) {
        // The plan is recorded before the answer is given, so plans_ counts attempts, failed ones
        // included.
        plans_.append(plan);
        return scriptWorks_;
    };
    center_->copy = [this](const QString& text) { copied_.append(text); };
    center_->activate = [this](qint64 pid) {
        activated_.append(pid);
        // Activation takes effect at once, as if the window system had obeyed. The timed paste
        // looks at the front application later, so without this line it would find the wrong one
        // and press nothing.
        front_ = pid;
        return true;
    };
    // The pid is ignored: one flag answers for every agent.
    center_->isAlive = [this](qint32) { return alive_; };
    center_->canPressKeys = [this] { return canPress_; };
    center_->askToPressKeys = [this] { ++asks_; };
    center_->frontmostApp = [this] { return front_; };
    center_->press = [this](AgentKeyPress key) { pressed_.append(key); };
    center_->yieldKeyboard = [this] { ++yields_; };
    // Just one application id resolves, to 777, a number that differs from the 900 of the hosts
    // above, so a test can tell a pid looked up by id from one the hook reported.
    center_->pidOfApp = [](const QString& id) -> std::optional<qint64> {
        return id == QLatin1String("org.gnome.Terminal") ? std::optional<qint64>(777) : std::nullopt;
    };
}

void AgentCenterRepliesTest::cleanup()
{
    // The centre has to go before the next init(), which replaces defaults_ and scheduler_ first
    // and center_ last; an old centre would otherwise be left holding destroyed objects for a
    // moment.
    center_.reset();
}

void AgentCenterRepliesTest::cleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("final line feed") << "run the tests\n" << "run the tests";
    // A tab in the middle turns into a space instead of vanishing, so the words stay apart.
    QTest::newRow("tab between words") << "run\tthe tests" << "run the tests";
    // A reply of nothing but line ends cleans to the empty string, which sendReply refuses.
    QTest::newRow("only line feeds") << "\n\n\r\n" << "";
    // The escape byte becomes a space and the rest stays as ordinary text, so a terminal no longer
    // reads a colour sequence in it.
    QTest::newRow("escape sequence") << "a\x1b[31mb" << "a [31mb";
    // Trimming covers Unicode spaces too, here U+00A0 in front and U+2003 behind, along with the
    // plain spaces next to them.
    QTest::newRow("no-break spaces at the ends") << QString::fromUtf8("\u00a0 hi \u2003") << "hi";
    // Cleaning leaves text that looks like an option alone; it does not alter what the user meant
    // to send.
    QTest::newRow("leading dash kept") << "-rf /" << "-rf /";
}

void AgentCenterRepliesTest::cleanText()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(AgentCenter::cleanReplyText(text), cleaned);
}

// A tty is accepted as a bare name, "pts/" or "tty" followed by a number. The refused rows each
// break that in one way: "pts/../sda" has the right start but no number after it, and "ttyS0" has
// a letter where the digit belongs.
void AgentCenterRepliesTest::ttyRules_data()
{
    QTest::addColumn<QString>("tty");
    QTest::addColumn<bool>("planned");
    QTest::newRow("pts/3") << "pts/3" << true;
    QTest::newRow("tty2") << "tty2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a path") << "/dev/pts/3" << false;
    QTest::newRow("space") << "pts/3 x" << false;
    QTest::newRow("climbing out") << "pts/../sda" << false;
    QTest::newRow("serial port") << "ttyS0" << false;
    QTest::newRow("option") << "-t" << false;
}

void AgentCenterRepliesTest::ttyRules()
{
    QFETCH(QString, tty);
    QFETCH(bool, planned);
    // The agent pid and the text are fixed, so the tty alone decides whether there is a plan.
    const auto plan = AgentCenter::terminalScript(tmuxHost(tty), QStringLiteral("hi"));
    QCOMPARE(plan.has_value(), planned);
    if (plan) {
        QCOMPARE(plan->tty, tty);
        QCOMPARE(plan->text, "hi");
        QCOMPARE(plan->agentPid, 4242);
    }
    // An absent tty is a different case from the "empty" row, where the optional holds an empty
    // string. Neither gives a plan, even when there is no text to type.
    AgentHost noTty = tmuxHost();
    noTty.tty.reset();
    QVERIFY(!AgentCenter::terminalScript(noTty, std::nullopt));
}

void AgentCenterRepliesTest::replyThroughTmux()
{
    addSession(center_->store(), "s", tmuxHost());
    QVERIFY(center_->sendReply(QStringLiteral(" run the tests\n"), QStringLiteral("s")));
    // The plan carries the cleaned text, without the leading space and the line feed, and the tty
    // and pid of the session's host. As the script reports success, nothing is copied and no note
    // is left.
    QCOMPARE(plans_, (QList<TmuxPlan>{TmuxPlan{"pts/4", QStringLiteral("run the tests"), 4242}}));
    QVERIFY(copied_.isEmpty());
    QVERIFY(!center_->sessionNote());
    // Not while it works, nor for an unknown session, nor an empty reply.
    addSession(center_->store(), "s", tmuxHost(), true);
    QVERIFY(!center_->sendReply(QStringLiteral("more"), QStringLiteral("s")));
    QVERIFY(!center_->sendReply(QStringLiteral("more"), QStringLiteral("other")));
    // The tab becomes a space and is then trimmed with the line feed, which leaves nothing to
    // send.
    QVERIFY(!center_->sendReply(QStringLiteral("\n\t"), QStringLiteral("s")));
    // Still the one plan from the first reply: the three refused ones were turned down before the
    // script was run.
    QCOMPARE(plans_.size(), 1);
}

void AgentCenterRepliesTest::endedSession()
{
    // The agent's process is reported dead although its session is still in the store with its
    // turn over. The reply is refused with a note, and the text goes neither to the pane nor to
    // the clipboard.
    alive_ = false;
    addSession(center_->store(), "s", tmuxHost());
    QVERIFY(!center_->sendReply(QStringLiteral("hello"), QStringLiteral("s")));
    QCOMPARE(center_->sessionNote(), (AgentSessionNote{"s", "This session has ended."}));
    QVERIFY(plans_.isEmpty());
    QVERIFY(copied_.isEmpty());
}

void AgentCenterRepliesTest::paneNotSafeCopiesWithoutKeys_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<bool>("typesReplies");
    QTest::addColumn<QString>("note");
    // The pane is there, but a shell is in front of the agent; or the agent
    // runs in a terminal outside tmux: the runner refuses either way.
    QTest::newRow("tmux, shell in front") << "tmux" << true
                                          << "Reply copied: paste it in tmux. Pindle types replies only into the "
                                             "agent's own tmux pane.";
    // With typed replies on, the note says no key will come for this one.
    QTest::newRow("terminal outside tmux") << "Konsole" << true
                                           << "Reply copied: paste it in Konsole. Pindle types replies only into the "
                                              "agent's own tmux pane.";
    // With typed replies off the user expects no key presses, so the note leaves out the sentence
    // that explains why none will come.
    QTest::newRow("typed replies off") << "Konsole" << false << "Reply copied: paste it in Konsole.";
}

void AgentCenterRepliesTest::paneNotSafeCopiesWithoutKeys()
{
    QFETCH(QString, appName);
    QFETCH(bool, typesReplies);
    QFETCH(QString, note);
    // The reply is copied and no key is ever pressed.
    scriptWorks_ = false;
    center_->setTypesReplies(typesReplies);
    // The host keeps its tty in every row, Konsole included, so a plan is built and tried first;
    // the copy follows from the runner's refusal and not from a plan that could not be made.
    AgentHost host = tmuxHost();
    host.appName = appName;
    addSession(center_->store(), "s", host);
    // sendReply returns true here: a copied reply counts as handled, unlike the refusals for an
    // ended or working session.
    QVERIFY(center_->sendReply(QStringLiteral("run the tests"), QStringLiteral("s")));
    QCOMPARE(copied_, QStringList{"run the tests"});
    QCOMPARE(center_->sessionNote(), (AgentSessionNote{"s", note}));
    QCOMPARE(activated_, QList<qint64>{900});
    // One second is well past the 350 ms and the further 120 ms after which a timed paste would
    // have pressed its two keys.
    scheduler_->advance(1s);
    QVERIFY(pressed_.isEmpty());
    // The keyboard is given up just when a paste is to follow, so here it stays where it is.
    QCOMPARE(yields_, 0);
    QCOMPARE(center_->sessionNote(), (AgentSessionNote{"s", note}));
}

// Follows the clock of a typed reply: paste is pressed 350 ms after the reply and send 120 ms
// later. The steps stop one millisecond short of each mark, at 349 and 469 ms, then cross it, so a
// shorter or a longer delay both fail.
void AgentCenterRepliesTest::pasteIntoTheApplication()
{
    center_->setTypesReplies(true);
    addSession(center_->store(), "s", appHost(QStringLiteral("Code Helper (Renderer)")));
    QVERIFY(center_->sendReply(QStringLiteral("yes"), QStringLiteral("s")));
    QVERIFY(plans_.isEmpty()); // no tty: no pane to look for
    QCOMPARE(copied_, QStringList{"yes"});
    QCOMPARE(activated_, QList<qint64>{900});
    QVERIFY(!center_->sessionNote()); // cleared: we paste it ourselves
    QCOMPARE(yields_, 1);
    scheduler_->advance(349ms);
    QVERIFY(pressed_.isEmpty());
    scheduler_->advance(1ms);
    QCOMPARE(pressed_, QList<AgentKeyPress>{AgentKeyPress::paste});
    scheduler_->advance(119ms);
    QCOMPARE(pressed_.size(), 1);
    scheduler_->advance(1ms);
    QCOMPARE(pressed_, (QList<AgentKeyPress>{AgentKeyPress::paste, AgentKeyPress::send}));
}

void AgentCenterRepliesTest::pasteWhenAnotherAppCameForward()
{
    center_->setTypesReplies(true);
    addSession(center_->store(), "s", appHost(QStringLiteral("Code")));
    QVERIFY(center_->sendReply(QStringLiteral("yes"), QStringLiteral("s")));
    // sendReply has already activated pid 900, which the closure put into front_. Overwriting it
    // now means the check at 350 ms finds another application, so no key is pressed and the note
    // tells the user to paste by hand.
    front_ = 1; // the user went elsewhere meanwhile
    scheduler_->advance(1s);
    QVERIFY(pressed_.isEmpty());
    QCOMPARE(center_->sessionNote(), (AgentSessionNote{"s", "Reply copied: paste it in Code."}));
    // Paste pressed, then the app lost the front before Return.
    front_.reset();
    QVERIFY(center_->sendReply(QStringLiteral("again"), QStringLiteral("s")));
    scheduler_->advance(350ms);
    QCOMPARE(pressed_, QList<AgentKeyPress>{AgentKeyPress::paste});
    // The front application is checked a second time before send: without that, Return would go to
    // whatever window the user had moved to.
    front_ = 2;
    scheduler_->advance(1s);
    QCOMPARE(pressed_, QList<AgentKeyPress>{AgentKeyPress::paste});
}

void AgentCenterRepliesTest::appNames_data()
{
    QTest::addColumn<std::optional<QString>>("appName");
    QTest::addColumn<QString>("note");
    // The " Helper (Plugin)" ending is dropped, so the note names the application the user knows
    // and not one of its helper processes.
    QTest::newRow("helper") << std::optional<QString>("Code Helper (Plugin)") << "Reply copied: paste it in Code.";
    QTest::newRow("plain") << std::optional<QString>("Konsole") << "Reply copied: paste it in Konsole.";
    // With no name at all the note falls back to "the session".
    QTest::newRow("none") << std::optional<QString>() << "Reply copied: paste it in the session.";
}

void AgentCenterRepliesTest::appNames()
{
    QFETCH(std::optional<QString>, appName);
    QFETCH(QString, note);
    // Without a tty there is no plan and without an appPid nothing to activate, which leaves the
    // copy and its note as the sole outcome.
    AgentHost host;
    host.appName = appName; // no application to activate: the note stays
    addSession(center_->store(), "s", host);
    QVERIFY(center_->sendReply(QStringLiteral("x"), QStringLiteral("s")));
    QCOMPARE(center_->sessionNote()->text, note);
    QVERIFY(activated_.isEmpty());
}

void AgentCenterRepliesTest::noKeysWhenRepliesAreNotTyped()
{
    // Typed replies have not been switched on here, so this first half relies on the switch being
    // off in empty defaults.
    addSession(center_->store(), "s", appHost(QStringLiteral("Code")));
    QVERIFY(center_->sendReply(QStringLiteral("yes"), QStringLiteral("s")));
    scheduler_->advance(1s);
    QVERIFY(pressed_.isEmpty());
    QCOMPARE(center_->sessionNote()->text, "Reply copied: paste it in Code.");
    // Typed replies on, but key presses not allowed now (a locker holds the keyboard).
    center_->setTypesReplies(true);
    // Permission is taken away after the switch went on, so it has to be looked at when the reply
    // is sent and not just when the switch is turned.
    canPress_ = false;
    QVERIFY(center_->sendReply(QStringLiteral("yes"), QStringLiteral("s")));
    scheduler_->advance(1s);
    QVERIFY(pressed_.isEmpty());
}

void AgentCenterRepliesTest::focus()
{
    // The three sessions differ in what their host tells: a tty, an application id alone, and
    // nothing.
    addSession(center_->store(), "pane", tmuxHost());
    AgentHost terminal;
    terminal.appBundleID = QStringLiteral("org.gnome.Terminal");
    addSession(center_->store(), "app", terminal);
    addSession(center_->store(), "lost", AgentHost{});
    center_->focusSession(QStringLiteral("pane"));
    // A plan without text brings the pane forward and types nothing. Since it works, the
    // application is not activated as well.
    QCOMPARE(plans_, (QList<TmuxPlan>{TmuxPlan{"pts/4", std::nullopt, 4242}}));
    QVERIFY(activated_.isEmpty());
    center_->focusSession(QStringLiteral("app"));
    // The host has no appPid, so the pid comes from pidOfApp, which turns the id into 777.
    QCOMPARE(activated_, QList<qint64>{777});
    center_->focusSession(QStringLiteral("lost"));
    QCOMPARE(center_->sessionNote(), (AgentSessionNote{"lost", "Couldn't find this session's window."}));
    // A pane that cannot be found: the application instead.
    scriptWorks_ = false;
    center_->focusSession(QStringLiteral("pane"));
    // The failed plan falls back to the host's appPid, 900, and this successful focus clears the
    // note left by "lost".
    QCOMPARE(activated_, (QList<qint64>{777, 900}));
    QVERIFY(!center_->sessionNote());
}

void AgentCenterRepliesTest::detachedRequestFocuses()
{
    // One entry per call of the hook's reply callback, an empty optional standing for a connection
    // that ended without an answer.
    QList<std::optional<QByteArray>> replies;
    const std::optional<QUuid> request =
        testing::feedAgentHook(center_->store(), AgentKind::codex, "s", "PermissionRequest", tmuxHost(),
                               {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}},
                               [&](const std::optional<QByteArray>& reply) { replies.append(reply); });
    QVERIFY(request);
    // The request is still attached to its waiting hook, so there is nothing to focus and the call
    // says so.
    QVERIFY(!center_->focusIfDetached(QStringLiteral("s")));
    QVERIFY(plans_.isEmpty());
    // While the hook waits, the decision goes back to it.
    center_->decide(AgentDecision::deny(), QStringLiteral("s"));
    QCOMPARE(replies.size(), 1);
    QVERIFY(plans_.isEmpty());

    // The hook went away: answering brings the agent's pane forward instead.
    const std::optional<QUuid> second =
        testing::feedAgentHook(center_->store(), AgentKind::codex, "s", "PermissionRequest", tmuxHost(),
                               {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}},
                               [&](const std::optional<QByteArray>& reply) { replies.append(reply); });
    QVERIFY(second);
    center_->store().peerGone(*second);
    QCOMPARE(replies.size(), 2); // the connection closed without an answer
    center_->decide(AgentDecision::allow(), QStringLiteral("s"));
    // The decision finds nobody to receive it, so no third reply is made; the plan without text
    // shows that the pane was brought forward instead.
    QCOMPARE(replies.size(), 2);
    QCOMPARE(plans_, (QList<TmuxPlan>{TmuxPlan{"pts/4", std::nullopt, 4242}}));
    plans_.clear();
    QVERIFY(center_->focusIfDetached(QStringLiteral("s")));
    QCOMPARE(plans_, (QList<TmuxPlan>{TmuxPlan{"pts/4", std::nullopt, 4242}}));
    // An unknown session is refused, not treated as detached.
    QVERIFY(!center_->focusIfDetached(QStringLiteral("gone")));
}

void AgentCenterRepliesTest::typesRepliesSwitch()
{
    QSignalSpy changed(center_.get(), &AgentCenter::typesRepliesChanged);
    canPress_ = true;
    center_->setTypesReplies(true);
    // Keys are already allowed, so turning the switch on asks for nothing.
    QCOMPARE(asks_, 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(defaults_->boolValue(AgentCenter::typesRepliesKey), true);
    // Setting the value it already has sends no signal.
    center_->setTypesReplies(true);
    QCOMPARE(changed.size(), 1);
    canPress_ = false;
    center_->setTypesReplies(false);
    // Turning on while keys are not allowed asks for them. Off and on together bring one ask, so
    // the off step adds none.
    center_->setTypesReplies(true);
    QCOMPARE(asks_, 1);
}

// The test class is declared in a .cpp file, so its moc output has to be included at the end,
// after the class, for the Q_OBJECT code to be compiled.
QTEST_MAIN(AgentCenterRepliesTest)
#include "tst_agent_center_replies.moc"
