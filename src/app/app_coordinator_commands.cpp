// The command list: every command the program offers, with its texts, and
// the three whose tiles follow live state.

#include "app/app_coordinator.h"

#include "commands/command_registry.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"
#include "system/speed_test.h"

namespace pindle {

namespace {

// Copies UTF-8 literals into QStrings, so the text may hold characters outside ASCII. Fields
// without a parameter, such as isOn and glyph, keep their defaults; the timer and keep-awake
// commands set them on the returned descriptor afterwards. Leaving out the last two arguments
// means no direct shortcut and no label of its own.
CommandDescriptor describe(const char* id, const char* title, const char* subtitle, const char* systemImage,
                           QStringList keywords, bool supportsDirectShortcut = false,
                           std::optional<QString> label = std::nullopt)
{
    CommandDescriptor descriptor;
    descriptor.id = CommandID(QString::fromUtf8(id));
    descriptor.title = QString::fromUtf8(title);
    descriptor.subtitle = QString::fromUtf8(subtitle);
    descriptor.systemImage = QString::fromUtf8(systemImage);
    descriptor.keywords = std::move(keywords);
    descriptor.supportsDirectShortcut = supportsDirectShortcut;
    descriptor.label = std::move(label);
    return descriptor;
}

// A command that only opens a paper, whoever started it.
Command paperCommand(CommandDescriptor descriptor, PaperMode paper)
{
    // The handler captures only the enum value, not the coordinator, so it needs none of the
    // liveness checks the other handlers make.
    return {std::move(descriptor), [paper](CommandInvocation) { return CommandOutcome::showPaper(paper); }};
}

// Lengths in minutes, offered in this order. Each one also forms a command id ("timer-25"), so a
// repeated value would give two choices the same id.
const QList<int> timerLengths{5, 10, 15, 25, 45, 60};

} // namespace

// Fixed commands are registered inline here. The three with live state have methods of their own,
// because their texts are computed at registration and have to be built again when that state
// changes, as the keep-awake handler does by calling its method again.
void AppCoordinator::registerCommands()
{
    using S = QStringList;
    commands_->registerCommand(paperCommand(
        describe("clipboard-history", "Clipboard History", "Shows what you copied recently", "doc.on.clipboard",
                 S{"copy", "paste", "pasteboard", "clips"}, true, QStringLiteral("Clipboard")),
        PaperMode::clipboard));
    commands_->registerCommand(paperCommand(
        describe("screenshot", "Screenshot", "Captures an area, a window or a display", "camera.viewfinder",
                 S{"capture", "screen", "snap", "grab", "window", "display"}, true),
        PaperMode::screenshot));
    commands_->registerCommand(paperCommand(
        describe("file-shelf", "File Shelf", "Keeps files and folders you set aside", "tray.full",
                 S{"files", "folders", "finder", "file manager", "documents", "stash", "keep"}, true,
                 QStringLiteral("Shelf")),
        PaperMode::fileShelf));
    commands_->registerCommand(paperCommand(
        describe("quick-notes", "Quick Notes", "A scratchpad of plain-text notes, kept on this computer",
                 "note.text", S{"notes", "note", "scratchpad", "write", "jot", "memo", "text"}, true,
                 QStringLiteral("Notes")),
        PaperMode::quickNotes));
    // The handler holds a QPointer rather than a bare this, because it is stored in the registry
    // and may be called when the coordinator is already gone; a QPointer reads as null once its
    // QObject is destroyed.
    commands_->registerCommand(
        {describe("pick-colour", "Pick Colour", "Copies the hex code of a pixel you click", "eyedropper",
                  S{"color", "colour", "hex", "eyedropper", "sampler", "pixel", "swatch"}, false,
                  QStringLiteral("Colour")),
         [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
             // The conditional operator binds looser than &&, so both checks together form the
             // condition. The tearingDown_ test covers the time when the object still exists but
             // is shutting down. pickColour() itself decides the outcome in the normal case.
             return self && !self->tearingDown_ ? self->pickColour() : CommandOutcome::closeNotepad();
         }});
    commands_->registerCommand(
        {describe("prompter", "Prompter", "Reads your script at the camera and follows your voice", "text.viewfinder",
                  S{"teleprompter", "script", "speech", "talk", "video", "record", "camera", "read", "autocue"},
                  true),
         [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
             return self && !self->tearingDown_ ? self->openPrompter() : CommandOutcome::closeNotepad();
         }});
    registerTimerCommand();
    registerKeepAwakeCommand();
    registerSpeedTestCommand();
    commands_->registerCommand({describe("settings", "Settings", "Opens Pindle settings", "gearshape",
                                         S{"preferences", "options", "shortcut"}),
                                [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
                                    // Only the opening of the settings depends on the coordinator
                                    // being there; the notepad is closed in either case.
                                    if (self && !self->tearingDown_)
                                        self->openSettings();
                                    return CommandOutcome::closeNotepad();
                                }});
}

// Builds the tile from the timer's state at this moment, in one of two shapes: a running timer
// gives a cancel tile without choices, otherwise the tile offers one choice for each entry in
// timerLengths. The id stays "timer" in both shapes. The texts are a snapshot and do not count
// down by themselves.
void AppCoordinator::registerTimerCommand()
{
    CommandDescriptor descriptor =
        describe("timer", "Timer", "Tells you when a set time is up", "timer",
                 {QStringLiteral("countdown"), QStringLiteral("alarm"), QStringLiteral("remind"),
                  QStringLiteral("minutes"), QStringLiteral("pomodoro"), QStringLiteral("stop"),
                  QStringLiteral("stopwatch")});
    QList<Command> choices;
    // An empty optional means there is no time left to show and leads to the list of lengths. With
    // 7 minutes left the title reads "Cancel Timer · 7 min left" and the glyph "7 min".
    if (const std::optional<int> left = timer_->minutesLeft()) {
        descriptor.title = QStringLiteral("Cancel Timer · ") + QString::number(*left) + QStringLiteral(" min left");
        descriptor.subtitle = QStringLiteral("Stops the running timer");
        descriptor.label = QStringLiteral("Cancel");
        descriptor.glyph = QString::number(*left) + QStringLiteral(" min");
        descriptor.isOn = true;
    } else {
        // For 25 this gives the id "timer-25", the title "25 minutes", and the glyph "25" with the
        // label "min".
        for (const int minutes : timerLengths) {
            const QString n = QString::number(minutes);
            CommandDescriptor choice;
            choice.id = CommandID(QStringLiteral("timer-") + n);
            choice.title = n + QStringLiteral(" minutes");
            choice.subtitle = QStringLiteral("Starts a ") + n + QStringLiteral("-minute timer");
            choice.systemImage = QStringLiteral("timer");
            choice.label = QStringLiteral("min");
            choice.glyph = n;
            // The minutes are captured by value, so each choice keeps its own length after the
            // loop has moved on. startTimer() supplies the text of the note; without a usable
            // coordinator the note is empty.
            choices.append({choice, [self = QPointer<AppCoordinator>(this), minutes](CommandInvocation) {
                                if (!self || self->tearingDown_)
                                    return CommandOutcome::showNote(QString());
                                return CommandOutcome::showNote(self->startTimer(minutes));
                            }});
        }
    }
    commands_->registerCommand({descriptor,
                                [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
                                    // Decided by the state now, not by what the tile showed.
                                    if (!self || self->tearingDown_ || !self->timer_->isRunning())
                                        return CommandOutcome::showChoices();
                                    // Reached only when the timer is running at the moment of the
                                    // call. A tile that still showed the lengths therefore cancels
                                    // too, rather than offering a second timer.
                                    self->timer_->cancel();
                                    return CommandOutcome::showNote(QStringLiteral("Timer cancelled."));
                                }},
                               choices);
}

// Gives the tile one of three behaviours: on, it turns keep awake off; off with a lid, it offers
// two choices; off without a lid, it turns keep awake on directly. The texts and the choices are
// fixed at registration, so this has to run again after the state changes.
void AppCoordinator::registerKeepAwakeCommand()
{
    const bool on = keepAwake_->isOn();
    const bool hasLid = keepAwake_->hasLid();
    // Being on takes precedence over having a lid, so the lid wording appears only while keep
    // awake is off. The label is chosen separately, by holdsLid().
    CommandDescriptor descriptor = describe(
        "keep-awake", on ? "Let Computer Sleep" : "Keep Computer Awake",
        on ? "Lets your computer and display sleep again"
           : (hasLid ? "Stops your computer from sleeping, with the lid open or closed"
                     : "Stops your computer and display from sleeping"),
        on ? "cup.and.saucer.fill" : "cup.and.saucer",
        {QStringLiteral("awake"), QStringLiteral("sleep"), QStringLiteral("caffeine"), QStringLiteral("coffee"),
         QStringLiteral("display"), QStringLiteral("idle"), QStringLiteral("screen saver"), QStringLiteral("lid"),
         QStringLiteral("closed"), QStringLiteral("agents")},
        false, keepAwake_->holdsLid() ? QStringLiteral("Lid closed") : QStringLiteral("Awake"));
    descriptor.isOn = on;

    // Runs only inside this method, so capturing this is enough to build the QPointer. The command
    // it returns outlives the call and keeps just that QPointer and the lid flag, which becomes
    // the second argument of setKeepAwake().
    auto choice = [this](const char* id, const char* title, const char* subtitle, const char* image, bool lid) {
        CommandDescriptor d = describe(id, title, subtitle, image, {});
        return Command{d, [self = QPointer<AppCoordinator>(this), lid](CommandInvocation) {
                           if (!self || self->tearingDown_)
                               return CommandOutcome::showNote(QString());
                           return CommandOutcome::showNote(self->setKeepAwake(true, lid));
                       }};
    };
    QList<Command> choices;
    // Without a lid there is nothing to choose: the command turns keep awake
    // on at once.
    if (!on && hasLid) {
        // The last argument is the only difference in effect: false for the open lid, true to keep
        // the computer awake with the lid closed as well.
        choices = {choice("keep-awake-lid-open", "Lid open",
                          "Awake while idle; closing the lid still suspends your computer", "laptopcomputer", false),
                   choice("keep-awake-lid-closed", "Lid closed", "Awake with the lid closed too, so agents keep working",
                          "laptopcomputer.slash", true)};
    }
    commands_->registerCommand({descriptor,
                                [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
                                    if (!self || self->tearingDown_)
                                        return CommandOutcome::showChoices();
                                    // Asks the live state again instead of using the "on" computed
                                    // above, which may be out of date by the time the command is
                                    // run.
                                    if (self->keepAwake_->isOn()) {
                                        self->keepAwake_->set(false, false);
                                        // Rebuilds the tile with its "off" texts. Registering the
                                        // same id may replace the very lambda that is running, so
                                        // nothing after this call should read a captured value;
                                        // the return below uses only a literal.
                                        self->registerKeepAwakeCommand();
                                        return CommandOutcome::showNote(
                                            QStringLiteral("Your computer can sleep again."));
                                    }
                                    if (!self->keepAwake_->hasLid())
                                        return CommandOutcome::showNote(self->setKeepAwake(true, false));
                                    // Left for the case of being off with a lid: the user picks
                                    // between the two choices registered with this command.
                                    return CommandOutcome::showChoices();
                                }},
                               choices);
}

// Describes three conditions in one tile: a running test, no network, and ready. A running test
// comes before offline in the title and the label, while the subtitle and the icon depend on
// offline alone.
void AppCoordinator::registerSpeedTestCommand()
{
    const bool running = speedTest_->isRunning();
    // Not known yet counts as online.
    const bool offline = network_->isOnline() == std::optional<bool>(false);
    // Empty when there is no earlier result, in which case the ready tile carries the label
    // "Speed" and no glyph.
    const std::optional<SpeedTestResult> result = speedTest_->last();

    CommandDescriptor descriptor;
    descriptor.id = CommandID(QStringLiteral("speed-test"));
    descriptor.title = running ? QStringLiteral("Testing Speed…")
                               : (offline ? QStringLiteral("Offline") : QStringLiteral("Test Internet Speed"));
    descriptor.subtitle = offline ? QStringLiteral("Your computer has no network connection")
                                  : QStringLiteral("Measures download, upload and latency with speedtest.net");
    descriptor.systemImage = offline ? QStringLiteral("wifi.slash") : QStringLiteral("speedometer");
    descriptor.keywords = {QStringLiteral("internet"), QStringLiteral("network"),  QStringLiteral("wifi"),
                           QStringLiteral("wi-fi"),    QStringLiteral("speed"),    QStringLiteral("bandwidth"),
                           QStringLiteral("download"), QStringLiteral("upload"),   QStringLiteral("ping"),
                           QStringLiteral("latency"),  QStringLiteral("online"),   QStringLiteral("offline"),
                           QStringLiteral("connection"), QStringLiteral("fast")};
    if (running)
        descriptor.label = QStringLiteral("Testing");
    else if (offline)
        descriptor.label = QStringLiteral("Offline");
    else
        descriptor.label = result ? QStringLiteral("Mbps") : QStringLiteral("Speed");
    // Must match the case in which the label above becomes "Mbps": the figure and its unit belong
    // together. Only the download speed is shown, not the upload or the latency.
    if (!running && !offline && result)
        descriptor.glyph = formatMegabits(result->download);
    descriptor.isOn = running;

    // Captures neither running nor offline, since both may have changed since registration.
    // startSpeedTest() is called whatever the tile showed, and the text it returns becomes the
    // note.
    commands_->registerCommand({descriptor, [self = QPointer<AppCoordinator>(this)](CommandInvocation) {
                                    if (!self || self->tearingDown_)
                                        return CommandOutcome::showNote(QString());
                                    return CommandOutcome::showNote(self->startSpeedTest());
                                }});
}

} // namespace pindle
