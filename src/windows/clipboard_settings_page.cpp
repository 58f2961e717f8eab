/*
 * Builds the clipboard part of the settings and keeps its controls in step with the stored
 * settings and the clipboard service. A control writes a setting, and the setting's change signal
 * leads back to a refresh method or on to the service, so the display follows the stored value and
 * not the click. The refresh methods take no state from the signal but read it afresh, which makes
 * them fit to call at any time after construction. Apps to exclude come from a menu of running
 * apps or from a chosen desktop file, and both ways end in the same method. Deleting history first
 * asks a question, then reports its outcome through a callback.
 */
#include "windows/clipboard_settings_page.h"

#include "clipboard/clipboard_service.h"
#include "paper/literal_mnemonics.h"
#include "paper/symbol_icons.h"
#include "platform/desktop_entries.h"
#include "platform/running_apps.h"
#include "platform/x11_active_window.h"
#include "settings/app_settings.h"
#include "windows/shortcut_field.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace pindle {

// The page keeps a reference to `services`, so that object has to outlive it. Settings and
// clipboard service are used without a null test and must be there; the running-apps provider and
// the callbacks for choosing, confirming and key sending may be empty and are tested where they
// are used.
ClipboardSettingsPage::ClipboardSettingsPage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    AppSettings* settings = services_.settings;

    SettingsSection& recording = addSection();
    remember_ = new QCheckBox(QStringLiteral("Remember what I copy"), widget());
    connect(remember_, &QCheckBox::toggled, this, &ClipboardSettingsPage::setRemembering);
    recording.addWide(remember_);
    status_ = new SettingsNote(widget());
    recording.addWide(status_);
    (new ShortcutField(QStringLiteral("Open clipboard history"), ShortcutAction::clipboard, services_, widget()))
        ->addTo(recording);
    recording.setFooter(QStringLiteral(
        "Text, links and pictures are kept only on this computer and never uploaded. Items that apps mark as "
        "secret (for example passwords from password managers) are not saved."));
    // Two sources feed one refresh: the setting decides the check mark and the service's status
    // decides the sentence below it. Either can change without the other, so both are connected.
    connect(settings, &AppSettings::clipboardRecordingChanged, this, &ClipboardSettingsPage::refreshStatus);
    connect(services_.clipboard, &ClipboardService::statusChanged, this, &ClipboardSettingsPage::refreshStatus);

    SettingsSection& keep = addSection(QStringLiteral("Keep"));
    QList<std::pair<QString, qint64>> sizes;
    for (const qint64 size : AppSettings::clipboardMaxItemsChoices)
        sizes.append({QString::number(size), size});
    keep.addRow(QStringLiteral("Recent clips"),
                settingChoice<qint64>(sizes, settings, &AppSettings::clipboardMaxItems,
                                      &AppSettings::setClipboardMaxItems, &AppSettings::clipboardMaxItemsChanged,
                                      widget()));
    keep.addRow(QStringLiteral("For"),
                settingChoice<ClipboardRetentionPeriod>(
                    {{QStringLiteral("1 day"), ClipboardRetentionPeriod::oneDay},
                     {QStringLiteral("7 days"), ClipboardRetentionPeriod::sevenDays},
                     {QStringLiteral("30 days"), ClipboardRetentionPeriod::thirtyDays},
                     {QStringLiteral("No time limit"), ClipboardRetentionPeriod::unlimited}},
                    settings, &AppSettings::clipboardRetention, &AppSettings::setClipboardRetention,
                    &AppSettings::clipboardRetentionChanged, widget()));
    keep.addWide(new SettingsNote(SettingsNote::Kind::secondary,
                                  QStringLiteral("Pinned and favorite (starred) clips are kept until you delete them."),
                                  widget()));
    // A smaller limit removes the surplus now, not at the next copy.
    const auto limitsChanged = [this] {
        // The slot takes no arguments, so one lambda serves both limits although their signals
        // carry different types.
        services_.clipboard->updateRecording();
        services_.clipboard->applyRetention();
    };
    connect(settings, &AppSettings::clipboardMaxItemsChanged, this, limitsChanged);
    connect(settings, &AppSettings::clipboardRetentionChanged, this, limitsChanged);

    SettingsSection& ignored = addSection(QStringLiteral("Don't record copies from"));
    excludedList_ = new QWidget(widget());
    excludedRows_ = new QVBoxLayout(excludedList_);
    excludedRows_->setContentsMargins(0, 0, 0, 0);
    ignored.addWide(excludedList_);
    auto* adding = new QWidget(widget());
    auto* addingRow = new QHBoxLayout(adding);
    addingRow->setContentsMargins(0, 0, 0, 0);
    addRunning_ = new QPushButton(QStringLiteral("Add Running App"), adding);
    auto* menu = new QMenu(addRunning_);
    // Filled at each opening, so the menu shows the windows open at that moment and leaves out
    // apps excluded since the last time.
    connect(menu, &QMenu::aboutToShow, this, &ClipboardSettingsPage::fillRunningAppsMenu);
    addRunning_->setMenu(menu);
    auto* choose = new QPushButton(QStringLiteral("Choose App…"), adding);
    connect(choose, &QPushButton::clicked, this, &ClipboardSettingsPage::chooseApp);
    addingRow->addWidget(addRunning_);
    addingRow->addWidget(choose);
    addingRow->addStretch(1);
    ignored.addWide(adding);
    ignored.setFooter(QStringLiteral(
        "The desktop doesn't reliably say which app copied something, so Pindle uses the app that was in front. If "
        "more than one app was in front since the last check, the copy is skipped when any of them is excluded."));
    // Adding and removing only write the setting; this connection is what redraws the rows
    // afterwards.
    connect(settings, &AppSettings::clipboardIgnoredAppsChanged, this, &ClipboardSettingsPage::refreshExcluded);

    // The address is kept because refreshReturnAction() later shows or hides a row of this
    // section.
    pasteSection_ = &addSection(QStringLiteral("Copy and paste"));
    pasteSection_->addRow(QStringLiteral("Return key"),
                          settingChoice<ClipboardReturnAction>(
                              {{QStringLiteral("Copies the clip"), ClipboardReturnAction::copy},
                               {QStringLiteral("Pastes into the previous app"), ClipboardReturnAction::paste}},
                              settings, &AppSettings::clipboardReturnAction, &AppSettings::setClipboardReturnAction,
                              &AppSettings::clipboardReturnActionChanged, widget()));
    keySending_ = new QLabel(widget());
    // A label takes no keyboard focus by itself. With Tab it can be reached, so the status can be
    // read without a pointer.
    keySending_->setFocusPolicy(Qt::TabFocus);
    pasteSection_->addRow(QStringLiteral("Key sending (XTest)"), keySending_);
    pasteSection_->addWide(settingSwitch(QStringLiteral("Put the paper away after copying"), settings,
                                         &AppSettings::clipboardClosesAfterCopy,
                                         &AppSettings::setClipboardClosesAfterCopy,
                                         &AppSettings::clipboardClosesAfterCopyChanged, widget()));
    pasteSection_->addWide(settingSwitch(QStringLiteral("Show “Copied” at the notch when another app copies"),
                                         settings, &AppSettings::clipboardShowsCopied,
                                         &AppSettings::setClipboardShowsCopied,
                                         &AppSettings::clipboardShowsCopiedChanged, widget()));
    pasteSection_->setFooter(QStringLiteral(
        "Pasting directly sends Ctrl+V (Ctrl+Shift+V in terminals) to the app you were using. If that can't be "
        "done — or if that app is no longer in front, or a password field is active — the clip is simply copied "
        "and you press Ctrl+V yourself."));
    connect(settings, &AppSettings::clipboardReturnActionChanged, this, &ClipboardSettingsPage::refreshReturnAction);

    SettingsSection& clearing = addSection();
    auto* buttons = new QWidget(widget());
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Qt takes a single "&" in a button's text as the mark of a mnemonic and doesn't draw it, so
    // this title needs the conversion; the next one has no "&".
    auto* clearRest = new QPushButton(literalMnemonics(QStringLiteral("Clear All but Pinned & Favorites…")), buttons);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All History…"), buttons);
    connect(clearRest, &QPushButton::clicked, this, [this] { confirmClear(Clearing::unpinned); });
    connect(clearAll, &QPushButton::clicked, this, [this] { confirmClear(Clearing::all); });
    buttonRow->addWidget(clearRest);
    buttonRow->addWidget(clearAll);
    buttonRow->addStretch(1);
    clearing.addWide(buttons);
    // Empty until a clearing fails; clear() sets and empties it.
    clearError_ = new SettingsNote(SettingsNote::Kind::failure, {}, widget());
    clearing.addWide(clearError_);

    // The signals above only report later changes, so the first state is filled in here. This must
    // come last: the three methods use the widgets made above without testing for null.
    refreshStatus();
    refreshExcluded();
    refreshReturnAction();
}

// No signal here tells when key sending becomes possible or stops being so, so it is asked again
// when the page is shown. The status line and the excluded list have signals of their own.
void ClipboardSettingsPage::pageShown()
{
    refreshReturnAction();
}

// The setting is written before updateRecording(), so the service is called with the new value in
// place. When `on` is false and recording isn't under way, neither branch runs, and an already
// paused history stays paused.
void ClipboardSettingsPage::setRemembering(bool on)
{
    AppSettings& settings = *services_.settings;
    if (on) {
        settings.setClipboardRecording(ClipboardRecording::recording);
        services_.clipboard->updateRecording();
    } else if (settings.clipboardRecording() == ClipboardRecording::recording) {
        // Never started stays never started: "paused" would claim a history.
        settings.setClipboardRecording(ClipboardRecording::paused);
        services_.clipboard->updateRecording();
    }
    // Also runs when nothing was written, which brings the check box back in line with the
    // setting.
    refreshStatus();
}

void ClipboardSettingsPage::refreshStatus()
{
    const bool recording = services_.settings->clipboardRecording() == ClipboardRecording::recording;
    {
        // setChecked() emits toggled, which is connected to setRemembering(). Unblocked, a change
        // that came from the setting would be written to it a second time and start another
        // refresh from inside this one.
        const QSignalBlocker quiet(remember_);
        remember_->setChecked(recording);
    }
    // The sentence follows what the service reports, not the setting: the box can be ticked while
    // the line says that the clipboard can't be read.
    const ClipboardStatus status = services_.clipboard->status();
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // kind. Without a case of its own, such a kind would leave the former sentence standing.
    switch (status.kind) {
    case ClipboardStatus::Kind::notStarted:
        status_->setNote(SettingsNote::Kind::secondary, QStringLiteral("Off. Nothing has been recorded."));
        break;
    case ClipboardStatus::Kind::recording:
        // The normal state needs no words, and the empty text also removes a warning left from
        // before.
        status_->setNote(SettingsNote::Kind::secondary, {});
        break;
    case ClipboardStatus::Kind::paused:
        status_->setNote(SettingsNote::Kind::secondary, QStringLiteral("Paused. Your saved clips are still available."));
        break;
    case ClipboardStatus::Kind::accessDenied:
        status_->setNote(SettingsNote::Kind::warning,
                         QStringLiteral("The desktop isn't letting Pindle read the clipboard."));
        break;
    case ClipboardStatus::Kind::unavailable:
        status_->setNote(SettingsNote::Kind::warning, status.problem);
        break;
    }
}

// Works on its arguments alone, without services or a page. For example, the valid windows ("b",
// "Beta"), ("a", no name) and ("b", "Beta 2"), none of them excluded or Pindle's own, give "a" and
// then "Beta": the second "b" is dropped, and the nameless app shows its identifier.
QList<ClipboardSettingsPage::RunningApp> ClipboardSettingsPage::runningApps(const QList<ActiveApplication>& windows,
                                                                            const QStringList& excluded,
                                                                            qint64 ownProcessId)
{
    QList<RunningApp> apps;
    for (const ActiveApplication& window : windows) {
        // An `ownProcessId` of 0 switches the own-process test off. Compared as it is, it would
        // throw out any window whose process id is 0 too.
        if (!window.isValid() || (ownProcessId != 0 && window.processId == ownProcessId)
            || ClipboardService::ignoreListContains(excluded, window.identifier))
            continue;
        // Two windows are one app when their identifiers are exactly equal; the name of the first
        // window seen is the one kept.
        const bool listed = std::any_of(apps.cbegin(), apps.cend(), [&](const RunningApp& app) {
            return app.identifier == window.identifier;
        });
        if (!listed)
            apps.append({window.identifier, window.name.isEmpty() ? window.identifier : window.name});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Being stable, the sort leaves apps whose names compare equal, such as "Mail" and "mail", in
    // the order of their windows.
    std::stable_sort(apps.begin(), apps.end(), [&collator](const RunningApp& a, const RunningApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

QList<ClipboardSettingsPage::RunningApp> ClipboardSettingsPage::runningApps() const
{
    // Without a provider the list is empty, and the menu then says that no other apps are open.
    if (!services_.runningApps)
        return {};
    return runningApps(services_.runningApps->runningApps(), services_.settings->clipboardIgnoredApps(),
                       services_.ownProcessId);
}

void ClipboardSettingsPage::fillRunningAppsMenu()
{
    QMenu* menu = addRunning_->menu();
    // The menu object is used again at each opening; without this the entries of the last one
    // would stay and be listed twice.
    menu->clear();
    const QList<RunningApp> apps = runningApps();
    // Each action captures its identifier by value, because `apps` is gone by the time an entry is
    // clicked.
    for (const RunningApp& app : apps) {
        // Window classes are outside text: no mnemonic may hide in them.
        menu->addAction(literalMnemonics(app.name), this, [this, identifier = app.identifier] { exclude(identifier); });
    }
    if (apps.isEmpty())
        menu->addAction(QStringLiteral("No other apps are open"))->setEnabled(false);
}

// Both ways of adding end here. The chooser filters nothing, so the empty and the already listed
// identifier are turned away here, without writing the setting. The rows are not touched directly:
// they follow from the setting's change signal.
void ClipboardSettingsPage::exclude(const QString& identifier)
{
    QStringList list = services_.settings->clipboardIgnoredApps();
    if (identifier.isEmpty() || ClipboardService::ignoreListContains(list, identifier))
        return;
    list.append(identifier);
    services_.settings->setClipboardIgnoredApps(list);
}

// Removes exact matches only, and all of them, so a string listed twice goes with one click. The
// rows pass the string just as it is listed.
void ClipboardSettingsPage::stopExcluding(const QString& identifier)
{
    QStringList list = services_.settings->clipboardIgnoredApps();
    list.removeAll(identifier);
    services_.settings->setClipboardIgnoredApps(list);
}

// Ends without a change, and without a message, when there is no chooser, when nothing was chosen,
// or when the file gives no application entry.
void ClipboardSettingsPage::chooseApp()
{
    const std::optional<QString> path =
        services_.chooseDesktopFile ? services_.chooseDesktopFile(window()) : std::nullopt;
    if (!path)
        return;
    if (const std::optional<DesktopEntryName> entry = readApplicationEntry(*path))
        exclude(entry->id);
}

// Only the identifier is known here, not a window, so the other arguments stay empty and the
// process id is 0.
QString ClipboardSettingsPage::appName(const QString& identifier)
{
    const ActiveApplication app = X11ActiveWindowWatcher::describe(identifier, {}, {}, 0);
    return app.name.isEmpty() ? identifier : app.name;
}

// Deletes the row widgets, including the button that may have been clicked. Since a change of the
// setting leads here, a row's own click handler must not change the list directly.
void ClipboardSettingsPage::refreshExcluded()
{
    // Rows are made again: the list is short and changes only by a click.
    while (QLayoutItem* item = excludedRows_->takeAt(0)) {
        // takeAt() only takes the item out of the layout and hands it to the caller. The widget is
        // still a child of `excludedList_` and would stay on screen, so both are deleted; the
        // labels and the button go with their row.
        delete item->widget();
        delete item;
    }
    const QStringList list = services_.settings->clipboardIgnoredApps();
    // The note for an empty list goes into the same layout as the rows, so the next refresh
    // removes it in the same way.
    if (list.isEmpty()) {
        excludedRows_->addWidget(
            new SettingsNote(SettingsNote::Kind::secondary, QStringLiteral("No apps are excluded."), excludedList_));
        return;
    }
    for (const QString& identifier : list) {
        auto* row = new QWidget(excludedList_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString name = appName(identifier);
        auto* nameLabel = new QLabel(name, row);
        // Names and identifiers come from outside, and a label left to detect the format would
        // render something like "<b>" as markup.
        nameLabel->setTextFormat(Qt::PlainText);
        auto* idLabel = new QLabel(identifier, row);
        idLabel->setTextFormat(Qt::PlainText);
        QPalette palette = idLabel->palette();
        // Overwrites the text colour in this copy of the palette. The minus icon below takes its
        // colour from the same copy, so it matches the identifier and not the name.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        idLabel->setPalette(palette);
        QFont caption = idLabel->font();
        // Relative to the label's own font, so it follows the desktop's text size: 10 points
        // become 8.5.
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        idLabel->setFont(caption);
        auto* remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("minus"), 16, palette.color(QPalette::WindowText), 2.0)));
        remove->setAccessibleName(QStringLiteral("Stop excluding ") + name);
        remove->setToolTip(QStringLiteral("Stop excluding ") + name.toHtmlEscaped());
        remove->setFocusPolicy(Qt::StrongFocus);
        connect(remove, &QToolButton::clicked, this, [this, identifier] {
            // The row goes with the list; let the click finish first.
            QMetaObject::invokeMethod(this, [this, identifier] { stopExcluding(identifier); }, Qt::QueuedConnection);
        });
        line->addWidget(nameLabel);
        line->addWidget(idLabel);
        line->addStretch(1);
        line->addWidget(remove);
        excludedRows_->addWidget(row);
    }
}

// Text and colour are brought up to date even while the row is hidden, so it is right at once when
// pasting is chosen.
void ClipboardSettingsPage::refreshReturnAction()
{
    const bool pastes = services_.settings->clipboardReturnAction() == ClipboardReturnAction::paste;
    // An empty callback counts as "not available".
    const bool available = services_.canSendKeys && services_.canSendKeys();
    keySending_->setText(available ? QStringLiteral("Available") : QStringLiteral("Not available"));
    // Built from the label's text, so it has to come after setText(). It adds the row's title,
    // giving for instance "Key sending (XTest): Available".
    keySending_->setAccessibleName(QStringLiteral("Key sending (XTest): ") + keySending_->text());
    QPalette palette = keySending_->palette();
    palette.setColor(QPalette::WindowText, available ? allowedColour() : warningColour());
    keySending_->setPalette(palette);
    pasteSection_->setRowVisible(keySending_, pastes);
}

void ClipboardSettingsPage::confirmClear(Clearing kind)
{
    const Confirmation question =
        kind == Clearing::unpinned
            ? Confirmation{QStringLiteral("Clear all but pinned and favorite clips?"),
                           QStringLiteral("This deletes every clip that isn't pinned or a favorite. It can't be undone."),
                           QStringLiteral("Clear the Rest"), true}
            : Confirmation{QStringLiteral("Clear all clipboard history?"),
                           QStringLiteral("This deletes every clip, including pinned and favorite ones. It can't be "
                                          "undone."),
                           QStringLiteral("Clear All"), true};
    // Without a way to ask, nothing is deleted: a missing callback counts as a refusal.
    if (services_.confirm && services_.confirm(window(), question))
        clear(kind);
}

// Asks nothing itself, so it should be reached only through confirmClear().
void ClipboardSettingsPage::clear(Clearing kind)
{
    // The parameter is generic, so the two calls below may report different result types as long
    // as each can be tested as true or false. Success empties the note, which also removes the
    // message of an earlier failed attempt.
    auto done = [this](const auto& result) {
        clearError_->setText(result ? QString() : QStringLiteral("The history couldn't be cleared."));
    };
    if (kind == Clearing::all)
        services_.clipboard->clearAll(this, done);
    else
        services_.clipboard->clearUnpinned(this, done);
}

} // namespace pindle
