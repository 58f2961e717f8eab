#include "windows/settings_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pindle {

namespace {
QString pageText(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::welcome:
        return QStringLiteral("Welcome to Pindle.\n\nPindle lives in your tray: its menu reaches the clipboard "
                              "history, screenshots, keep awake and timers.");
    case SettingsTab::general:
        return QStringLiteral("General settings");
    case SettingsTab::clipboard:
        return QStringLiteral("Clipboard settings");
    case SettingsTab::screenshot:
        return QStringLiteral("Screenshot settings");
    case SettingsTab::agents:
        return QStringLiteral("Coding agents");
    case SettingsTab::updates:
        return QStringLiteral("Pindle is updated by your package manager, together with the rest of your system.");
    }
    return {};
}
} // namespace

SettingsView::SettingsView(SettingsTab tab, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    resize(560, 360);
    showTab(tab);
}

void SettingsView::showTab(SettingsTab tab)
{
    text_ = pageText(tab);
    label_->setText(text_);
}

} // namespace pindle
