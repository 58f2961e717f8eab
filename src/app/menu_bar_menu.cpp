/*
 * Builds the tray menu from a snapshot of the application's state and carries out the row the user
 * picks. Each fill reads the coordinator into a MenuBarState, turns that into a list of rows
 * without touching live objects, and makes the Qt actions from the rows. A chosen action comes
 * back with only its command value, and the command then works on the live coordinator, not on the
 * snapshot. Titles and ticks are therefore as old as the last fill, so the menu has to be filled
 * again before each showing, and commands that depend on changeable state read it afresh.
 */
#include "app/menu_bar_menu.h"

#include "app/app_coordinator.h"
#include "app/app_delegate.h"
#include "clipboard/clipboard_service.h"
#include "companion/companion_controller.h"
#include "paper/literal_mnemonics.h"
#include "commands/command_registry.h"
#include "paper/checkable_menu_accessible.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"
#include "windows/app_updater.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>

namespace pindle {

namespace {

// Appends the shortcut's text to a title. An action that is absent from the map, or mapped to an
// empty text, leaves the title as it is, so no stray tab is added.
QString withShortcut(const QString& title, const MenuBarState& state, ShortcutAction action)
{
    const auto text = state.shortcuts.constFind(action);
    if (text == state.shortcuts.constEnd() || text->isEmpty())
        return title;
    // After a tab, QMenu shows it in its own right-aligned shortcut column.
    return title + QLatin1Char('\t') + *text;
}

// The braces fill MenuBarRow by position: entry, kind, title, command, checked, children.
// Reordering the fields of that struct means changing this line and the rows written out below. A
// plain button is never ticked and has no children.
MenuBarRow button(MenuBarEntry entry, QString title, MenuBarCommand command)
{
    return {entry, MenuBarRow::Kind::button, std::move(title), command, false, {}};
}

// Gives the words put in brackets after "Take Screenshot", as in "Take Screenshot (Window)". Text
// mode has no such words and yields an empty string; rows() gives that mode a title of its own
// before it would get here.
QString captureModeName(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area:
        return QStringLiteral("Selected area");
    case CaptureMode::window:
        return QStringLiteral("Window");
    case CaptureMode::display:
        return QStringLiteral("Full display");
    case CaptureMode::text:
        break;
    }
    return {};
}

} // namespace

// The delegate is kept by reference and used at every fill and every command, so it must outlive
// this object.
MenuBarMenu::MenuBarMenu(AppDelegate& delegate, QObject* parent) : QObject(parent), delegate_(delegate) {}

// Depends on nothing but its argument, so equal states give equal rows and the menu can be checked
// without a QMenu or a coordinator. The order of the appends is the order on screen.
QList<MenuBarRow> MenuBarMenu::rows(const MenuBarState& state)
{
    QList<MenuBarRow> rows;
    const MenuBarRow separator{MenuBarEntry::separator, MenuBarRow::Kind::separator, {}, MenuBarCommand::none, false, {}};

    // A companion on its way back to sleep already counts as asleep, so the row offers to wake it.
    const bool awake = state.companion != CompanionState::sleeping
                       && state.companion != CompanionState::returningToSleep;
    rows << button(MenuBarEntry::wake,
                   withShortcut(awake ? QStringLiteral("Put Companion to Sleep") : QStringLiteral("Wake Companion"),
                                state, ShortcutAction::summon),
                   MenuBarCommand::toggleAwake);
    rows << button(MenuBarEntry::commandPaper,
                   withShortcut(QStringLiteral("Commands…"), state, ShortcutAction::commandPaper),
                   MenuBarCommand::openCommandPaper);
    rows << button(MenuBarEntry::clipboardHistory,
                   withShortcut(QStringLiteral("Clipboard History"), state, ShortcutAction::clipboard),
                   MenuBarCommand::clipboardHistory);
    // Any value other than recording or paused leaves this row out altogether.
    if (state.recording == ClipboardRecording::recording)
        rows << button(MenuBarEntry::clipboardRecording, QStringLiteral("Pause Clipboard Recording"),
                       MenuBarCommand::pauseRecording);
    else if (state.recording == ClipboardRecording::paused)
        rows << button(MenuBarEntry::clipboardRecording, QStringLiteral("Resume Clipboard Recording"),
                       MenuBarCommand::resumeRecording);

    // Decides both screenshot titles. With area mode and quickAnnotate the main row reads "Quick
    // Annotate" and the other one "Capture Area Without Annotating"; with window mode they read
    // "Take Screenshot (Window)" and "Quick Annotate…". perform() works out the same condition for
    // the second row, so the two must change together.
    const bool areaAnnotates = state.defaultMode == CaptureMode::area
                               && state.afterSelection == ScreenshotAfterSelection::quickAnnotate;
    QString screenshot;
    if (areaAnnotates)
        screenshot = QStringLiteral("Quick Annotate");
    else if (state.defaultMode == CaptureMode::text)
        screenshot = QStringLiteral("Copy Text on Screen");
    else
        screenshot = QStringLiteral("Take Screenshot (") + captureModeName(state.defaultMode) + QStringLiteral(")");
    rows << button(MenuBarEntry::screenshot, withShortcut(screenshot, state, ShortcutAction::screenshot),
                   MenuBarCommand::screenshot);
    rows << button(MenuBarEntry::otherScreenshot,
                   areaAnnotates ? QStringLiteral("Capture Area Without Annotating") : QStringLiteral("Quick Annotate…"),
                   MenuBarCommand::otherScreenshot);

    // The lid is named only while keep-awake is on; holdsLid alone changes nothing.
    const QString keepAwake = withShortcut(state.keepAwakeOn && state.holdsLid
                                               ? QStringLiteral("Keep Computer Awake, Lid Closed")
                                               : QStringLiteral("Keep Computer Awake"),
                                           state, ShortcutAction::keepAwake);
    // Being on is tested before the lid, so a running keep-awake is one ticked row that turns it
    // off, on a laptop too. The choice between lid open and lid closed is offered only while it is
    // off.
    if (state.keepAwakeOn) {
        rows << MenuBarRow{MenuBarEntry::keepAwake, MenuBarRow::Kind::toggle, keepAwake, MenuBarCommand::keepAwakeOff,
                           true, {}};
    } else if (state.hasLid) {
        rows << MenuBarRow{MenuBarEntry::keepAwake,
                           MenuBarRow::Kind::submenu,
                           keepAwake,
                           MenuBarCommand::none,
                           false,
                           {button(MenuBarEntry::keepAwake, QStringLiteral("Lid Open"), MenuBarCommand::keepAwakeLidOpen),
                            button(MenuBarEntry::keepAwake, QStringLiteral("Lid Closed"),
                                   MenuBarCommand::keepAwakeLidClosed)}};
    } else {
        // Without a lid there is one way to stay awake: a plain switch.
        rows << MenuBarRow{MenuBarEntry::keepAwake, MenuBarRow::Kind::toggle, keepAwake,
                           MenuBarCommand::keepAwakeLidOpen, false, {}};
    }

    // Tests whether a value is there, not whether it is above zero: 0 minutes left still gives
    // "Cancel Timer (0 min left)".
    if (state.timerMinutesLeft) {
        rows << button(MenuBarEntry::timer,
                       QStringLiteral("Cancel Timer (") + QString::number(*state.timerMinutesLeft)
                           + QStringLiteral(" min left)"),
                       MenuBarCommand::cancelTimer);
    }
    rows << separator;
    rows << button(MenuBarEntry::settings, QStringLiteral("Settings…"), MenuBarCommand::settings);
    rows << button(MenuBarEntry::checkForUpdates, state.updaterTitle, MenuBarCommand::checkForUpdates);
    rows << button(MenuBarEntry::welcome, QStringLiteral("Welcome & Help…"), MenuBarCommand::welcome);
    rows << button(MenuBarEntry::about, QStringLiteral("About Pindle"), MenuBarCommand::about);
    rows << separator;
    rows << button(MenuBarEntry::quit, QStringLiteral("Quit Pindle"), MenuBarCommand::quit);
    return rows;
}

// Copies everything the titles need in one go, so rows() works from a single reading.
MenuBarState MenuBarMenu::state() const
{
    const AppCoordinator& coordinator = delegate_.coordinator();
    MenuBarState state;
    state.companion = coordinator.companion().state();
    state.shortcuts = coordinator.shortcutTexts();
    state.recording = coordinator.settings().clipboardRecording();
    state.defaultMode = coordinator.settings().screenshotDefaultMode();
    state.afterSelection = coordinator.settings().screenshotAfterSelection();
    state.keepAwakeOn = coordinator.keepAwake().isOn();
    state.holdsLid = coordinator.keepAwake().holdsLid();
    state.hasLid = coordinator.keepAwake().hasLid();
    state.timerMinutesLeft = coordinator.timer().minutesLeft();
    state.updaterTitle = coordinator.updater().menuItemTitle();
    return state;
}

void MenuBarMenu::fill(QMenu& menu)
{
    // Screen readers hear the keep-awake switch as one, ticked or not.
    CheckableMenuEntryAccessible::installFactory();
    // Without this, each opening would add another full set of rows below the old ones.
    menu.clear();
    // "Welcome & Help…" keeps its "&".
    auto text = [](const QString& title) { return literalMnemonics(title); };
    auto add = [this, text](QMenu& into, const MenuBarRow& row) {
        QAction* action = into.addAction(text(row.title));
        if (row.kind == MenuBarRow::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(row.checked);
        }
        // The command is captured by value because the row belongs to a temporary list that is
        // gone once fill() returns. Only triggered is connected, which setChecked does not emit,
        // so ticking a row here runs nothing. Qt flips the tick itself on a click; the next fill
        // sets it from the real state, even if the command failed.
        connect(action, &QAction::triggered, this, [this, command = row.command] { perform(command); });
    };
    for (const MenuBarRow& row : rows(state())) {
        switch (row.kind) {
        case MenuBarRow::Kind::separator:
            menu.addSeparator();
            break;
        // The parent row only opens its submenu, so its command, none, is not connected; the
        // children carry the commands.
        case MenuBarRow::Kind::submenu: {
            QMenu* submenu = menu.addMenu(text(row.title));
            for (const MenuBarRow& child : row.children)
                add(*submenu, child);
            break;
        }
        case MenuBarRow::Kind::button:
        case MenuBarRow::Kind::toggle:
            add(menu, row);
            break;
        }
    }
}

// Runs on the live objects, which may have changed since the menu was filled.
void MenuBarMenu::perform(MenuBarCommand command)
{
    AppCoordinator& coordinator = delegate_.coordinator();
    CompanionController& companion = coordinator.companion();
    AppSettings& settings = coordinator.settings();
    switch (command) {
    case MenuBarCommand::none:
        break;
    case MenuBarCommand::toggleAwake:
        companion.toggleAwake();
        break;
    case MenuBarCommand::openCommandPaper:
        companion.openCommandPaper();
        break;
    case MenuBarCommand::clipboardHistory:
        coordinator.openPaper(
            coordinator.commands().run(CommandID(QStringLiteral("clipboard-history")), CommandInvocation::directShortcut));
        break;
    case MenuBarCommand::pauseRecording:
        // updateRecording() is passed no value, so the new setting is stored before it is called.
        settings.setClipboardRecording(ClipboardRecording::paused);
        coordinator.clipboardService().updateRecording();
        break;
    case MenuBarCommand::resumeRecording:
        settings.setClipboardRecording(ClipboardRecording::recording);
        coordinator.clipboardService().updateRecording();
        break;
    case MenuBarCommand::screenshot:
        coordinator.openPaper(
            coordinator.commands().run(CommandID(QStringLiteral("screenshot")), CommandInvocation::directShortcut));
        break;
    case MenuBarCommand::otherScreenshot: {
        // Read again from the settings, by the rule rows() used for the title: true means the main
        // row annotates, so this one passes false.
        const bool areaAnnotates = settings.screenshotDefaultMode() == CaptureMode::area
                                   && settings.screenshotAfterSelection() == ScreenshotAfterSelection::quickAnnotate;
        companion.startCapture(std::nullopt, !areaAnnotates);
        break;
    }
    case MenuBarCommand::keepAwakeOff:
        coordinator.keepAwake().set(false, false);
        coordinator.registerKeepAwakeCommand();
        break;
    case MenuBarCommand::keepAwakeLidOpen:
    case MenuBarCommand::keepAwakeLidClosed: {
        // Whether it worked is judged by isOn() afterwards, not by the returned sentence, which is
        // passed on only if keep-awake is still off.
        const QString sentence = coordinator.setKeepAwake(true, command == MenuBarCommand::keepAwakeLidClosed);
        if (!coordinator.keepAwake().isOn())
            Q_EMIT problemOccurred(sentence);
        break;
    }
    case MenuBarCommand::cancelTimer:
        // The timer may have run out while the menu stood open.
        if (coordinator.timer().isRunning())
            coordinator.timer().cancel();
        break;
    case MenuBarCommand::settings:
        coordinator.showSettings();
        break;
    case MenuBarCommand::checkForUpdates:
        // Without a controller to do the check, the updates tab of the settings opens instead.
        if (coordinator.updater().hasController())
            coordinator.updater().checkForUpdates();
        else
            coordinator.showSettings(SettingsTab::updates);
        break;
    case MenuBarCommand::welcome:
        coordinator.showSettings(SettingsTab::welcome);
        break;
    case MenuBarCommand::about:
        // This call returns only when the box is closed. The text is rich text, so the version is
        // escaped to show any "<" or "&" in it literally.
        QMessageBox::about(nullptr, QStringLiteral("About Pindle"),
                           QStringLiteral("<b>Pindle</b> %1<br><br>A desktop companion: clipboard history, "
                                          "screenshots, a watcher of coding agents, a file shelf, quick notes, "
                                          "a teleprompter and small tools.")
                               .arg(QApplication::applicationVersion().toHtmlEscaped()));
        break;
    case MenuBarCommand::quit:
        // The default argument makes this a user's request, unlike a termination signal or the end
        // of the session.
        delegate_.applicationShouldTerminate();
        break;
    }
}

} // namespace pindle
