// The feature actions behind shortcuts, commands and the menu: keep awake,
// timers and their alarm, the timer dial, the speed test, the prompter.

#include "app/app_coordinator.h"

#include "clipboard/clip_payload.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "livingnotch/living_notch_controller.h"
#include "platform/alert_sound_playing.h"
#include "platform/desktop_coordinates.h"
#include "prompter/prompter_controller.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/screenshot_clipboard.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"
#include "system/speed_test.h"

#include <algorithm>
#include <cmath>
#include "windows/general_settings_page.h"

namespace pindle {

namespace {

// A mascot whose top is no further than this below the notch stands by it.
constexpr double byTheNotch = 24;

} // namespace

// Commands from the registry go through runCommand and then openPaper, so their outcome decides
// which paper appears. The other cases act on the companion or a service directly. The outcomes of
// pickColour and openPrompter are dropped here, so a note they return is not shown on this path.
void AppCoordinator::handleShortcut(ShortcutAction action)
{
    CompanionController& companion = *companion_;
    auto runCommand = [this](const char* id) {
        openPaper(commands_->run(CommandID(QString::fromLatin1(id)), CommandInvocation::directShortcut));
    };
    switch (action) {
    case ShortcutAction::summon:
        companion.summon();
        break;
    case ShortcutAction::clipboard:
        runCommand("clipboard-history");
        break;
    case ShortcutAction::screenshot:
        runCommand("screenshot");
        break;
    case ShortcutAction::commandPaper:
        companion.openCommandPaper();
        break;
    case ShortcutAction::quickNotes:
        runCommand("quick-notes");
        break;
    case ShortcutAction::fileShelf:
        runCommand("file-shelf");
        break;
    case ShortcutAction::textCapture:
        // The destination is read from the settings at each press, so a change there applies to
        // the next capture.
        companion.runCapture(CaptureMode::text, settings_->screenshotDestination(), false, false, false);
        break;
    case ShortcutAction::pickColour:
        pickColour();
        break;
    case ShortcutAction::timer:
        companion.openCommandPaper(CommandID(QStringLiteral("timer")));
        break;
    case ShortcutAction::keepAwake:
        // Only switching off happens at once. Switching on opens the paper at its keep-awake
        // command instead of calling set here.
        if (keepAwake_->isOn()) {
            keepAwake_->set(false, false);
            registerKeepAwakeCommand();
            companion.announceKeepAwakeOff();
        } else {
            companion.openCommandPaper(CommandID(QStringLiteral("keep-awake")));
        }
        break;
    case ShortcutAction::prompter:
        // With a session open the key plays or pauses it; openPrompter runs only when there is
        // none.
        if (prompter_->hasSession())
            prompter_->togglePlaying();
        else
            openPrompter();
        break;
    }
}

void AppCoordinator::openPaper(const std::optional<CommandOutcome>& outcome)
{
    // A direct shortcut or a menu entry shows no note.
    if (!outcome || outcome->kind() != CommandOutcome::Kind::showPaper)
        return;
    // Clipboard and screenshot have their own entry points in the companion, while shelf and notes
    // are toggled. The commands mode does nothing here, as the command paper is opened by
    // openCommandPaper.
    switch (outcome->paper()) {
    case PaperMode::clipboard:
        companion_->openClipboardHistory();
        break;
    case PaperMode::screenshot:
        companion_->startCapture();
        break;
    case PaperMode::fileShelf:
    case PaperMode::quickNotes:
        companion_->togglePaper(outcome->paper());
        break;
    case PaperMode::commands:
        break;
    }
}

// Starts from the screen's own top edge and only ever grows, so with no visible notch or mascot on
// this screen the answer is that edge. The result is a y coordinate on the desktop, not a height.
int AppCoordinator::coveredAtTop(const QRect& screen) const
{
    const DesktopCoordinates desktop = DesktopCoordinates::current();
    double covered = screen.top();
    if (livingNotch_ && livingNotch_->mode() != LivingNotchMode::hidden) {
        for (const auto& surface : livingNotch_->surfaces()) {
            const QRectF notch = desktop.toQt(surface->entry.rect);
            // Surfaces may belong to other screens; those that don't touch this one must not push
            // its windows down.
            if (notch.intersects(screen))
                covered = std::max(covered, notch.bottom());
        }
    }
    // Awake, the mascot first stands right under the notch, and may be left
    // there: a window's title must not go under it. Standing lower down, it
    // is where the user put it.
    const std::optional<DisplayStage>& stage = companion_->stage();
    if (companion_->state() != CompanionState::sleeping && stage) {
        // The displayed centre is relative to the stage, so the stage's top left corner is added
        // to get desktop coordinates before comparing with the screen.
        const QPointF centre = companion_->displayedCharacterCenter() + desktop.toQt(stage->frame).topLeft();
        const QRectF body(centre.x() - 24, centre.y() - 50, 48, 100);
        // This has to follow the notch loop, because it measures from the notch's bottom. With
        // covered at 32, a body whose top is at 56 still counts and raises the result to 156; one
        // at 57 is ignored.
        if (body.intersects(screen) && body.top() <= covered + byTheNotch)
            covered = std::max(covered, body.bottom());
    }
    // Rounded up, so a fractional edge such as 32.5 gives 33 and a window placed there does not
    // overlap it.
    return int(std::ceil(covered));
}

QString AppCoordinator::setKeepAwake(bool on, bool holdLid)
{
    keepAwake_->set(on, holdLid);
    registerKeepAwakeCommand();
    // Nothing on this desktop took the request: never claim it stays awake.
    if (on && !keepAwake_->isOn() && !keepAwake_->problem().isEmpty())
        return keepAwake_->problem();
    // The sentence follows the state after the request, not the arguments, so it reports what
    // really took effect.
    if (!keepAwake_->isOn())
        return QStringLiteral("Your computer can sleep again.");
    if (keepAwake_->holdsLid())
        return QStringLiteral("Your computer will stay awake, lid closed too, until you turn this off.");
    return QStringLiteral("Your computer will stay awake until you turn this off.");
}

QString AppCoordinator::startTimer(int minutes)
{
    timer_->start(minutes);
    return QString::number(minutes) + QStringLiteral("-minute timer started.");
}

void AppCoordinator::timerFinished(int minutes)
{
    // The count starts over with each finished timer, so alarmBuzzed keeps the same rhythm for
    // every alarm.
    alarmBuzzes_ = 0;
    playAlertSound(QStringLiteral("Glass"));
    companion_->announceTimerEnd(minutes);
}

void AppCoordinator::alarmBuzzed()
{
    const int buzz = ++alarmBuzzes_;
    // The alarm rings again on buzzes 5, 9, 13, …
    if (buzz >= 2 && buzz % 4 == 1)
        playAlertSound(QStringLiteral("Glass"));
}

void AppCoordinator::playAlertSound(const QString& name)
{
    environment_.alertSounds->play(name);
}

int AppCoordinator::dialStep(int minutes, int steps)
{
    // Integer division snaps to multiples of 5: 12 goes up to 15 and down to 10. At 10 the scale
    // changes, so one step up gives 15 and one down gives 9. The loop may leave the range, as 2
    // with five steps down reaches -3, which the clamp turns into 0.
    int value = minutes;
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            value = value < 10 ? value + 1 : value / 5 * 5 + 5;
        else
            value = value > 10 ? (value - 1) / 5 * 5 : value - 1;
    }
    return std::clamp(value, 0, 180);
}

void AppCoordinator::turnTimerDial(bool precise, double delta)
{
    int steps = 0;
    if (precise) {
        // Ten units make one step and the remainder waits for the next event. A rest of 4 plus a
        // delta of 17 gives two steps and leaves 1. Truncation works alike both ways: -13 gives
        // one step down and leaves -3.
        const double total = delta + dialRest_;
        steps = static_cast<int>(std::trunc(total / 10));
        dialRest_ = total - steps * 10.0;
    } else {
        // A wheel without precise deltas moves one step per event, whatever the size of its delta.
        steps = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    }
    // Small trackpad movements do not start the dial.
    if (steps == 0 && !dialMinutes_)
        return;

    // The first turn starts from the running timer's minutes, or 0 without one; later turns
    // continue from the dial, which has not touched the timer yet.
    const int base = dialMinutes_.value_or(timer_->minutesLeft().value_or(0));
    dialMinutes_ = dialStep(base, steps);
    // A detent would tap the trackpad here; Linux has no haptic feedback.
    refreshLiveActivity();
    // The timer changes only when this wait ends. A precise movement too small for a step still
    // schedules it anew while the dial is open.
    dialSettle_ = scheduler().after(dialSettleDelay, weakly([](AppCoordinator& self) { self.settleTimerDial(); }));
}

void AppCoordinator::settleTimerDial()
{
    if (!dialMinutes_)
        return;
    const int minutes = *dialMinutes_;
    // Cleared before the refresh below, since the dial outranks the timer in the live indicator
    // and would stay shown otherwise. Dropping the rest keeps it out of the next turn.
    dialMinutes_.reset();
    dialSettle_.cancel();
    dialRest_ = 0;
    if (minutes > 0) {
        // A dial turned from 7 to 8 and back leaves a timer with 7 minutes left running, rather
        // than restarting it at a full 7.
        if (timer_->minutesLeft() != std::optional<int>(minutes))
            timer_->start(minutes);
    } else if (timer_->isRunning()) {
        timer_->cancel();
    }
    refreshLiveActivity();
}

QString AppCoordinator::startSpeedTest()
{
    // Only a known offline state stops the test; while the state is still unknown it goes ahead.
    if (network_->isOnline() == std::optional<bool>(false))
        return QStringLiteral("You're offline, so there's nothing to test.");
    const QString alreadyRunning = QStringLiteral("A speed test is already running.");
    if (speedTest_->isRunning())
        return alreadyRunning;
    const QString testing = QStringLiteral("Testing your connection with speedtest.net. This takes about 30 seconds.");
    speedTest_->run(weakly([testing, alreadyRunning](AppCoordinator& self, std::optional<SpeedTestResult> result) {
        self.companion_->announceNetwork(result ? NetworkNotice::speed(*result) : NetworkNotice::speedFailed());
        // The paper that said the test runs says how it ended.
        QString ended = result ? NetworkNotice::resultText(*result) : self.speedTest_->lastFailure();
        if (ended.isEmpty())
            ended = QStringLiteral("The speed test didn't finish.");
        const QString details = result ? QString() : self.speedTest_->lastFailureDetails();
        // The note on show may hold either sentence, depending on whether the user asked once or
        // again during the run, so both are followed up.
        for (const QString& running : {testing, alreadyRunning})
            self.companion_->followUpNote(running, ended, details);
    }));
    return testing;
}

void AppCoordinator::networkChanged(bool online)
{
    registerSpeedTestCommand();
    companion_->announceNetwork(online ? NetworkNotice::online() : NetworkNotice::offline());
}

CommandOutcome AppCoordinator::pickColour()
{
    // The outcome below is returned without waiting for the pick; the colour code arrives later
    // through this callback.
    colorPicker_->pick(weakly([](AppCoordinator& self, std::optional<QString> code) {
        // A cancelled pick shows nothing.
        if (code)
            self.companion_->deliverCaptureOutcome(ScreenshotRunOutcome::text(*code), false);
    }));
    return CommandOutcome::closeNotepad();
}

CommandOutcome AppCoordinator::openPrompter()
{
    // The notch workspace comes first. Only when it does not open is a script played directly, the
    // selected one or else the first in the list.
    if (companion_->openInNotchWorkspace(NotchWorkspaceTab::prompter))
        return CommandOutcome::closeNotepad();
    std::optional<QuickNote> script = scripts_->selectedNote();
    if (!script && !scripts_->notes().isEmpty())
        script = scripts_->notes().first();
    if (!script) {
        // Names the switch exactly as the General page titles it.
        return CommandOutcome::showNote(QStringLiteral("Scripts are written in the notch's Prompter tab. Turn on “")
                                        + GeneralSettingsPage::livingNotchTitle
                                        + QStringLiteral("” in Settings to write one."));
    }
    // A returned sentence is shown as a note; an empty optional means there is nothing to tell,
    // and the notepad closes.
    if (const std::optional<QString> sentence = playScript(script->body))
        return CommandOutcome::showNote(*sentence);
    return CommandOutcome::closeNotepad();
}

void AppCoordinator::copyFilePaths(const QList<QUrl>& locations)
{
    // The writer is made at launch, so before that a drop does nothing.
    if (!pathWriter_)
        return;
    QStringList paths;
    for (const QUrl& location : locations)
        paths << location.toLocalFile();
    const QString text = paths.join(QLatin1Char('\n'));
    // The callback guards the companion alone, as it uses nothing else of the coordinator, and
    // keeps its own copy of the text to show.
    pathWriter_->copyClip(ClipPayload::text(text), clock()(),
                          [companion = QPointer<CompanionController>(companion_.get()), text](bool copied) {
                              // A copy the clipboard refused shows nothing.
                              if (copied && companion)
                                  companion->deliverCaptureOutcome(ScreenshotRunOutcome::text(text), false);
                          });
}

std::optional<QString> AppCoordinator::playScript(const QString& script)
{
    return prompter_->open(script);
}

} // namespace pindle
