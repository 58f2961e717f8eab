#pragma once

#include "companion/companion_state.h"
#include "settings/screenshot_settings.h"
#include "settings/settings_enums.h"
#include "settings/shortcut_action.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class QMenu;

namespace pindle {

class AppDelegate;

// The entries of the tray menu, in menu order.
enum class MenuBarEntry {
    wake,
    commandPaper,
    clipboardHistory,
    clipboardRecording,
    screenshot,
    otherScreenshot,
    keepAwake,
    timer,
    settings,
    checkForUpdates,
    welcome,
    about,
    quit,
    separator,
};

// What choosing a row does.
enum class MenuBarCommand {
    none,
    toggleAwake,
    openCommandPaper,
    clipboardHistory,
    pauseRecording,
    resumeRecording,
    screenshot,
    otherScreenshot,
    keepAwakeOff,
    keepAwakeLidOpen,
    keepAwakeLidClosed,
    cancelTimer,
    settings,
    checkForUpdates,
    welcome,
    about,
    quit,
};

// Everything the menu's titles depend on, read as the menu opens.
struct MenuBarState
{
    CompanionState companion = CompanionState::sleeping;
    // The display text of each shortcut that is bound and registered.
    QMap<ShortcutAction, QString> shortcuts;
    ClipboardRecording recording = ClipboardRecording::recording;
    CaptureMode defaultMode = CaptureMode::area;
    ScreenshotAfterSelection afterSelection = ScreenshotAfterSelection::quickAnnotate;
    bool keepAwakeOn = false;
    bool holdsLid = false;
    bool hasLid = false;
    std::optional<int> timerMinutesLeft;
    QString updaterTitle = QStringLiteral("Check for Updates…");
};

// One row of the menu.
struct MenuBarRow
{
    enum class Kind { button, toggle, submenu, separator };

    MenuBarEntry entry = MenuBarEntry::separator;
    Kind kind = Kind::button;
    QString title;
    MenuBarCommand command = MenuBarCommand::none;
    bool checked = false;          // a toggle that is on
    QList<MenuBarRow> children;    // the buttons of a submenu

    friend bool operator==(const MenuBarRow&, const MenuBarRow&) = default;
};

// The tray menu: its rows as a pure function of the state, and what each
// row does.
class MenuBarMenu : public QObject
{
    Q_OBJECT
public:
    explicit MenuBarMenu(AppDelegate& delegate, QObject* parent = nullptr);

    // Rows that show nothing in this state are left out.
    static QList<MenuBarRow> rows(const MenuBarState& state);
    MenuBarState state() const;

    // Replaces the menu's contents with the rows of the current state.
    void fill(QMenu& menu);
    void perform(MenuBarCommand command);

Q_SIGNALS:
    // A row's action failed in a way the user must hear of (the desktop
    // refused to keep the computer awake).
    void problemOccurred(const QString& problem);

private:
    AppDelegate& delegate_;
};

} // namespace pindle
