#pragma once

#include "windows/settings_tab.h"

#include <QWidget>

class QLabel;

namespace pindle {

// Stand-in for the settings window's content: it names the page on show.
// The real view lays out every setting on six pages.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(SettingsTab tab, QWidget* parent = nullptr);

    void showTab(SettingsTab tab);
    const QString& text() const { return text_; }

private:
    QLabel* label_ = nullptr;
    QString text_;
};

} // namespace pindle
