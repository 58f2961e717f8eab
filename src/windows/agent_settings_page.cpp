/*
 * Builds the settings page for coding agents: connecting their hooks, what the notch shows and
 * plays, typed replies and usage limits. The constructor lays everything out once. After that,
 * signals from AgentCenter and AppSettings lead to refreshConnections() and refreshSounds(), which
 * work out texts and visibility afresh from the current state. A click on a connection button only
 * asks AgentCenter for a change; the button's new text comes with the signals.
 */
#include "windows/agent_settings_page.h"

#include "agents/agent_center.h"
#include "platform/alert_sound_playing.h"
#include "settings/app_settings.h"

#include <QHBoxLayout>
#include <QStandardItemModel>

namespace pindle {

namespace {

// Shown by refreshConnections() only while Codex counts as connected.
const QString codexTrustText = QStringLiteral(
    "One more step for Codex: it runs new hooks only after you trust them. In Codex, open Settings ▸ Hooks and "
    "press Trust all, or Trust beside each of Pindle's six hooks. That page lists hooks only while a project folder "
    "is open in Codex: if it says No hooks found, add a project first, or type /hooks in Codex's command-line tool. "
    "Until then Pindle follows Codex from its session files: what it is doing and when it waits for you, without "
    "Allow and Deny at the notch.");

const QString notchFooterText = QStringLiteral(
    "A working agent is shown before a running timer; the timer keeps counting and comes back when the agent "
    "stops. Without cards, a request waits in the Agents tab and in the agent's own window.");
// Begins with a space because refreshSounds() appends it to notchFooterText.
const QString bellSentence =
    QStringLiteral(" The system bell is the alert sound of your desktop's sound settings.");

} // namespace

QList<std::pair<QString, QString>> AgentSettingsPage::soundChoices()
{
    // The bell has to stay first: soundPicker() takes the first entry apart from the rest and sets
    // a separator after it. Its empty string is the stored value, while a bundled sound is stored
    // under the name it shows.
    QList<std::pair<QString, QString>> choices{{QStringLiteral("System bell"), QString()}};
    for (const QString& name : AppSettings::alertSoundNames())
        choices.append({name, name});
    return choices;
}

AgentSettingsPage::AgentSettingsPage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    AppSettings* settings = services_.settings;
    AgentCenter* agents = services_.agents;

    SettingsSection& connections = addSection();
    // The order here is the order of the rows. An agent needs its place in this list to get a
    // label and a button, since refreshConnections() walks only the buttons made here.
    for (const AgentKind kind : {AgentKind::claude, AgentKind::codex, AgentKind::cursor, AgentKind::antigravity}) {
        auto* cell = new QWidget(widget());
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        auto* state = new QLabel(QStringLiteral("Not found on this computer"), cell);
        auto* button = new QPushButton(cell);
        connect(button, &QPushButton::clicked, this, [agents, kind] {
            // Looked up at the click, not when the page is built, so the button acts on the
            // present state. Any state other than connected, a missing entry included, leads to
            // installHooks().
            const auto found = agents->connections().constFind(kind);
            if (found != agents->connections().constEnd() && *found == AgentCenter::Connection::connected)
                agents->removeHooks(kind);
            else
                agents->installHooks(kind);
        });
        line->addWidget(state);
        line->addWidget(button);
        line->addStretch(1);
        // Every row's button can carry the same word, so the description tells a screen reader
        // which agent this one belongs to.
        button->setAccessibleDescription(displayName(kind));
        stateLabels_.insert(kind, state);
        buttons_.insert(kind, button);
        connections.addRow(displayName(kind), cell);
    }
    codexNote_ = new SettingsNote(SettingsNote::Kind::secondary, {}, widget());
    connections.addWide(codexNote_);
    watcherNote_ = new SettingsNote(SettingsNote::Kind::warning, {}, widget());
    connections.addWide(watcherNote_);
    connections.setFooter(QStringLiteral(
        "Connect adds Pindle's entries to the agent's own hooks file (~/.claude/settings.json, ~/.codex/hooks.json, "
        "~/.cursor/hooks.json or ~/.gemini/config/hooks.json), keeps a backup beside it and leaves the rest alone. "
        "If you move Pindle later, it points its own entries at its new place when it next starts. For Codex it "
        "also keeps a small script beside that file (~/.codex/pindle-hook.sh), which is what its entries run: when "
        "Pindle moves only the script changes, so Codex need not trust the hooks again. What an agent reports is "
        "shown in the notch and kept in memory only. While Codex is connected, Pindle also reads the session files "
        "Codex keeps in ~/.codex/sessions as they are written, to follow a session Codex doesn't run the hooks for. "
        "Cursor's approvals stay in Cursor, and Antigravity's in Antigravity (one hooks file for its command line, "
        "app and editor)."));
    // Connection states, the watcher's note and the set of running changes can each change alone,
    // yet all feed the same rows. One refresh that recomputes everything serves the three signals,
    // in whatever order they come.
    connect(agents, &AgentCenter::connectionsChanged, this, &AgentSettingsPage::refreshConnections);
    connect(agents, &AgentCenter::noteChanged, this, &AgentSettingsPage::refreshConnections);
    connect(agents, &AgentCenter::changingChanged, this, &AgentSettingsPage::refreshConnections);

    // Kept as a member and set before the soundPicker() calls below, which add their rows to it;
    // refreshSounds() later hides those rows and changes the footer.
    notchSection_ = &addSection();
    QCheckBox* atNotch = settingSwitch(QStringLiteral("Show working agents at the notch"), settings,
                                       &AppSettings::agentsAtNotch, &AppSettings::setAgentsAtNotch,
                                       &AppSettings::agentsAtNotchChanged, widget());
    connect(atNotch, &QCheckBox::toggled, this, [this] {
        // The callback may be unset, in which case the switch works without it.
        if (services_.refreshLiveActivity)
            services_.refreshLiveActivity();
    });
    notchSection_->addWide(atNotch);
    notchSection_->addWide(settingSwitch(QStringLiteral("Show a card when an agent needs you or finishes"), settings,
                                         &AppSettings::agentCards, &AppSettings::setAgentCards,
                                         &AppSettings::agentCardsChanged, widget()));
    notchSection_->addWide(settingSwitch(QStringLiteral("Play a sound when an agent needs you or finishes"), settings,
                                         &AppSettings::agentSound, &AppSettings::setAgentSound,
                                         &AppSettings::agentSoundChanged, widget()));
    // Both pickers are kept because refreshSounds() finds their rows by the box.
    asksSound_ = soundPicker(QStringLiteral("When an agent needs you"), &AppSettings::agentAsksSound,
                             &AppSettings::setAgentAsksSound, &AppSettings::agentAsksSoundChanged);
    doneSound_ = soundPicker(QStringLiteral("When an agent finishes"), &AppSettings::agentDoneSound,
                             &AppSettings::setAgentDoneSound, &AppSettings::agentDoneSoundChanged);
    connect(settings, &AppSettings::agentSoundChanged, this, &AgentSettingsPage::refreshSounds);

    SettingsSection& replies = addSection();
    // This switch and the usage one below are bound to AgentCenter, not to AppSettings like those
    // of the notch section.
    replies.addWide(settingSwitch(QStringLiteral("Paste and send my replies in the agent's app"), agents,
                                  &AgentCenter::typesReplies, &AgentCenter::setTypesReplies,
                                  &AgentCenter::typesRepliesChanged, widget()));
    replies.setFooter(QStringLiteral(
        "A reply from the notch is typed straight into the agent's tmux pane. For an agent in any other terminal "
        "it is only copied and the terminal comes forward: you paste it there yourself. For an agent in another "
        "app it is copied and the app comes forward; with this on, Pindle also presses Ctrl+V and Enter there for "
        "you. It needs the XTest extension of your X session. The reply goes to whatever has the keyboard in that "
        "app, so the chat you answer should be the one that is open."));

    SettingsSection& usage = addSection();
    usage.addWide(settingSwitch(QStringLiteral("Show how much of my limits is left"), agents, &AgentCenter::usageOn,
                                &AgentCenter::setUsageOn, &AgentCenter::usageOnChanged, widget()));
    usage.setFooter(QStringLiteral(
        "Claude Code tells Pindle through its status line (yours keeps working), on Pro, Max and Ultra plans only; "
        "Team, Enterprise and API key sign-ins get no limits from it. Codex's figures are read from its session "
        "files. If GitHub Copilot is on this computer, Pindle asks api.github.com with the sign-in Copilot saved "
        "here; the sign-in goes nowhere else and is not kept. While the Antigravity app is open, Pindle asks its "
        "own server on this computer, with the key that app leaves for it in ~/.gemini/antigravity/daemon; the key "
        "goes nowhere else and is not kept. Only percentages and reset times are kept, in memory."));

    // Last, because both refreshes need the widgets made above: until they run, the buttons have
    // no text and the sound rows don't yet follow the sound switch.
    refreshConnections();
    refreshSounds();
}

// Makes one sound row in the notch section. The getter, setter and change signal come as member
// pointers, so the two sound settings share this code; the box follows the setting, and a choice
// by the user is stored and then played.
QComboBox* AgentSettingsPage::soundPicker(const QString& title, const QString& (AppSettings::*get)() const,
                                          void (AppSettings::*set)(const QString&), void (AppSettings::*changed)())
{
    AppSettings* settings = services_.settings;
    auto* box = new QComboBox(widget());
    const auto choices = soundChoices();
    box->addItem(choices.first().first, choices.first().second);
    // The separator takes index 1 of the box, so positions in the box and in `choices` differ from
    // there on: choices[1] is box item 2. That is why the code below goes by item data and never
    // by index into `choices`.
    box->insertSeparator(1);
    for (qsizetype i = 1; i < choices.size(); ++i)
        box->addItem(choices[i].first, choices[i].second);
    // Shows the stored sound. A stored name that isn't in the list gives index -1 and leaves the
    // box as it is.
    const auto select = [box, settings, get] {
        const int index = box->findData((settings->*get)());
        if (index >= 0 && index != box->currentIndex())
            box->setCurrentIndex(index);
    };
    select();
    // The box is the context object, so the connection ends with it and the lambda never uses a
    // deleted box.
    connect(settings, changed, box, select);
    // activated() comes only from the user, not from setCurrentIndex(), so select() neither writes
    // the setting back nor plays a sound. It also comes when the same entry is chosen again, which
    // plays that sound once more.
    connect(box, &QComboBox::activated, this, [this, box, settings, set](int index) {
        const QString name = box->itemData(index).toString();
        (settings->*set)(name);
        preview(name);
    });
    notchSection_->addRow(title, box);
    return box;
}

// Stays silent when there is no sound service.
void AgentSettingsPage::preview(const QString& name)
{
    // Only names of the list reach the player; anything else rings the bell.
    if (services_.sounds)
        services_.sounds->play(AppSettings::alertSoundNames().contains(name) ? name : QString());
}

void AgentSettingsPage::pageShown()
{
    // Nothing is redrawn here; the page follows through the AgentCenter signals connected in the
    // constructor.
    services_.agents->refresh();
}

// Each row shows either its label or its button, never both: the label while checking or when the
// agent wasn't found, otherwise the button.
void AgentSettingsPage::refreshConnections()
{
    const AgentCenter::Connections& connections = services_.agents->connections();
    // Until the agents' files have been read, nothing is offered.
    const bool checking = services_.agents->isCheckingConnections();
    for (auto it = buttons_.constBegin(); it != buttons_.constEnd(); ++it) {
        const AgentKind kind = it.key();
        // An agent without an entry counts as not found.
        const AgentCenter::Connection state = connections.value(kind, AgentCenter::Connection::notFound);
        QLabel* label = stateLabels_.value(kind);
        QPushButton* button = it.value();
        // Set in every state, but seen only when the next line shows the label.
        label->setText(checking ? QStringLiteral("Checking…") : QStringLiteral("Not found on this computer"));
        label->setVisible(checking || state == AgentCenter::Connection::notFound);
        button->setVisible(!checking && state != AgentCenter::Connection::notFound);
        const bool connected = state == AgentCenter::Connection::connected;
        // The edit runs on its own; the button waits for it.
        const bool busy = services_.agents->changing().contains(kind);
        // While a change runs, the state is read as the one being left: busy and connected means
        // "Disconnecting…", busy and anything else "Connecting…".
        const QString text = busy ? (connected ? QStringLiteral("Disconnecting…") : QStringLiteral("Connecting…"))
                                  : (connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
        button->setText(text);
        button->setEnabled(!busy);
        // Follows the text, so a screen reader hears the action together with the agent's name.
        button->setAccessibleName(text + QLatin1Char(' ') + displayName(kind));
    }
    const bool codexConnected = connections.value(AgentKind::codex, AgentCenter::Connection::notFound)
                                == AgentCenter::Connection::connected;
    // An empty text clears the note, so the advice goes away once Codex is disconnected.
    codexNote_->setText(codexConnected ? codexTrustText : QString());
    watcherNote_->setText(services_.agents->note().value_or(QString()));
}

// With the sound switch off, the two pickers are hidden and the footer drops its sentence about
// the bell, which only explains an entry of those pickers.
void AgentSettingsPage::refreshSounds()
{
    const bool on = services_.settings->agentSound();
    notchSection_->setRowVisible(asksSound_, on);
    notchSection_->setRowVisible(doneSound_, on);
    notchSection_->setFooter(on ? notchFooterText + bellSentence : notchFooterText);
}

} // namespace pindle
