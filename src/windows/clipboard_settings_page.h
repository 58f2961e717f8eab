/*
 * Declares the clipboard settings page, whose controls write to the shared settings and are
 * refreshed from them. The public actions are the ones its own buttons and menu use, so calling
 * one takes the same path as a click.
 */
#pragma once

#include "platform/active_application.h"
#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QPushButton>
#include <QToolButton>

class QVBoxLayout;

namespace pindle {

class ClipboardSettingsPage : public SettingsForm
{
    Q_OBJECT
public:
    // `unpinned` spares pinned and favorite clips, `all` spares none.
    enum class Clearing { unpinned, all };
    struct RunningApp
    {
        // What is compared and stored in the list of excluded apps; the name is only for display.
        QString identifier;
        QString name;
        bool operator==(const RunningApp&) const = default;
    };

    explicit ClipboardSettingsPage(const SettingsServices& services, QWidget* parent = nullptr);

    // The entries of "Add Running App": apps with a normal window, not
    // Pindle and not excluded yet, one per app, by name ignoring case.
    static QList<RunningApp> runningApps(const QList<ActiveApplication>& windows, const QStringList& excluded,
                                         qint64 ownProcessId);
    QList<RunningApp> runningApps() const;
    void exclude(const QString& identifier);
    void stopExcluding(const QString& identifier);
    void chooseApp();
    // The app's name from its desktop file, else the identifier itself.
    static QString appName(const QString& identifier);
    void setRemembering(bool on);
    // Asks first and clears only after a yes.
    void confirmClear(Clearing kind);

    // These accessors lend widgets that stay owned by the page.
    QCheckBox* rememberSwitch() const { return remember_; }
    SettingsNote* statusLine() const { return status_; }
    QPushButton* addRunningAppButton() const { return addRunning_; }
    QWidget* excludedList() const { return excludedList_; }
    QLabel* keySendingStatus() const { return keySending_; }
    SettingsNote* clearError() const { return clearError_; }

protected:
    void pageShown() override;

private:
    void refreshStatus();
    void refreshExcluded();
    void refreshReturnAction();
    void fillRunningAppsMenu();
    void clear(Clearing kind);

    // A reference, not a copy: the services must outlive the page.
    const SettingsServices& services_;
    QCheckBox* remember_ = nullptr;
    SettingsNote* status_ = nullptr;
    QWidget* excludedList_ = nullptr;
    // The layout of `excludedList_`, emptied and filled again at each refresh.
    QVBoxLayout* excludedRows_ = nullptr;
    QPushButton* addRunning_ = nullptr;
    SettingsSection* pasteSection_ = nullptr;
    QLabel* keySending_ = nullptr;
    SettingsNote* clearError_ = nullptr;
};

} // namespace pindle
