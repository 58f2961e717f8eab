/*
 * Declares the screenshot settings page and the row it uses to show a permission. The page caches
 * what its services report, and its accessors return that cache, which is only as fresh as the
 * last refresh() or chooseFolder().
 */
#pragma once

#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QPushButton>

namespace pindle {

// "Allowed" in green, or what a page shows while a permission is missing.
class PermissionStatusRow : public QWidget
{
    Q_OBJECT
public:
    PermissionStatusRow(const QString& allowedText, QWidget* notAllowed, QWidget* parent = nullptr);
    void setAllowed(bool allowed);
    bool isAllowed() const { return allowed_; }
    QString text() const;

private:
    QLabel* allowed_Label = nullptr;
    // Shown in place of the label; any widget will do, but only a SettingsNote gives text()
    // something to return.
    QWidget* notAllowed_ = nullptr;
    bool allowed_ = false;
};

class ScreenshotSettingsPage : public SettingsForm
{
    Q_OBJECT
public:
    explicit ScreenshotSettingsPage(const SettingsServices& services, QWidget* parent = nullptr);

    // Reads the chosen folder and whether the screen can be captured again.
    void refresh();
    void chooseFolder();

    QString folderName() const { return folderName_; }
    QString folderError() const { return folderError_; }
    bool hasPermission() const { return hasPermission_; }
    QWidget* folderRow() const { return folderRow_; }
    QLabel* folderLabel() const { return folderLabel_; }
    SettingsNote* folderErrorNote() const { return folderErrorNote_; }
    PermissionStatusRow* permissionRow() const { return permission_; }

protected:
    void pageShown() override { refresh(); }

private:
    void saveLocationChanged();
    void showFolder();

    // A reference, not a copy: the services must outlive the page.
    const SettingsServices& services_;
    // The folder's last path part, not its full path; empty when no folder resolves.
    QString folderName_;
    QString folderError_;
    // False until the first refresh().
    bool hasPermission_ = false;
    SettingsSection* savingSection_ = nullptr;
    QWidget* folderRow_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    SettingsNote* folderErrorNote_ = nullptr;
    PermissionStatusRow* permission_ = nullptr;
    SettingsNote* permissionHint_ = nullptr;
};

} // namespace pindle
