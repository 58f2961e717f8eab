/*
 * Builds the screenshot settings page and keeps its folder and permission rows in step with the
 * services behind them. The constructor lays out the sections once. After that refresh() reads the
 * folder and the capture permission into fields, and showFolder() draws those fields, asking only
 * the settings for the save location. A folder is picked through chooseFolder(), run by the button
 * or by a switch to saving in a folder while none is remembered; each of its paths ends in
 * showFolder().
 */
#include "windows/screenshot_settings_page.h"

#include "paper/symbol_icons.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "settings/app_settings.h"
#include "windows/shortcut_field.h"

#include <QFileInfo>
#include <QHBoxLayout>

namespace pindle {

// Takes over `notAllowed`, which must not be null: it becomes a child of this row, so Qt deletes
// it with the row.
PermissionStatusRow::PermissionStatusRow(const QString& allowedText, QWidget* notAllowed, QWidget* parent)
    : QWidget(parent), notAllowed_(notAllowed)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    allowed_Label = new QLabel(allowedText, this);
    QPalette palette = allowed_Label->palette();
    palette.setColor(QPalette::WindowText, allowedColour());
    allowed_Label->setPalette(palette);
    row->addWidget(allowed_Label);
    // Changing the parent hides a widget; the setAllowed() call at the end brings it back.
    notAllowed_->setParent(this);
    row->addWidget(notAllowed_);
    row->addStretch(1);
    setFocusPolicy(Qt::NoFocus);
    // Starts as not allowed until told otherwise. This also gives the row an accessible name, so
    // SettingsSection::addRow() finds one and does not put the row's title in its place.
    setAllowed(false);
}

void PermissionStatusRow::setAllowed(bool allowed)
{
    // Set before the name is updated, since text() picks its words by this flag.
    allowed_ = allowed;
    allowed_Label->setVisible(allowed);
    notAllowed_->setVisible(!allowed);
    setAccessibleName(text());
}

// The words on show, also used as the accessible name. A `notAllowed` widget that is no
// SettingsNote has no text to read here, so the result is then empty.
QString PermissionStatusRow::text() const
{
    if (allowed_)
        return allowed_Label->text();
    const auto* note = qobject_cast<const SettingsNote*>(notAllowed_);
    return note ? note->text() : QString();
}

ScreenshotSettingsPage::ScreenshotSettingsPage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    AppSettings* settings = services_.settings;

    SettingsSection& capture = addSection();
    (new ShortcutField(QStringLiteral("Screenshot shortcut"), ShortcutAction::screenshot, services_, widget()))
        ->addTo(capture);
    (new ShortcutField(QStringLiteral("Copy text shortcut"), ShortcutAction::textCapture, services_, widget()))
        ->addTo(capture);
    capture.addRow(QStringLiteral("The shortcut captures"),
                   settingChoice<CaptureMode>({{QStringLiteral("Selected area"), CaptureMode::area},
                                               {QStringLiteral("Window"), CaptureMode::window},
                                               {QStringLiteral("Full display"), CaptureMode::display},
                                               {QStringLiteral("Text on screen"), CaptureMode::text}},
                                              settings, &AppSettings::screenshotDefaultMode,
                                              &AppSettings::setScreenshotDefaultMode,
                                              &AppSettings::screenshotDefaultModeChanged, widget()));
    capture.addRow(QStringLiteral("After capturing"),
                   settingChoice<ScreenshotDestination>(
                       {{QStringLiteral("Copy to the clipboard"), ScreenshotDestination::copy},
                        {QStringLiteral("Save as PNG"), ScreenshotDestination::save},
                        {QStringLiteral("Copy and save"), ScreenshotDestination::copyAndSave}},
                       settings, &AppSettings::screenshotDestination, &AppSettings::setScreenshotDestination,
                       &AppSettings::screenshotDestinationChanged, widget()));
    capture.setFooter(QStringLiteral(
        "The shortcut captures straight away. From Pindle's notepad you can pick a different mode or destination "
        "for one capture. “Text on screen” reads the text in the area you select and copies it; no picture is "
        "kept. The copy text shortcut does that directly, and Quick Annotate has a Copy Text button."));

    SettingsSection& after = addSection();
    after.addRow(QStringLiteral("After selecting a screenshot region"),
                 settingChoice<ScreenshotAfterSelection>(
                     {{QStringLiteral("Standard Capture"), ScreenshotAfterSelection::standard},
                      {QStringLiteral("Quick Annotate"), ScreenshotAfterSelection::quickAnnotate}},
                     settings, &AppSettings::screenshotAfterSelection, &AppSettings::setScreenshotAfterSelection,
                     &AppSettings::screenshotAfterSelectionChanged, widget()));
    after.setFooter(QStringLiteral(
        "Standard Capture copies or saves the area as set above and shows the result beside Pindle (or in the "
        "notch). Quick Annotate keeps the screen still and lets you draw on the area right where you selected it, "
        "then Copy or Save. Applies to area captures; choosing the whole display (Enter) always captures it the "
        "standard way. The tray menu always offers the other one."));

    SettingsSection& saving = addSection(QStringLiteral("Saving"));
    // Kept for showFolder(). The pointer stays good while sections are added later, because the
    // form holds each section through its own unique_ptr.
    savingSection_ = &saving;
    saving.addRow(QStringLiteral("Save to"),
                  settingChoice<ScreenshotSaveLocation>(
                      {{QStringLiteral("Ask each time"), ScreenshotSaveLocation::askEachTime},
                       {QStringLiteral("A folder I choose"), ScreenshotSaveLocation::folder}},
                      settings, &AppSettings::screenshotSaveLocation, &AppSettings::setScreenshotSaveLocation,
                      &AppSettings::screenshotSaveLocationChanged, widget()));
    folderRow_ = new QWidget(widget());
    auto* folderLine = new QHBoxLayout(folderRow_);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLabel_ = new QLabel(folderRow_);
    // A folder name is free text: one with angle brackets must not be read as markup.
    folderLabel_->setTextFormat(Qt::PlainText);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), folderRow_);
    choose->setAccessibleName(QStringLiteral("Choose screenshot folder"));
    connect(choose, &QPushButton::clicked, this, &ScreenshotSettingsPage::chooseFolder);
    folderLine->addWidget(folderLabel_, 1);
    folderLine->addWidget(choose);
    // The row's title has this plain widget as its buddy; the proxy passes the keyboard on to the
    // button.
    folderRow_->setFocusProxy(choose);
    saving.addRow(QStringLiteral("Folder"), folderRow_);
    // Made with its kind but no text, so it stays hidden; showFolder() later sets only the text
    // and the failure colour remains.
    folderErrorNote_ = new SettingsNote(SettingsNote::Kind::failure, {}, widget());
    saving.addWide(folderErrorNote_);
    saving.setFooter(QStringLiteral(
        "Screenshots are PNG files named like “Screenshot 2026-11-20 at 14.03.22.png”. Existing files are never "
        "replaced: a number is added instead. Without a folder, Pindle asks where to save."));
    // The save location is the one choice here that other rows depend on, so it is the one whose
    // change is listened to.
    connect(settings, &AppSettings::screenshotSaveLocationChanged, this, &ScreenshotSettingsPage::saveLocationChanged);

    SettingsSection& privacy = addSection(QStringLiteral("Privacy"));
    auto* notAllowed = new SettingsNote(SettingsNote::Kind::warning, QStringLiteral("Not allowed"));
    permission_ = new PermissionStatusRow(QStringLiteral("Allowed"), notAllowed, widget());
    privacy.addRow(QStringLiteral("Screen capture"), permission_);
    permissionHint_ = new SettingsNote(SettingsNote::Kind::secondary, {}, widget());
    privacy.addWide(permissionHint_);
    privacy.setFooter(QStringLiteral(
        "Screenshots stay on this computer: they are only copied or saved where you choose, and never uploaded. "
        "Text is read on this computer by Tesseract, only when you choose “Text on screen”. Pindle and its paper "
        "are left out of every capture."));
    // Last, because it touches widgets from both the saving and the privacy section. It draws the
    // starting values, no folder and no permission, which refresh() replaces when the page is
    // shown.
    showFolder();
}

// Runs at each showing of the page and when the application becomes active with the page visible,
// so changes made elsewhere are picked up. It leaves folderError_ as it is.
void ScreenshotSettingsPage::refresh()
{
    const std::optional<QString> path = services_.screenshotFolder->resolvedPath();
    // Only the last part of the path is shown: “/home/me/Shots” becomes “Shots”.
    folderName_ = path ? QFileInfo(*path).fileName() : QString();
    // Without a check to call, capturing counts as allowed.
    hasPermission_ = !services_.canCaptureScreen || services_.canCaptureScreen();
    showFolder();
}

// Draws the fields and changes none of them, so it can be called again at no risk of a loop.
void ScreenshotSettingsPage::showFolder()
{
    const bool toFolder = services_.settings->screenshotSaveLocation() == ScreenshotSaveLocation::folder;
    savingSection_->setRowVisible(folderRow_, toFolder);
    const bool named = !folderName_.isEmpty();
    folderLabel_->setText(named ? folderName_ : QStringLiteral("None chosen"));
    QPalette palette = folderLabel_->palette();
    // Both colours come from the page's palette, not the label's: the label's own WindowText was
    // overwritten by the last call and may still be the placeholder colour.
    palette.setColor(QPalette::WindowText, named ? this->palette().color(QPalette::WindowText)
                                                 : this->palette().color(QPalette::PlaceholderText));
    folderLabel_->setPalette(palette);
    // The error is hidden, not forgotten, while another save location is set; switching back to
    // the folder shows it again.
    folderErrorNote_->setText(toFolder ? folderError_ : QString());
    permission_->setAllowed(hasPermission_);
    permissionHint_->setText(hasPermission_ ? QString() : QStringLiteral("Screenshots need an X11 session."));
}

// Switching to a folder with none remembered opens the chooser at once. If that is cancelled,
// chooseFolder() sets the location back to asking; a nested call from that change fails the first
// test, so the chooser does not open twice.
void ScreenshotSettingsPage::saveLocationChanged()
{
    if (services_.settings->screenshotSaveLocation() == ScreenshotSaveLocation::folder
        && !services_.screenshotFolder->hasBookmark())
        chooseFolder();
    showFolder();
}

// Asks for a folder and remembers it. Cancelling keeps a folder chosen earlier and its setting; a
// folder that is refused sets the error but leaves the save location alone.
void ScreenshotSettingsPage::chooseFolder()
{
    // A missing chooser is treated like a cancelled one.
    const std::optional<QString> chosen = services_.chooseFolder ? services_.chooseFolder(window()) : std::nullopt;
    if (!chosen) {
        // A first choice that was cancelled leaves nothing to save into.
        if (!services_.screenshotFolder->hasBookmark())
            services_.settings->setScreenshotSaveLocation(ScreenshotSaveLocation::askEachTime);
        showFolder();
        return;
    }
    // The folder itself, not a link to it: the path saved is where files go.
    const QString canonical = QFileInfo(*chosen).canonicalFilePath();
    // The order matters: canonicalFilePath() is empty for a path that does not exist, and choose()
    // is reached only with an existing directory. With a link “pics” to “/data/shots”, it gets
    // “/data/shots”.
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || !services_.screenshotFolder->choose(canonical))
        folderError_ = QStringLiteral("That folder can't be remembered. Choose another one.");
    else
        folderError_.clear();
    // Asked of the store again, not taken from `canonical`: after a refused choice the label must
    // show what the store still resolves, if anything.
    const std::optional<QString> path = services_.screenshotFolder->resolvedPath();
    folderName_ = path ? QFileInfo(*path).fileName() : QString();
    showFolder();
}

} // namespace pindle
