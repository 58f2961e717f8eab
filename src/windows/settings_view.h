#pragma once

#include "windows/settings_services.h"
#include "windows/settings_tab.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QWidget>

#include <array>

namespace pindle {

// The settings window's content: a tab for each page, the page on show
// bound both ways to the program's settings tab. A page is built when its
// tab is first shown. Changing the tab, and closing the window, end any
// shortcut recording, so no field stays armed out of sight. Esc, Ctrl+W and
// the Close button close the window, with or without a window manager.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    SettingsView(SettingsServices services, SettingsTab tab, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Shows the tab (from the program's settings tab); no tabChosen for it
    // beyond the echo of the same tab.
    void showTab(SettingsTab tab);
    SettingsTab tab() const;
    QTabWidget* tabs() const { return tabs_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    // The page, when it has been built.
    QWidget* page(SettingsTab tab) const;
    const SettingsServices& services() const { return services_; }

    static QString title(SettingsTab tab);

Q_SIGNALS:
    // The tab on show changed (by the user, or by showTab).
    void tabChosen(pindle::SettingsTab tab);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build(int index);

    SettingsServices services_;
    QTabWidget* tabs_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    std::array<QWidget*, 6> pages_{};
};

} // namespace pindle
